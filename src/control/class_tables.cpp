/*
 * Writes the packed records from which a host learns the control's class, properties and events.
 * Constant rows describe the entries; BuildClassTables turns the control's own rows into records
 * and the standard ones into complemented codes, then writes the lists, and finally a class record
 * and a model info for each of two host generations. Records refer to each other by offset, so
 * whatever is pointed at is written first. The far pointers to the results are kept in one shared
 * Tables object, so ModelInfoOf and ClassRecordOf return 0 until BuildClassTables has run.
 */
#include "control/class_tables.h"

#include <array>
#include <cstring>
#include <string_view>

#include "control/control_record.h"

namespace {

// ---- Record images, as the host reads them --------------------------------
#pragma pack(push, 1)
struct ModelInfoImage {
    WORD version;
    // Points to a list of far pointers to class records that ends with a 0 entry.
    FARPTR classList;
};
// Names and lists are 16-bit offsets into the data segment, while ctlProc is a full far pointer.
// Fields that BuildClassTables does not set, such as parentClass and controlVersion, stay 0.
struct ClassRecordImage {
    WORD version;
    DWORD flags;
    FARPTR ctlProc;
    WORD classStyle;
    DWORD windowStyle;
    WORD recordSize;
    WORD bitmapId;
    WORD defaultName;
    WORD className;
    WORD parentClass;
    WORD propertyList;
    WORD eventList;
    BYTE defaultProperty;
    BYTE defaultEvent;
    BYTE valueProperty;
    BYTE reserved;
    WORD controlVersion;
};
// For a property without enumeration texts enumTexts stays 0. The default value and the reserved
// bytes are 0 for every record written here.
struct PropertyRecordImage {
    WORD name;
    DWORD flags;
    // One byte only, so a field described here has to start within the first 256 bytes of
    // ControlRecord.
    BYTE offset;
    BYTE reserved1;
    DWORD defaultValue;
    WORD enumTexts;
    BYTE enumMax;
    BYTE reserved2;
};
// The control's own events are written without parameters: all four param fields stay 0.
struct EventRecordImage {
    WORD name;
    WORD paramCount;
    WORD paramWords;
    WORD paramTypes;
    WORD paramProfile;
    DWORD flags;
};
#pragma pack(pop)

static_assert(sizeof(ModelInfoImage) == MI_SIZE && offsetof(ModelInfoImage, version) == MI_VERSION &&
              offsetof(ModelInfoImage, classList) == MI_CLASS_LIST);
static_assert(sizeof(ClassRecordImage) == CR_SIZE && offsetof(ClassRecordImage, version) == CR_VERSION &&
              offsetof(ClassRecordImage, flags) == CR_FLAGS && offsetof(ClassRecordImage, ctlProc) == CR_CTLPROC &&
              offsetof(ClassRecordImage, classStyle) == CR_CLASS_STYLE &&
              offsetof(ClassRecordImage, windowStyle) == CR_WND_STYLE &&
              offsetof(ClassRecordImage, recordSize) == CR_RECORD_SIZE &&
              offsetof(ClassRecordImage, bitmapId) == CR_BITMAP_ID &&
              offsetof(ClassRecordImage, defaultName) == CR_DEFAULT_NAME &&
              offsetof(ClassRecordImage, className) == CR_CLASS_NAME &&
              offsetof(ClassRecordImage, parentClass) == CR_PARENT_CLASS &&
              offsetof(ClassRecordImage, propertyList) == CR_PROPERTY_LIST &&
              offsetof(ClassRecordImage, eventList) == CR_EVENT_LIST &&
              offsetof(ClassRecordImage, defaultProperty) == CR_DEFAULT_PROPERTY &&
              offsetof(ClassRecordImage, defaultEvent) == CR_DEFAULT_EVENT &&
              offsetof(ClassRecordImage, valueProperty) == CR_VALUE_PROPERTY &&
              offsetof(ClassRecordImage, reserved) == CR_RESERVED &&
              offsetof(ClassRecordImage, controlVersion) == CR_CONTROL_VERSION);
static_assert(sizeof(PropertyRecordImage) == PR_SIZE && offsetof(PropertyRecordImage, name) == PR_NAME &&
              offsetof(PropertyRecordImage, flags) == PR_FLAGS &&
              offsetof(PropertyRecordImage, offset) == PR_OFFSET &&
              offsetof(PropertyRecordImage, reserved1) == PR_RESERVED1 &&
              offsetof(PropertyRecordImage, defaultValue) == PR_DEFAULT &&
              offsetof(PropertyRecordImage, enumTexts) == PR_ENUM_TEXTS &&
              offsetof(PropertyRecordImage, enumMax) == PR_ENUM_MAX &&
              offsetof(PropertyRecordImage, reserved2) == PR_RESERVED2);
static_assert(sizeof(EventRecordImage) == ER_SIZE && offsetof(EventRecordImage, name) == ER_NAME &&
              offsetof(EventRecordImage, paramCount) == ER_PARAM_COUNT &&
              offsetof(EventRecordImage, paramWords) == ER_PARAM_WORDS &&
              offsetof(EventRecordImage, paramTypes) == ER_PARAM_TYPES &&
              offsetof(EventRecordImage, paramProfile) == ER_PARAM_PROFILE &&
              offsetof(EventRecordImage, flags) == ER_FLAGS);

// ---- The rows the tables are generated from -------------------------------
// Enumeration texts as stored: one NUL-terminated text per value, ended by
// an empty text (the literal's own NUL).
constexpr char kBevelStyleTexts[] = "0 - Lowered\0" "1 - Raised\0";
constexpr char kBorderStyleTexts[] =
    "0 - No Border\0" "1 - Single Line\0" "2 - Single Line with Rounded Corners\0";
constexpr char kDisplayModeTexts[] = "0 - Ascii\0" "1 - Hex\0";
constexpr char kScrollBarsTexts[] = "0 - None\0" "1 - Horizontal\0" "2 - Vertical\0" "3 - Both\0";
constexpr char kFindCaseTexts[] = "0 - Case Insensitive\0" "1 - Case Sensitive\0";

// A standard row uses only standardCode; the remaining fields matter for the control's own
// properties, which get a record of their own.
struct PropertyRow {
    bool standard;
    WORD standardCode;
    const char* name;
    DWORD flags;
    BYTE offset;
    std::string_view enumTexts;  // includes the closing empty text
    BYTE enumMax;
};

constexpr PropertyRow Standard(WORD code) { return {true, code, nullptr, 0, 0, {}, 0}; }
constexpr PropertyRow Own(const char* name, DWORD flags, BYTE offset) {
    return {false, 0, name, flags, offset, {}, 0};
}
template <size_t N>
constexpr PropertyRow Enum(const char* name, DWORD flags, BYTE offset, const char (&texts)[N], BYTE max) {
    // The length is given explicitly because a view made from the pointer alone would end at the
    // first NUL. For kDisplayModeTexts N is 10 + 8 + 1 = 19, the last being the closing empty
    // text.
    return {false, 0, name, flags, offset, std::string_view(texts, N), max};
}

// The cast to BYTE would silently cut off an offset above 255, so fields used in the rows must
// stay near the start of ControlRecord.
#define KV_AT(field) BYTE(offsetof(ControlRecord, field))

// Slot 43 is the only difference between the generations; the second
// generation's row is kept here, the first's below.
constexpr std::array<PropertyRow, kPropertyCount> kProperties = {{
    Standard(0),  Standard(1),  Standard(3),  Standard(22), Standard(21), Standard(9),
    Standard(14), Standard(15), Standard(13), Standard(18), Standard(16), Standard(17),
    Standard(4),  Standard(8),  Standard(5),  Standard(11), Standard(20), Standard(19),
    Standard(25), Standard(6),  Standard(10), Standard(7),
    Own("BevelSize", 0x0041A202, KV_AT(BevelSize)),
    Enum("BevelStyle", 0x0041A406, KV_AT(BevelStyle), kBevelStyleTexts, 4),
    Own("BorderColor", 0x0041A205, KV_AT(BorderColor)),
    Enum("BorderStyle", 0x0041A206, KV_AT(BorderStyle), kBorderStyleTexts, 2),
    Own("FillColor", 0x0041A405, KV_AT(FillColor)),
    Own("LightColor", 0x0041A205, KV_AT(LightColor)),
    Own("ShadowColor", 0x0041A205, KV_AT(ShadowColor)),
    Own("TextColor", 0x0041A205, KV_AT(TextColor)),
    Own("FileName", 0x00002C01, KV_AT(FileName)),
    Enum(" ", 0x0041AA06, KV_AT(DisplayMode), kDisplayModeTexts, 1),
    Own("FindString", 0x00002E01, KV_AT(FindString)),
    Own("LineNumber", 0x00002803, KV_AT(LineNumber)),
    Enum("ScrollBars", 0x0041A406, KV_AT(ScrollBars), kScrollBarsTexts, 3),
    Own("SelStart", 0x00004C03, KV_AT(SelStart)),
    Own("SelLength", 0x00004C03, KV_AT(SelLength)),
    Own("SelText", 0x00004801, 0),
    Own("TopLineNumber", 0x00002C03, KV_AT(TopLineNumber)),
    Own("MaxLine", 0x00002C03, KV_AT(MaxLine)),
    Own("TopByteOffset", 0x00004C03, KV_AT(Reserved72)),
    Standard(12), Standard(2),
    Standard(31),
    Own("ExpandTabs", 0x0041A202, KV_AT(ExpandTabs)),
    Enum("FindCase", 0x0041A206, KV_AT(FindCase), kFindCaseTexts, 1),
    Own("FindLimit", 0x0041A203, KV_AT(FindLimit)),
    Own("TotalLines", 0x00002803, KV_AT(TotalLines)),
    Own("TotalBytes", 0x00002803, KV_AT(TotalBytes)),
    Own("MinLine", 0x00002C03, KV_AT(MinLine)),
    Own("SetRedraw", 0x00002A04, KV_AT(SetRedraw)),
    Own("SearchDialog", 0x0000AE01, KV_AT(FindString)),
    Own("SearchHelp", 0x00412204, KV_AT(SearchHelp)),
}};
// Has to match the position of Standard(31) in kProperties, since BuildClassTables replaces the
// entry by index.
constexpr WORD kPlaceholderSlot = 43;
constexpr PropertyRow kFirstGenerationPlaceholder = Own(" ", 0x00412A03, KV_AT(PlaceholderValue));
#undef KV_AT

// The rows are found by position, so these checks tie index names to rows: a row added or removed
// further up would bring another field's offset into the slot and stop the build.
static_assert(kProperties[PROP_FileName].offset == 34 && kProperties[PROP_ExpandTabs].offset == 122);
// Both properties name the same field of the control record.
static_assert(kProperties[PROP_SearchDialog].offset == kProperties[PROP_FindString].offset);
static_assert(kProperties[kPlaceholderSlot].standard && kFirstGenerationPlaceholder.offset == 124);

// As with properties, a standard event carries only its code and an own event only its name.
struct EventRow {
    bool standard;
    WORD standardCode;
    const char* name;
};
constexpr EventRow StandardEvent(WORD code) { return {true, code, nullptr}; }
constexpr EventRow OwnEvent(const char* name) { return {false, 0, name}; }
constexpr DWORD kOwnEventFlags = 1;

constexpr std::array<EventRow, kEventCount> kEvents = {{
    StandardEvent(0), StandardEvent(1), StandardEvent(2), StandardEvent(3), StandardEvent(4),
    StandardEvent(5), StandardEvent(6), StandardEvent(7), OwnEvent("LoadComplete"),
    OwnEvent("LoadStart"), StandardEvent(8), StandardEvent(9), StandardEvent(10),
    StandardEvent(11), OwnEvent("SearchComplete"), OwnEvent("SearchHelp"),
    OwnEvent("SearchRequest"), OwnEvent("TopIndexChange"),
}};

// A standard entry is the complement of its code, so code 31 becomes 0xFFE0. Code 0 becomes 0xFFFF
// and thus cannot be mistaken for the 0 that ends a list.
constexpr WORD StandardEntry(WORD code) { return WORD(~code); }
static_assert(StandardEntry(0) == 0xFFFF && StandardEntry(3) == 0xFFFC &&
              StandardCodeOf(StandardEntry(31)) == 31);

// Indexed by generation: the first names no value property and leaves 0, the second names
// FileName, index 30.
constexpr BYTE kValuePropertyOf[2] = {0, BYTE(PROP_FileName)};

// ---- Writing ----------------------------------------------------------------
template <typename Image>
WORD PutImage(SegmentWriter& writer, const Image& image) {
    // Space is reserved first and the copy is skipped once the writer has overflowed, so nothing
    // lands outside the segment. The offset is returned even then; the failure shows in the result
    // of BuildClassTables.
    const WORD at = writer.Reserve(WORD(sizeof image));
    if (!writer.Overflowed())
        if (BYTE* place = DataNative(at)) std::memcpy(place, &image, sizeof image);
    return at;
}

// The name and texts go into the segment before the record, because the record stores their
// offsets.
WORD PutPropertyRecord(SegmentWriter& writer, const PropertyRow& row) {
    PropertyRecordImage image{};
    image.name = writer.PutString(row.name);
    if (!row.enumTexts.empty()) {
        // Taken before the first character is written, so it is the offset of the first text. The
        // loop also copies the NULs inside the view, which separate and end the texts.
        image.enumTexts = writer.Here();
        for (char c : row.enumTexts) writer.Put8(BYTE(c));
    }
    image.flags = row.flags;
    image.offset = row.offset;
    image.enumMax = row.enumMax;
    return PutImage(writer, image);
}

WORD PutEventRecord(SegmentWriter& writer, const EventRow& row) {
    EventRecordImage image{};
    image.name = writer.PutString(row.name);
    image.flags = kOwnEventFlags;
    return PutImage(writer, image);
}

// Index 0 is the first generation and index 1 the second, in the same order as the loops in
// BuildClassTables.
struct Tables {
    FARPTR modelInfo[2] = {0, 0};
    FARPTR classRecord[2] = {0, 0};
};
Tables tables;

}  // namespace

