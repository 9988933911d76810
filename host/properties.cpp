/*
 * Reads and writes control properties for the program, for form files and for the module. A
 * property is resolved by name or slot index first; SetProperty and GetProperty then send standard
 * ones to the host's own values and treat the rest by their class flags, which select a check
 * message, storage in the control's record, a set or get message, or a mix of these. Record fields
 * are reached through a fresh native pointer each time, because a host allocation may move the
 * records. String fields hold host string handles, which are allocated and freed here.
 */
#include "properties.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "host_strings.h"
#include "kv16/guards.h"
#include "kv16/kernel.h"
#include "records.h"
#include "standard_names.h"

namespace kvhost::detail {
namespace {

int FieldWidth(PropType type) {
    return type == PropType::Int16 || type == PropType::Bool || type == PropType::Enum ? 2 : 4;
}

LONG ReadField(HCTL control, const PropertyInfo& p) {
    const BYTE* record = RecordNative(control);
    // A field that would run past the record reads as 0: a 4-byte field at offset 10 needs a
    // record of at least 14 bytes.
    if (!record || p.offset + FieldWidth(p.type) > RecordSize(control)) return 0;
    if (FieldWidth(p.type) == 2) {
        int16_t v;
        std::memcpy(&v, record + p.offset, 2);
        // Widened with its sign, so a stored 0xFFFF comes back as -1, the value SetOwn gives a
        // true Bool.
        return v;
    }
    int32_t v;
    std::memcpy(&v, record + p.offset, 4);
    return v;
}

void WriteField(HCTL control, const PropertyInfo& p, LONG value) {
    BYTE* record = RecordNative(control);
    if (!record || p.offset + FieldWidth(p.type) > RecordSize(control)) return;
    if (FieldWidth(p.type) == 2) {
        const auto v = int16_t(value);
        std::memcpy(record + p.offset, &v, 2);
    } else {
        std::memcpy(record + p.offset, &value, 4);
    }
}

// A NUL-terminated copy of a text in a host block, for the check and set
// messages of string properties; empty when the host is out of memory.
kv16::LockedBlock TextBlock(const std::string& text) {
    // The size has room for the closing zero, which comes from the zero-filled block, so only the
    // text itself is copied.
    kv16::LockedBlock block = kv16::LockedBlock::Adopting(HostAlloc(DWORD(text.size() + 1)));
    if (block) std::memcpy(block.As(), text.data(), text.size());
    return block;
}

// Returns 0 or an error number. The new string is made before the old one is freed, so a failed
// allocation leaves the property with its previous text.
LONG StoreOwn(HCTL control, const PropertyInfo& p, const Value& value) {
    if (p.type != PropType::String) {
        WriteField(control, p, value.number);
        return 0;
    }
    const HSZ fresh = NewString(value.text);
    if (!fresh) return ERR_OUT_OF_MEMORY;
    const HSZ old = HSZ(ReadField(control, p));  // after the allocation: the record may have moved
    WriteField(control, p, LONG(fresh));
    if (old) FreeString(old);
    return 0;
}

// Checks type, write access and range first, then runs the check message, the store and the set
// message as the flags ask, each only while the result is still 0. A control that refuses in the
// check therefore keeps its stored value, while an error from the set message comes after the
// store and does not undo it.
PropError SetOwn(HCTL control, const PropertyInfo& p, const Value& given) {
    const bool isString = p.type == PropType::String;
    if (isString != given.IsString()) return ErrorFor(ERR_TYPE_MISMATCH);
    if (!(p.flags & (PF_fSetData | PF_fSetMsg))) return ErrorFor(ERR_PROPERTY_READ_ONLY);
    Value value = given;
    if (p.type == PropType::Int16 && !FitsInt16(value.number)) return ErrorFor(ERR_OVERFLOW);
    if (p.type == PropType::Enum && (value.number < 0 || value.number > p.enumMax))
        return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    // Any non-zero number counts as true and becomes -1, so 5 is passed on and stored as -1.
    if (p.type == PropType::Bool) value.number = value.number ? -1 : 0;

    // Declared at function level so that the block outlives both messages that carry its far
    // pointer.
    kv16::LockedBlock text;
    if (isString) {
        text = TextBlock(value.text);
        if (!text) return ErrorFor(ERR_OUT_OF_MEMORY);
    }
    const LONG param = isString ? LONG(text.Far()) : value.number;
    LONG result = 0;
    if (p.flags & PF_fSetCheck) result = SendControl(control, VBM_CHECKPROPERTY, WPARAM(p.index), param);
    if (result == 0 && (p.flags & PF_fSetData)) result = StoreOwn(control, p, value);
    if (result == 0 && (p.flags & PF_fSetMsg)) result = SendControl(control, VBM_SETPROPERTY, WPARAM(p.index), param);
    return result ? ErrorFor(result) : PropError{};
}

Value FieldValue(HCTL control, const PropertyInfo& p) {
    const LONG raw = ReadField(control, p);
    if (p.type == PropType::String) return Value(StringValue(HSZ(raw)));
    return Value(int32_t(raw));
}

PropError GetOwn(HCTL control, const PropertyInfo& p, Value* out) {
    // When both get flags are set, the message wins and the record is not read here.
    if (p.flags & PF_fGetMsg) {
        DWORD got;
        LONG result;
        {
            // The control answers through a far pointer, so the slot must be a host block and not
            // a local variable. The value is copied out before the scope ends and the block goes.
            const kv16::LockedBlock slot = kv16::LockedBlock::Adopting(HostAlloc(4));
            if (!slot) return ErrorFor(ERR_OUT_OF_MEMORY);
            result = SendControl(control, VBM_GETPROPERTY, WPARAM(p.index), LONG(slot.Far()));
            std::memcpy(&got, slot.As(), 4);
        }
        if (result) return ErrorFor(result);
        if (p.type == PropType::String) {
            // A string result is a host string that the host now owns.
            *out = Value(StringValue(got));
            FreeString(got);
        } else if (FieldWidth(p.type) == 2) {
            *out = Value(int32_t(int16_t(got)));
        } else {
            *out = Value(int32_t(got));
        }
        return {};
    }
    if (p.flags & PF_fGetData) {
        *out = FieldValue(control, p);
        return {};
    }
    return ErrorFor(ERR_PROPERTY_WRITE_ONLY);
}

// Ignores case. The casts to unsigned char matter because tolower is undefined for negative values
// other than EOF, which a plain char above 127 could become.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

enum class Access { Program, FormFile };

bool Addressable(const PropertyInfo& p, Access access) {
    // A control's own property passes even with an empty name, and can then be reached as "[N]".
    if (p.standard && p.name.empty()) return false;  // a placeholder with no property
    if (access == Access::FormFile && p.Saved()) return true;
    return !(p.RunTimeOnly() && CurrentHostMode() == HOST_MODE_DESIGN);
}

const PropertyInfo* SlotAt(int index, Access access) {
    const auto& list = State().classInfo.properties;
    if (index < 0 || index >= int(list.size())) return nullptr;
    return Addressable(list[size_t(index)], access) ? &list[size_t(index)] : nullptr;
}

const PropertyInfo* Resolve(std::string_view name, Access access) {
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        int index = -1;
        const auto digits = name.substr(1, name.size() - 2);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The whole text between the brackets must be a number: "[12]" asks for slot 12, while
        // "[12x]" gives null. "[-1]" parses but is turned down by the range check in SlotAt.
        return ec == std::errc() && end == digits.data() + digits.size() ? SlotAt(index, access) : nullptr;
    }
    // The first matching name settles the answer: if that property is hidden in this mode, the
    // result is null and later slots are not tried.
    for (const PropertyInfo& p : State().classInfo.properties)
        if (SameName(p.name, name)) return Addressable(p, access) ? &p : nullptr;
    return nullptr;
}

}  // namespace

