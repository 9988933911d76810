// Test aids of the host: calling a service as the module does, and watching
// the relocation stress mode at work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "kv16/types.h"
#include "kv16/vbapi.h"

namespace kvhost::testing {

// Calls the host's service entry as the module does: through the far
// procedure kept at offset 0x20 of the task's stack segment.
DWORD CallService(WORD service, std::initializer_list<DWORD> args);

// Called when a record has moved, with the old block already filled with
// the poison byte and not yet freed.
constexpr uint8_t kRecordPoison = 0xDD;
using RelocationObserver = std::function<void(HCTL control, const uint8_t* oldRecord, size_t size)>;
void SetRelocationObserver(RelocationObserver observer);
// Turns the stress mode on or off while running (Start reads the config).
void SetRelocationStress(bool on);
size_t RelocationCount();

size_t LiveHostStrings();

}  // namespace kvhost::testing
