/*
 * Keeps a copy of each registered resource's bytes in a process-wide map keyed by instance, type
 * and id, and hands out pointers into those copies. A lookup can only find what an earlier
 * registration stored.
 */
#include "kv16/resources.h"

#include <map>
#include <tuple>
#include <vector>

namespace {

using ResourceKey = std::tuple<HINSTANCE, WORD, WORD>;

// Never destroyed: modules may look resources up while the process exits.
std::map<ResourceKey, std::vector<BYTE>>& Resources() {
    static auto* resources = new std::map<ResourceKey, std::vector<BYTE>>;
    return *resources;
}

}  // namespace

BOOL RegisterResource(HINSTANCE instance, WORD type, WORD id, const void* bytes, DWORD size) {
    if (instance == 0 || !bytes || size == 0) return FALSE16;
    const BYTE* first = static_cast<const BYTE*>(bytes);
    // Registering the same key again replaces its bytes and can invalidate a pointer found before;
    // adding other keys does not.
    Resources()[{instance, type, id}].assign(first, first + size);
    return TRUE16;
}

const void* FindResourceBytes(HINSTANCE instance, WORD type, WORD id, DWORD* size) {
    auto& resources = Resources();
    auto it = resources.find({instance, type, id});
    if (it == resources.end()) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = DWORD(it->second.size());
    return it->second.data();
}
