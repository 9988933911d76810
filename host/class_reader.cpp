/*
 * Decodes a module's class tables, reached through far pointers, into ClassInfo values.
 * ReadModelInfo yields the addresses of the class records; ReadClassRecord takes one of them and
 * follows its near pointers inside that record's own selector. Both read through a FarReader whose
 * `ok` flag stays false after the first bad address. Reads after that give zero or empty text, so
 * the functions read a batch of fields and test the flag once at the end of it.
 */
#include "class_reader.h"

#include <cstring>

#include "kv16/kernel.h"
#include "standard_names.h"

namespace kvhost::detail {
namespace {

// Reads little-endian values at far addresses; a bad address sets `ok` false.
struct FarReader {
    bool ok = true;

    // Translates the first and the last byte of the span, so a 4-byte value that starts inside a
    // segment but runs past its end is refused. Address 0 is refused too.
    const BYTE* At(FARPTR p, int bytes) {
        const BYTE* q = static_cast<const BYTE*>(FarToNative(p));
        const BYTE* last = static_cast<const BYTE*>(FarToNative(p + DWORD(bytes - 1)));
        if (!p || !q || !last) ok = false;
        return ok ? q : nullptr;
    }
    uint8_t U8(FARPTR p) {
        const BYTE* q = At(p, 1);
        return q ? q[0] : 0;
    }
    uint16_t U16(FARPTR p) {
        const BYTE* q = At(p, 2);
        return q ? uint16_t(q[0] | (q[1] << 8)) : 0;
    }
    uint32_t U32(FARPTR p) {
        const BYTE* q = At(p, 4);
        return q ? uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16) | (uint32_t(q[3]) << 24) : 0;
    }
    // Ends at a zero byte or at the first unreadable one; in the second case the characters
    // gathered so far come back with `ok` false.
    std::string Text(FARPTR p) {
        std::string s;
        for (;; ++p) {
            const BYTE* q = At(p, 1);
            if (!q || *q == 0) return s;
            s.push_back(char(*q));
        }
    }
};

constexpr int kMaxListEntries = 256;

struct SegmentView {
    WORD selector;
    // A near pointer of 0 means "absent" and stays 0 instead of becoming offset 0 of the selector.
    // ReadList and ReadEnumTexts take that as an empty list, while Text takes it as a bad address.
    FARPTR Near(WORD nearPointer) const { return nearPointer ? MAKEFARPTR(selector, nearPointer) : 0; }
};

// The texts lie back to back and an empty one ends them: the bytes "A", 0, "BC", 0, 0 give {"A",
// "BC"}, the first step being 1 + 1 bytes.
std::vector<std::string> ReadEnumTexts(FarReader& r, FARPTR texts) {
    std::vector<std::string> out;
    while (texts && r.ok && out.size() < kMaxListEntries) {
        std::string t = r.Text(texts);
        if (t.empty()) break;
        texts += DWORD(t.size() + 1);
        out.push_back(std::move(t));
    }
    return out;
}

// An entry is either a code for a standard property, from STANDARD_ENTRY_MIN up, or a near pointer
// to the control's own record. A standard code without a table row keeps an empty name, which
// SaveFormFile skips.
PropertyInfo ReadProperty(FarReader& r, const SegmentView& seg, int index, WORD entry) {
    PropertyInfo p;
    p.index = index;
    if (entry >= STANDARD_ENTRY_MIN) {
        p.standard = true;
        p.standardCode = StandardCodeOf(entry);
        if (const StandardPropertyInfo* s = StandardPropertyByCode(p.standardCode)) {
            p.name = s->name;
            p.type = s->type;
        }
        return p;
    }
    const FARPTR rec = seg.Near(entry);
    p.name = r.Text(seg.Near(r.U16(rec + PR_NAME)));
    p.flags = r.U32(rec + PR_FLAGS);
    // The low byte of the flags is the type: flags of 0x0102 give type 2.
    p.type = PropType(p.flags & 0xFF);
    p.offset = r.U8(rec + PR_OFFSET);
    p.defaultValue = r.U32(rec + PR_DEFAULT);
    p.enumTexts = ReadEnumTexts(r, seg.Near(r.U16(rec + PR_ENUM_TEXTS)));
    p.enumMax = r.U8(rec + PR_ENUM_MAX);
    return p;
}

EventInfo ReadEvent(FarReader& r, const SegmentView& seg, int index, WORD entry) {
    EventInfo e;
    e.index = index;
    if (entry >= STANDARD_ENTRY_MIN) {
        e.standard = true;
        e.standardCode = StandardCodeOf(entry);
        e.name = StandardEventName(e.standardCode);
        return e;
    }
    const FARPTR rec = seg.Near(entry);
    e.name = r.Text(seg.Near(r.U16(rec + ER_NAME)));
    e.paramCount = r.U16(rec + ER_PARAM_COUNT);
    e.paramWords = r.U16(rec + ER_PARAM_WORDS);
    e.flags = r.U32(rec + ER_FLAGS);
    return e;
}

// Walks a 0-terminated list of 16-bit entries.
template <typename Item, typename ReadItem>
std::vector<Item> ReadList(FarReader& r, FARPTR list, ReadItem read) {
    std::vector<Item> out;
    // `i` is both the place in the table and the place in the result, so an item's index can be
    // used directly on the finished vector. The cap ends the walk when no terminator turns up.
    for (int i = 0; list && r.ok && i < kMaxListEntries; ++i) {
        const WORD entry = r.U16(list + DWORD(2 * i));
        if (entry == 0 || !r.ok) break;
        out.push_back(read(i, entry));
    }
    return out;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool ReadModelInfo(FARPTR modelInfo, uint16_t* version, std::vector<FARPTR>* classRecords, std::string* error) {
    FarReader r;
    *version = r.U16(modelInfo + MI_VERSION);
    const FARPTR list = r.U32(modelInfo + MI_CLASS_LIST);
    classRecords->clear();
    // Entries are 4-byte far pointers ended by 0. A list address of 0 fails the first read and is
    // reported as unreadable, while a list that starts with 0 is reported as holding no class.
    for (int i = 0; r.ok && i < kMaxListEntries; ++i) {
        const FARPTR rec = r.U32(list + DWORD(4 * i));
        if (rec == 0 || !r.ok) break;
        classRecords->push_back(rec);
    }
    if (!r.ok) return Fail(error, "class-information record is unreadable");
    if (classRecords->empty()) return Fail(error, "class-information record lists no class");
    return true;
}

// `out` is written only after the last check, so a failed read leaves the caller's ClassInfo as it
// was.
bool ReadClassRecord(FARPTR classRecord, ClassInfo* out, std::string* error) {
    FarReader r;
    const SegmentView seg{SELECTOROF(classRecord)};
    ClassInfo c;
    c.classRecord = classRecord;
    c.formatVersion = r.U16(classRecord + CR_VERSION);
    c.classFlags = r.U32(classRecord + CR_FLAGS);
    c.controlProc = r.U32(classRecord + CR_CTLPROC);
    c.classStyle = r.U16(classRecord + CR_CLASS_STYLE);
    c.windowStyle = r.U32(classRecord + CR_WND_STYLE);
    c.recordSize = r.U16(classRecord + CR_RECORD_SIZE);
    c.bitmapId = r.U16(classRecord + CR_BITMAP_ID);
    c.defaultName = r.Text(seg.Near(r.U16(classRecord + CR_DEFAULT_NAME)));
    c.className = r.Text(seg.Near(r.U16(classRecord + CR_CLASS_NAME)));
    // The parent name may be absent, so it is tested first; the two names above may not, as a zero
    // pointer there makes the whole record unreadable.
    if (const WORD parent = r.U16(classRecord + CR_PARENT_CLASS)) c.parentClass = r.Text(seg.Near(parent));
    const FARPTR properties = seg.Near(r.U16(classRecord + CR_PROPERTY_LIST));
    const FARPTR events = seg.Near(r.U16(classRecord + CR_EVENT_LIST));
    c.defaultProperty = r.U8(classRecord + CR_DEFAULT_PROPERTY);
    c.defaultEvent = r.U8(classRecord + CR_DEFAULT_EVENT);
    const int value = r.U8(classRecord + CR_VALUE_PROPERTY);
    // A stored 0 stands for "no value property" and becomes -1, so slot 0 cannot be chosen this
    // way.
    c.valueProperty = value == 0 ? -1 : value;
    c.reserved = r.U8(classRecord + CR_RESERVED);
    c.controlVersion = r.U16(classRecord + CR_CONTROL_VERSION);
    if (!r.ok) return Fail(error, "class record is unreadable");
    c.properties = ReadList<PropertyInfo>(r, properties, [&](int i, WORD e) { return ReadProperty(r, seg, i, e); });
    c.events = ReadList<EventInfo>(r, events, [&](int i, WORD e) { return ReadEvent(r, seg, i, e); });
    if (!r.ok) return Fail(error, "property or event list is unreadable");
    if (c.className.empty()) return Fail(error, "class record has no class name");
    *out = std::move(c);
    return true;
}

}  // namespace kvhost::detail