const PropertyInfo* PropertyAt(int index) { return SlotAt(index, Access::Program); }
std::string SlotName(int index) {
    // Appended piece by piece: GCC 12 takes "[" + a temporary for an overlapping copy.
    std::string name = "[";
    name += std::to_string(index);
    name += ']';
    return name;
}
const PropertyInfo* ResolveProperty(std::string_view name) { return Resolve(name, Access::Program); }
const PropertyInfo* ResolveSavedProperty(std::string_view name) { return Resolve(name, Access::FormFile); }

PropError SetProperty(HCTL control, const PropertyInfo& p, const Value& value) {
    ControlState* c = FindControl(control);
    // An unknown handle stops here, before any standard value or record field is touched.
    if (!c) return ErrorFor(ERR_OBJECT_NOT_SET);
    return p.standard ? SetStandard(*c, p, value) : SetOwn(control, p, value);
}

PropError GetProperty(HCTL control, const PropertyInfo& p, Value* out) {
    ControlState* c = FindControl(control);
    if (!c) return ErrorFor(ERR_OBJECT_NOT_SET);
    return p.standard ? GetStandard(*c, p, out) : GetOwn(control, p, out);
}

void SetPropertyFromModule(HCTL control, int index, DWORD value) {
    // Comes before the index check, so in stress mode even a call with a bad index moves the
    // records, and a native record pointer held across the call goes stale.
    StressPoint();
    const auto& list = State().classInfo.properties;
    if (index < 0 || index >= int(list.size())) return;
    const PropertyInfo& p = list[size_t(index)];
    if (p.type == PropType::String) {
        SetProperty(control, p, Value(TextAt(value)));
    } else {
        SetProperty(control, p, Value(int32_t(value)));
    }
}

