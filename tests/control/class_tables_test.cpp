// The class tables as stored bytes, for both host generations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_vb_host.h"

using namespace fakehost;

namespace {

// Reads the class record and the property and event lists straight from the module's memory and
// compares them with tables written out by hand, once per host generation. Read asks the module
// for its model information and returns the data segment with the first class record. Names, lists
// and texts are stored there as 16-bit offsets, which Segment turns back into far pointers. A list
// entry is either a coded host standard or the offset of an own record, and a zero word ends the
// list. The last test ties the expected offsets to ControlRecord, so tables and struct must change
// together.
const BYTE* Bytes(FARPTR p) { return static_cast<const BYTE*>(FarToNative(p)); }
// Combines the bytes low one first, whatever the byte order of the machine running the test: 00 02
// reads as 0x0200.
WORD Word(FARPTR p) { return WORD(Bytes(p)[0] | Bytes(p)[1] << 8); }
DWORD Dword(FARPTR p) { return DWORD(Word(p)) | DWORD(Word(FarAdd(p, 2))) << 16; }

// The module's data segment is where its far pointers point.
struct Segment {
    WORD selector;
    FARPTR Near(WORD offset) const { return MAKEFARPTR(selector, offset); }
    std::string Text(WORD offset) const { return reinterpret_cast<const char*>(Bytes(Near(offset))); }
    // Collects zero-terminated strings that lie one after another until an empty one ends the run,
    // so an empty text cannot be a member of such a list.
    std::vector<std::string> Texts(WORD offset) const {
        std::vector<std::string> texts;
        // The step runs after the body, so back() is the text just added. "0 - Ascii" has 9
        // characters, so the next text starts 10 bytes further on.
        for (FARPTR p = Near(offset); *Bytes(p) != 0; p = FarAdd(p, DWORD(texts.back().size() + 1)))
            texts.emplace_back(reinterpret_cast<const char*>(Bytes(p)));
        return texts;
    }
};

struct Generation {
    Segment ds;
    FARPTR classRecord;
};

// The records keep only offsets, so the selector of the returned pointer is kept as the segment in
// which all of them are resolved.
Generation Read(WORD hostVersion) {
    const FARPTR info = Export<GetModelInfoFn>("VBGETMODELINFO")(hostVersion);
    // Two reads are needed: the inner one fetches the pointer to the class list, the outer one the
    // list's first entry, which is the class record.
    const FARPTR classRecord = Dword(Dword(FarAdd(info, MI_CLASS_LIST)));
    return {{SELECTOROF(info)}, classRecord};
}

struct Row {
    int index;
    // Decides which other fields count: without a name only `code` is compared, with a name
    // everything but `code` is.
    const char* name;  // nullptr: host standard with `code`
    int code;
    DWORD flags;
    int offset;
    std::vector<std::string> texts;
    // Stored separately from the texts and not derived from their number: BevelStyle has two texts
    // and a maximum of 4.
    int enumMax;
};

Row Std(int index, int code) { return {index, nullptr, code, 0, 0, {}, 0}; }

// A row's position in the vector must equal its index, because the tests below pick rows by
// subscript. A new slot therefore has to be inserted in order, and the slots after it renumbered.
const std::vector<Row>& ExpectedProperties() {
    static const std::vector<Row> rows = {
        Std(0, 0), Std(1, 1), Std(2, 3), Std(3, 22), Std(4, 21), Std(5, 9), Std(6, 14), Std(7, 15),
        Std(8, 13), Std(9, 18), Std(10, 16), Std(11, 17), Std(12, 4), Std(13, 8), Std(14, 5), Std(15, 11),
        Std(16, 20), Std(17, 19), Std(18, 25), Std(19, 6), Std(20, 10), Std(21, 7),
        {22, "BevelSize", 0, 0x0041A202, 0, {}, 0},
        {23, "BevelStyle", 0, 0x0041A406, 2, {"0 - Lowered", "1 - Raised"}, 4},
        {24, "BorderColor", 0, 0x0041A205, 4, {}, 0},
        {25, "BorderStyle", 0, 0x0041A206, 8,
         {"0 - No Border", "1 - Single Line", "2 - Single Line with Rounded Corners"}, 2},
        {26, "FillColor", 0, 0x0041A405, 10, {}, 0},
        {27, "LightColor", 0, 0x0041A205, 18, {}, 0},
        {28, "ShadowColor", 0, 0x0041A205, 22, {}, 0},
        {29, "TextColor", 0, 0x0041A205, 26, {}, 0},
        {30, "FileName", 0, 0x00002C01, 34, {}, 0},
        {31, " ", 0, 0x0041AA06, 38, {"0 - Ascii", "1 - Hex"}, 1},
        {32, "FindString", 0, 0x00002E01, 44, {}, 0},
        {33, "LineNumber", 0, 0x00002803, 50, {}, 0},
        {34, "ScrollBars", 0, 0x0041A406, 54, {"0 - None", "1 - Horizontal", "2 - Vertical", "3 - Both"}, 3},
        {35, "SelStart", 0, 0x00004C03, 56, {}, 0},
        {36, "SelLength", 0, 0x00004C03, 60, {}, 0},
        {37, "SelText", 0, 0x00004801, 0, {}, 0},
        {38, "TopLineNumber", 0, 0x00002C03, 64, {}, 0},
        {39, "MaxLine", 0, 0x00002C03, 68, {}, 0},
        {40, "TopByteOffset", 0, 0x00004C03, 72, {}, 0},
        Std(41, 12), Std(42, 2),
        Std(43, 31),  // second generation; the first has its own row
        {44, "ExpandTabs", 0, 0x0041A202, 122, {}, 0},
        {45, "FindCase", 0, 0x0041A206, 128, {"0 - Case Insensitive", "1 - Case Sensitive"}, 1},
        {46, "FindLimit", 0, 0x0041A203, 134, {}, 0},
        {47, "TotalLines", 0, 0x00002803, 92, {}, 0},
        {48, "TotalBytes", 0, 0x00002803, 96, {}, 0},
        {49, "MinLine", 0, 0x00002C03, 148, {}, 0},
        {50, "SetRedraw", 0, 0x00002A04, 156, {}, 0},
        {51, "SearchDialog", 0, 0x0000AE01, 44, {}, 0},
        {52, "SearchHelp", 0, 0x00412204, 48, {}, 0},
    };
    return rows;
}
// Replaces the row at position 43 for hosts below 0x0200. There the slot is an own property with a
// record, where the second generation has a host standard.
const Row kFirstGenerationSlot43 = {43, " ", 0, 0x00412A03, 124, {}, 0};

class ClassTables : public ::testing::TestWithParam<WORD> {
protected:
    bool First() const { return GetParam() < 0x0200; }
};

TEST_P(ClassTables, ClassRecordFields) {
    const auto [ds, record] = Read(GetParam());
    EXPECT_EQ(Word(record), First() ? 0x0100 : 0x0200);
    EXPECT_EQ(Dword(FarAdd(record, CR_FLAGS)), 0x73u);
    // Checked apart from the next line, where two null pointers would compare equal and hide a
    // failed lookup.
    EXPECT_NE(ResolveFarProc(Dword(FarAdd(record, CR_CTLPROC))), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(ResolveFarProc(Dword(FarAdd(record, CR_CTLPROC)))), dlsym(Module(), "FDVWCTLPROC"));
    EXPECT_EQ(Word(FarAdd(record, CR_CLASS_STYLE)), 3);
    EXPECT_EQ(Dword(FarAdd(record, CR_WND_STYLE)), 0x46000000u);
    // Has to equal sizeof(ControlRecord), which the last test of this file pins to the same 158.
    EXPECT_EQ(Word(FarAdd(record, CR_RECORD_SIZE)), 158);
    EXPECT_EQ(Word(FarAdd(record, CR_BITMAP_ID)), 8010);
    EXPECT_EQ(ds.Text(Word(FarAdd(record, CR_DEFAULT_NAME))), "KvFileDisplay");
    EXPECT_EQ(ds.Text(Word(FarAdd(record, CR_CLASS_NAME))), "KvFileDisplay");
    EXPECT_EQ(Word(FarAdd(record, CR_PARENT_CLASS)), 0);
    EXPECT_EQ(Bytes(record)[CR_DEFAULT_PROPERTY], 0);
    EXPECT_EQ(Bytes(record)[CR_DEFAULT_EVENT], 0);
    // Slot 30 is FileName in the property list. The first generation's record holds 0 in this
    // byte.
    EXPECT_EQ(Bytes(record)[CR_VALUE_PROPERTY], First() ? 0 : 30);
    EXPECT_EQ(Bytes(record)[CR_RESERVED], 0);
    EXPECT_EQ(Word(FarAdd(record, CR_CONTROL_VERSION)), 0);
}

TEST_P(ClassTables, EveryPropertySlot) {
    const auto [ds, record] = Read(GetParam());
    const WORD list = Word(FarAdd(record, CR_PROPERTY_LIST));
    // A copy, so that slot 43 can be swapped without changing the shared table for the other
    // generation's run.
    std::vector<Row> expected = ExpectedProperties();
    if (First()) expected[43] = kFirstGenerationSlot43;
    for (const Row& row : expected) {
        SCOPED_TRACE("slot " + std::to_string(row.index));
        // List entries are two bytes wide, so slot 22 is read 44 bytes after the start of the
        // list.
        const WORD entry = Word(ds.Near(WORD(list + 2 * row.index)));
        if (!row.name) {
            // The value itself tells the two kinds apart: from STANDARD_ENTRY_MIN up it is a coded
            // standard, below that an offset. The assertion ends the test at a wrong kind, before
            // a code could be followed as an offset.
            ASSERT_GE(entry, STANDARD_ENTRY_MIN);
            EXPECT_EQ(StandardCodeOf(entry), row.code);
            continue;
        }
        ASSERT_LT(entry, STANDARD_ENTRY_MIN);
        const FARPTR p = ds.Near(entry);
        EXPECT_EQ(ds.Text(Word(FarAdd(p, PR_NAME))), row.name);
        EXPECT_EQ(Dword(FarAdd(p, PR_FLAGS)), row.flags);
        // The field offset takes a single byte in the property record, so a property's field can
        // start no further than 255 bytes into ControlRecord.
        EXPECT_EQ(Bytes(p)[PR_OFFSET], row.offset);
        EXPECT_EQ(Bytes(p)[PR_RESERVED1], 0);
        EXPECT_EQ(Dword(FarAdd(p, PR_DEFAULT)), 0u);
        const WORD texts = Word(FarAdd(p, PR_ENUM_TEXTS));
        // An offset of 0 means the property has no texts. It must not be followed, as it would
        // read whatever lies at the start of the segment.
        EXPECT_EQ(texts == 0 ? std::vector<std::string>{} : ds.Texts(texts), row.texts);
        EXPECT_EQ(Bytes(p)[PR_ENUM_MAX], row.enumMax);
        EXPECT_EQ(Bytes(p)[PR_RESERVED2], 0);
    }
    // With 53 rows the end mark is read 106 bytes into the list.
    EXPECT_EQ(Word(ds.Near(WORD(list + 2 * expected.size()))), 0) << "the list ends after slot 52";
}

TEST_P(ClassTables, EventListAndRecords) {
    const auto [ds, record] = Read(GetParam());
    const WORD list = Word(FarAdd(record, CR_EVENT_LIST));
    // A pair holds a standard event's code, or -1 and the name of an own event. Own events sit
    // between the standard ones, so position and code drift apart: standard code 8 is at position
    // 10. The position is the event index that help requests use.
    const std::vector<std::pair<int, const char*>> expected = {
        {0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr},
        {6, nullptr}, {7, nullptr}, {-1, "LoadComplete"}, {-1, "LoadStart"}, {8, nullptr},
        {9, nullptr}, {10, nullptr}, {11, nullptr}, {-1, "SearchComplete"}, {-1, "SearchHelp"},
        {-1, "SearchRequest"}, {-1, "TopIndexChange"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const WORD entry = Word(ds.Near(WORD(list + 2 * i)));
        if (!expected[i].second) {
            ASSERT_GE(entry, STANDARD_ENTRY_MIN);
            EXPECT_EQ(StandardCodeOf(entry), expected[i].first);
            continue;
        }
        const FARPTR p = ds.Near(entry);
        EXPECT_EQ(ds.Text(Word(FarAdd(p, ER_NAME))), expected[i].second);
        // None of the own events passes parameters, so all four parameter words must be zero.
        for (int field : {ER_PARAM_COUNT, ER_PARAM_WORDS, ER_PARAM_TYPES, ER_PARAM_PROFILE})
            EXPECT_EQ(Word(FarAdd(p, DWORD(field))), 0);
        EXPECT_EQ(Dword(FarAdd(p, ER_FLAGS)), 1u);
    }
    EXPECT_EQ(Word(ds.Near(WORD(list + 2 * expected.size()))), 0);
}

INSTANTIATE_TEST_SUITE_P(Generations, ClassTables, ::testing::Values(WORD(0x0100), WORD(0x0200)));

// The own properties' offsets in the tables are the record's fields.
TEST(RecordLayout, TableOffsetsNameTheRecordFields) {
    // Pairs a property slot with the field that its table offset must reach. Slots 32 and 51 both
    // lead to FindString, so those two properties share one stored value.
    const std::vector<std::pair<int, size_t>> fields = {
        {22, offsetof(ControlRecord, BevelSize)},     {23, offsetof(ControlRecord, BevelStyle)},
        {24, offsetof(ControlRecord, BorderColor)},   {25, offsetof(ControlRecord, BorderStyle)},
        {26, offsetof(ControlRecord, FillColor)},     {27, offsetof(ControlRecord, LightColor)},
        {28, offsetof(ControlRecord, ShadowColor)},   {29, offsetof(ControlRecord, TextColor)},
        {30, offsetof(ControlRecord, FileName)},      {31, offsetof(ControlRecord, DisplayMode)},
        {32, offsetof(ControlRecord, FindString)},    {33, offsetof(ControlRecord, LineNumber)},
        {34, offsetof(ControlRecord, ScrollBars)},    {35, offsetof(ControlRecord, SelStart)},
        {36, offsetof(ControlRecord, SelLength)},     {38, offsetof(ControlRecord, TopLineNumber)},
        {39, offsetof(ControlRecord, MaxLine)},       {44, offsetof(ControlRecord, ExpandTabs)},
        {45, offsetof(ControlRecord, FindCase)},      {46, offsetof(ControlRecord, FindLimit)},
        {47, offsetof(ControlRecord, TotalLines)},    {48, offsetof(ControlRecord, TotalBytes)},
        {49, offsetof(ControlRecord, MinLine)},       {50, offsetof(ControlRecord, SetRedraw)},
        {51, offsetof(ControlRecord, FindString)},    {52, offsetof(ControlRecord, SearchHelp)}};
    // Goes through the expected rows, which EveryPropertySlot compares with the module's bytes.
    // Moving a field in the struct fails here, moving it in the tables fails there.
    for (const auto& [index, offset] : fields) EXPECT_EQ(size_t(ExpectedProperties()[size_t(index)].offset), offset) << index;
    EXPECT_EQ(size_t(kFirstGenerationSlot43.offset), offsetof(ControlRecord, PlaceholderValue));
    EXPECT_EQ(sizeof(ControlRecord), 158u);
}

}  // namespace
