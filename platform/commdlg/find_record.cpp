// The FINDREPLACE record and its find-what buffer live in emulated memory;
// every use resolves them afresh, as their blocks may move between uses.
#include <algorithm>
#include <cstring>

#include "find_dialog_internal.h"
#include "kv16/kernel.h"

namespace kv16::commdlg {
namespace {
// Native address of `bytes` bytes at `p`, or null unless all of them lie
// in one block.
void* Resolve(FARPTR p, DWORD bytes) {
    if (bytes == 0 || DWORD(OFFSETOF(p)) + bytes > 0x10000u) return nullptr;
    void* first = FarToNative(p);
    return first && FarToNative(FarAdd(p, bytes - 1)) ? first : nullptr;
}
}  // namespace

bool ReadRecord(FARPTR record, FINDREPLACE* out) {
    const void* native = Resolve(record, sizeof(FINDREPLACE));
    if (!native) return false;
    std::memcpy(out, native, sizeof(FINDREPLACE));
    return true;
}

bool WriteRecordFlags(FARPTR record, DWORD flags) {
    void* native = Resolve(record, sizeof(FINDREPLACE));
    if (!native) return false;
    std::memcpy(static_cast<char*>(native) + offsetof(FINDREPLACE, Flags), &flags, sizeof flags);
    return true;
}

bool ReadFindWhat(const FINDREPLACE& fr, std::string* text) {
    const char* buffer = static_cast<const char*>(Resolve(fr.lpstrFindWhat, fr.wFindWhatLen));
    if (!buffer) return false;
    const size_t room = size_t(fr.wFindWhatLen) - 1;
    *text = std::string(buffer, std::find(buffer, buffer + room, '\0'));
    return true;
}

bool WriteFindWhat(const FINDREPLACE& fr, const std::string& text) {
    char* buffer = static_cast<char*>(Resolve(fr.lpstrFindWhat, fr.wFindWhatLen));
    if (!buffer) return false;
    const size_t n = std::min(text.size(), size_t(fr.wFindWhatLen) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

}  // namespace kv16::commdlg