// Acts in two cases: setting BackColor, and reading one of the control's own properties that lives
// in the record. Other messages get 0 and change nothing.
LONG DefaultPropertyMessage(HCTL control, UINT msg, WPARAM index, LONG lParam) {
    const auto& list = State().classInfo.properties;
    if (index >= list.size()) return 0;
    const PropertyInfo& p = list[index];
    ControlState* c = FindControl(control);
    // The value is written straight into the map, because SetProperty would send the control this
    // same message again.
    if (msg == VBM_SETPROPERTY && p.standard && p.standardCode == SP_BackColor && c) {
        // The host keeps BackColor when the control leaves it to the host.
        c->standard[SP_BackColor] = Value(int32_t(lParam));
        return 0;
    }
    if (msg == VBM_GETPROPERTY && !p.standard && (p.flags & PF_fGetData)) {
        DWORD* slot = static_cast<DWORD*>(FarToNative(FARPTR(lParam)));
        if (!slot) return 0;
        LONG v = ReadField(control, p);
        // The receiver frees the string it gets, as GetOwn does, so it is given a copy and the
        // handle in the record stays valid.
        if (p.type == PropType::String) v = LONG(NewString(StringValue(HSZ(v))));
        // Translated again because making the string is a host operation, after which the earlier
        // native pointer is not relied on.
        slot = static_cast<DWORD*>(FarToNative(FARPTR(lParam)));
        if (slot) std::memcpy(slot, &v, 4);
    }
    return 0;
}

void FreeStoredStrings(HCTL control) {
    std::vector<int> freedOffsets;
    for (const PropertyInfo& p : State().classInfo.properties) {
        // Without PF_fSetData the host never stored a string in the field, so whatever is there is
        // not the host's to free.
        if (p.standard || p.type != PropType::String || !(p.flags & PF_fSetData)) continue;
        // Properties may share a record offset; such a field is handled once.
        if (std::find(freedOffsets.begin(), freedOffsets.end(), p.offset) != freedOffsets.end()) continue;
        freedOffsets.push_back(p.offset);
        const HSZ hsz = HSZ(ReadField(control, p));
        // Freed only if the handle still names a host string; the field is zeroed either way, so
        // no later read finds the old handle.
        if (hsz && IsString(hsz)) FreeString(hsz);
        WriteField(control, p, 0);
    }
}

}  // namespace kvhost::detail
