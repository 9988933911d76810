// The class as the host reads it from the module's table bytes, against the
// published tables, for both host generations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "kv16/user.h"

namespace {

using kvhost::PropType;

// One expected property slot. When standardCode is set, the test compares the index and the code
// and goes on to the next row, so the defaults of the remaining members are not looked at.
struct Row {
    int index;
    std::optional<int> standardCode;  // set for a host standard property
    const char* name = "";
    PropType type = PropType::Int32;
    int offset = 0;
    uint32_t flags = 0;
    int enumMax = 0;
    std::vector<std::string> enumTexts = {};
};

Row Std(int index, int code) { return {index, code}; }

// Slot 43 is the one difference between the generations.
std::vector<Row> ExpectedProperties(bool version1) {
    // Rows stand in slot order, and the index must match the position in the class's own table.
    // Offsets may repeat: FindString and SearchDialog both have 44. The number before an enum's
    // texts is compared on its own and is not derived from how many texts there are: ScrollBars
    // has 3 with four texts, BevelStyle 4 with two.
    std::vector<Row> rows = {
        Std(0, 0), Std(1, 1), Std(2, 3), Std(3, 22), Std(4, 21), Std(5, 9), Std(6, 14), Std(7, 15),
        Std(8, 13), Std(9, 18), Std(10, 16), Std(11, 17), Std(12, 4), Std(13, 8), Std(14, 5), Std(15, 11),
        Std(16, 20), Std(17, 19), Std(18, 25), Std(19, 6), Std(20, 10), Std(21, 7),
        {22, {}, "BevelSize", PropType::Int16, 0, 0x0041A202},
        {23, {}, "BevelStyle", PropType::Enum, 2, 0x0041A406, 4, {"0 - Lowered", "1 - Raised"}},
        {24, {}, "BorderColor", PropType::Color, 4, 0x0041A205},
        {25, {}, "BorderStyle", PropType::Enum, 8, 0x0041A206, 2,
         {"0 - No Border", "1 - Single Line", "2 - Single Line with Rounded Corners"}},
        {26, {}, "FillColor", PropType::Color, 10, 0x0041A405},
        {27, {}, "LightColor", PropType::Color, 18, 0x0041A205},
        {28, {}, "ShadowColor", PropType::Color, 22, 0x0041A205},
        {29, {}, "TextColor", PropType::Color, 26, 0x0041A205},
        {30, {}, "FileName", PropType::String, 34, 0x00002C01},
        {31, {}, " ", PropType::Enum, 38, 0x0041AA06, 1, {"0 - Ascii", "1 - Hex"}},
        {32, {}, "FindString", PropType::String, 44, 0x00002E01},
        {33, {}, "LineNumber", PropType::Int32, 50, 0x00002803},
        {34, {}, "ScrollBars", PropType::Enum, 54, 0x0041A406, 3,
         {"0 - None", "1 - Horizontal", "2 - Vertical", "3 - Both"}},
        {35, {}, "SelStart", PropType::Int32, 56, 0x00004C03},
        {36, {}, "SelLength", PropType::Int32, 60, 0x00004C03},
        {37, {}, "SelText", PropType::String, 0, 0x00004801},
        {38, {}, "TopLineNumber", PropType::Int32, 64, 0x00002C03},
        {39, {}, "MaxLine", PropType::Int32, 68, 0x00002C03},
        {40, {}, "TopByteOffset", PropType::Int32, 72, 0x00004C03},
        Std(41, 12), Std(42, 2),
        version1 ? Row{43, {}, " ", PropType::Int32, 124, 0x00412A03} : Std(43, 31),
        {44, {}, "ExpandTabs", PropType::Int16, 122, 0x0041A202},
        {45, {}, "FindCase", PropType::Enum, 128, 0x0041A206, 1, {"0 - Case Insensitive", "1 - Case Sensitive"}},
        {46, {}, "FindLimit", PropType::Int32, 134, 0x0041A203},
        {47, {}, "TotalLines", PropType::Int32, 92, 0x00002803},
        {48, {}, "TotalBytes", PropType::Int32, 96, 0x00002803},
        {49, {}, "MinLine", PropType::Int32, 148, 0x00002C03},
        {50, {}, "SetRedraw", PropType::Bool, 156, 0x00002A04},
        {51, {}, "SearchDialog", PropType::String, 44, 0x0000AE01},
        {52, {}, "SearchHelp", PropType::Bool, 48, 0x00412204},
    };
    return rows;
}

// One expected event slot. The name counts only when standardCode is empty.
struct EventRow {
    int index;
    std::optional<int> standardCode;
    const char* name = "";
};

// One table serves both generations. The class's own events sit among the standard ones, so index
// and standard code part after slot 7: slot 10 holds code 8 and slot 13 code 11.
const std::vector<EventRow> kEvents = {
    {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
    {8, {}, "LoadComplete"}, {9, {}, "LoadStart"},
    {10, 8}, {11, 9}, {12, 10}, {13, 11},
    {14, {}, "SearchComplete"}, {15, {}, "SearchHelp"}, {16, {}, "SearchRequest"}, {17, {}, "TopIndexChange"},
};

// One host version to start and what the class must then report. The record version need not equal
// the host's: a 0x0300 host expects a 0x0200 record. valueProperty is a slot index, 30 being
// FileName in ExpectedProperties, and -1 is expected from the first generation.
struct Generation {
    uint16_t hostVersion;
    uint16_t recordVersion;
    int valueProperty;
};

// Each test runs once per Generation. The tests call StartHost themselves, because the version to
// start comes from the parameter.
class ClassTables : public HostTest, public ::testing::WithParamInterface<Generation> {};

// Checks the class-wide fields. The two versions and the value property depend on the generation;
// the other expectations are the same for both. The control procedure is checked for being set,
// not for a particular value.
TEST_P(ClassTables, ClassRecordFields) {
    StartHost(GetParam().hostVersion);
    const kvhost::ClassInfo& c = host().Class();
    EXPECT_EQ(c.infoVersion, GetParam().recordVersion);
    EXPECT_EQ(c.formatVersion, GetParam().recordVersion);
    EXPECT_EQ(c.classFlags, 0x73u);
    EXPECT_NE(c.controlProc, 0u);
    EXPECT_EQ(c.classStyle, CS_VREDRAW | CS_HREDRAW);
    EXPECT_EQ(c.windowStyle, 0x46000000u);
    EXPECT_EQ(c.recordSize, 158);
    EXPECT_EQ(c.bitmapId, 8010);
    EXPECT_EQ(c.defaultName, "KvFileDisplay");
    EXPECT_EQ(c.className, "KvFileDisplay");
    EXPECT_EQ(c.parentClass, "");
    EXPECT_EQ(c.defaultProperty, 0);
    EXPECT_EQ(c.defaultEvent, 0);
    EXPECT_EQ(c.valueProperty, GetParam().valueProperty);
    EXPECT_EQ(c.reserved, 0);
    EXPECT_EQ(c.controlVersion, 0);
}

TEST_P(ClassTables, EveryPropertySlot) {
    StartHost(GetParam().hostVersion);
    const auto& got = host().Class().properties;
    // The boundary puts 0x01FF with the first generation and 0x0200 with the second, which decides
    // whether slot 43 is expected as the class's own property or as standard code 31.
    const auto want = ExpectedProperties(GetParam().hostVersion < 0x0200);
    // This check is fatal because the loop indexes got without a bounds check; a table that is too
    // short must stop the test here.
    ASSERT_EQ(got.size(), want.size());
    for (const Row& w : want) {
        SCOPED_TRACE("slot " + std::to_string(w.index));
        const kvhost::PropertyInfo& p = got[size_t(w.index)];
        EXPECT_EQ(p.index, w.index);
        EXPECT_EQ(p.standard, w.standardCode.has_value());
        // A standard slot is identified by its code alone, so name, type, offset and flags are
        // left uncompared for it.
        if (w.standardCode) {
            EXPECT_EQ(p.standardCode, *w.standardCode);
            continue;
        }
        EXPECT_EQ(p.name, w.name);
        EXPECT_EQ(p.type, w.type);
        EXPECT_EQ(p.offset, w.offset);
        EXPECT_EQ(p.flags, w.flags);
        EXPECT_EQ(p.defaultValue, 0u);
        // Compared for every type: a property that is not an enum must come back with no texts,
        // the default of its row.
        EXPECT_EQ(p.enumTexts, w.enumTexts);
        // enumMax is compared for enums alone, so the 0 in the other rows states no expectation.
        if (w.type == PropType::Enum) {
            EXPECT_EQ(p.enumMax, w.enumMax);
        }
    }
}

// Takes no account of the generation beyond starting the host: the same events are expected from
// each version. The class's own events must have no parameters and flags of 1.
TEST_P(ClassTables, EveryEventSlot) {
    StartHost(GetParam().hostVersion);
    const auto& got = host().Class().events;
    ASSERT_EQ(got.size(), kEvents.size());
    for (const EventRow& w : kEvents) {
        SCOPED_TRACE("event " + std::to_string(w.index));
        const kvhost::EventInfo& e = got[size_t(w.index)];
        EXPECT_EQ(e.standard, w.standardCode.has_value());
        if (w.standardCode) {
            EXPECT_EQ(e.standardCode, *w.standardCode);
        } else {
            EXPECT_EQ(e.name, w.name);
            EXPECT_EQ(e.paramCount, 0);
            EXPECT_EQ(e.paramWords, 0);
            EXPECT_EQ(e.flags, 1u);
        }
    }
}

// 0x01FF is the last version of the first generation.
INSTANTIATE_TEST_SUITE_P(Generations, ClassTables,
                         ::testing::Values(Generation{0x0100, 0x0100, -1}, Generation{0x01FF, 0x0100, -1},
                                           Generation{0x0200, 0x0200, 30}, Generation{0x0300, 0x0200, 30}),
                         [](const auto& info) {
                             // Test names must be unique and made of letters and digits. Four hex
                             // digits give names such as "host01FF", which need 9 of the 16 bytes
                             // with the closing zero.
                             char name[16];
                             std::snprintf(name, sizeof name, "host%04X", info.param.hostVersion);
                             return std::string(name);
                         });

}  // namespace
