// Module resources: a module registers its resource bytes at start-up under
// (type, id); whoever holds the instance handle can find them again.
#pragma once
#include "kv16/types.h"

constexpr WORD RT_BITMAP = 2;

// Keeps a copy of the bytes; registering the same (type, id) again
// replaces them. FALSE for a null instance, no bytes or size 0.
BOOL RegisterResource(HINSTANCE instance, WORD type, WORD id, const void* bytes, DWORD size);
// The registered bytes, or nullptr; *size (when given) receives their count.
const void* FindResourceBytes(HINSTANCE instance, WORD type, WORD id, DWORD* size);