bool BuildClassTables(SegmentWriter& writer, FARPTR ctlProc) {
    // Property records once; the lists differ only in slot 43.
    std::array<WORD, kPropertyCount> entries{};
    // All records are written before a list begins. A list must be contiguous, and a record
    // written between two of its entries would split it.
    for (WORD i = 0; i < kPropertyCount; ++i) {
        const PropertyRow& row = kProperties[i];
        entries[i] = row.standard ? StandardEntry(row.standardCode) : PutPropertyRecord(writer, row);
    }
    const WORD placeholderRecord = PutPropertyRecord(writer, kFirstGenerationPlaceholder);

    WORD propertyList[2];
    for (int g = 0; g < 2; ++g) {
        propertyList[g] = writer.Here();
        for (WORD i = 0; i < kPropertyCount; ++i) {
            // Only list 0 gets the placeholder record in slot 43; list 1 has the standard entry
            // there. The other 52 slots are equal in both and share the same records.
            const bool firstPlaceholder = g == 0 && i == kPlaceholderSlot;
            writer.Put16(firstPlaceholder ? placeholderRecord : entries[i]);
        }
        // A zero entry ends the list.
        writer.Put16(0);
    }

    std::array<WORD, kEventCount> eventEntries{};
    for (WORD i = 0; i < kEventCount; ++i)
        eventEntries[i] = kEvents[i].standard ? StandardEntry(kEvents[i].standardCode)
                                              : PutEventRecord(writer, kEvents[i]);
    // There is one event list, and both class records point to it.
    const WORD eventList = writer.Here();
    for (WORD entry : eventEntries) writer.Put16(entry);
    writer.Put16(0);

    const WORD className = writer.PutString(kClassName);
    for (int g = 0; g < 2; ++g) {
        // Value-initialised, so that the fields not assigned below reach the host as 0 and not as
        // stack leftovers.
        ClassRecordImage record{};
        record.version = g == 0 ? 0x0100 : 0x0200;
        record.flags = kClassFlags;
        record.ctlProc = ctlProc;
        record.classStyle = kClassStyle;
        record.windowStyle = kClassWindowStyle;
        record.recordSize = kControlRecordSize;
        record.bitmapId = kFirstBitmapId;
        // The default name and the class name share one string in the segment.
        record.defaultName = className;
        record.className = className;
        record.propertyList = propertyList[g];
        record.eventList = eventList;
        record.valueProperty = kValuePropertyOf[g];
        const WORD recordAt = PutImage(writer, record);

        // Put32 gives the offset of the entry it wrote, which is where the list starts. The list
        // holds this one class and the 0 that follows.
        const WORD classList = writer.Put32(DataFar(recordAt));
        writer.Put32(0);
        const WORD infoAt = PutImage(writer, ModelInfoImage{record.version, DataFar(classList)});
        // Stored even when the writer has overflowed, so the pointers count only if the function
        // returns true.
        tables.classRecord[g] = DataFar(recordAt);
        tables.modelInfo[g] = DataFar(infoAt);
    }
    return !writer.Overflowed();
}

// The generation is used directly as the array index, so its values must be 0 for the first and 1
// for the second.
FARPTR ModelInfoOf(HostGeneration generation) { return tables.modelInfo[int(generation)]; }
FARPTR ClassRecordOf(HostGeneration generation) { return tables.classRecord[int(generation)]; }
