/*
 * Keeps each host string in a global memory block and maps a numeric handle to it in one
 * process-wide table. A string enters the table in NewString and stays until FreeString or
 * FreeAllStrings removes it; lookups of an unknown handle give null, zero or empty text.
 */
#include "host_strings.h"

#include <cstring>
#include <map>

#include "kv16/kernel.h"
#include "kvhost/testing.h"
#include "records.h"

namespace kvhost::detail {
namespace {

// The block stays locked from creation to release, so far can be handed out repeatedly; locks
// counts only LockString calls.
struct StringBlock {
    HGLOBAL block = 0;
    FARPTR far = 0;
    unsigned locks = 0;
};

struct Strings {
    std::map<HSZ, StringBlock> blocks;
    DWORD nextSerial = 1;
};

Strings& All() {
    static Strings& strings = *new Strings;  // outlives the forms that Stop at exit destroys
    return strings;
}

constexpr HSZ kStringTag = 0x53000000;

StringBlock* Find(HSZ hsz) {
    auto it = All().blocks.find(hsz);
    return it == All().blocks.end() ? nullptr : &it->second;
}

}  // namespace

std::string TextAt(FARPTR text) {
    const char* p = static_cast<const char*>(FarToNative(text));
    return p ? std::string(p) : std::string();
}

HSZ NewString(std::string_view text) {
    const HGLOBAL h = HostAlloc(DWORD(text.size() + 1));
    if (!h) return 0;
    StringBlock s{h, GlobalLock(h), 0};
    std::memcpy(FarToNative(s.far), text.data(), text.size());
    Strings& all = All();
    // The mask keeps the serial out of the tag byte: the first string gets 0x53000001.
    const HSZ hsz = kStringTag | (all.nextSerial++ & 0x00FFFFFF);
    all.blocks[hsz] = s;
    return hsz;
}

HSZ NewStringFromFar(FARPTR text) {
    // Copy before allocating: the text may live in a block the allocation moves.
    const std::string copy = TextAt(text);
    return NewString(copy);
}

void FreeString(HSZ hsz) {
    StressPoint();
    StringBlock* s = Find(hsz);
    if (!s) return;
    // Undoes the lock NewString took, whatever the count in locks.
    GlobalUnlock(s->block);
    GlobalFree(s->block);
    All().blocks.erase(hsz);
}

FARPTR StringText(HSZ hsz) {
    StressPoint();
    const StringBlock* s = Find(hsz);
    return s ? s->far : 0;
}

FARPTR LockString(HSZ hsz) {
    StressPoint();
    StringBlock* s = Find(hsz);
    if (!s) return 0;
    ++s->locks;
    return s->far;
}

void UnlockString(HSZ hsz) {
    StressPoint();
    // A surplus unlock is ignored, so the unsigned count cannot wrap below zero.
    if (StringBlock* s = Find(hsz); s && s->locks > 0) --s->locks;
}

bool IsString(HSZ hsz) { return Find(hsz) != nullptr; }

// Returns a copy that outlives the string, and unlike StringText passes no StressPoint.
std::string StringValue(HSZ hsz) {
    const StringBlock* s = Find(hsz);
    return s ? TextAt(s->far) : std::string();
}

void FreeAllStrings() {
    for (auto& [hsz, s] : All().blocks) {
        GlobalUnlock(s.block);
        GlobalFree(s.block);
    }
    // Only the table is emptied; nextSerial runs on, so numbering does not restart at 1.
    All().blocks.clear();
}

}  // namespace kvhost::detail

namespace kvhost::testing {
size_t LiveHostStrings() { return detail::All().blocks.size(); }
}  // namespace kvhost::testing
