// Control records: zero-filled moveable host blocks behind 32-bit control
// handles, and the relocation stress mode that moves them all.
#pragma once
#include <cstddef>

#include "kv16/types.h"
#include "kv16/vbapi.h"

namespace kvhost::detail {

HCTL NewRecord(WORD size);  // 0 when no block could be had
void FreeRecord(HCTL control);
FARPTR RecordFar(HCTL control);  // 0 for an unknown handle
// Native view of the record, valid until the next host allocation.
BYTE* RecordNative(HCTL control);
WORD RecordSize(HCTL control);

// A host allocation or string operation: in stress mode every record moves
// first. Every host block comes from HostAlloc.
void StressPoint();
HGLOBAL HostAlloc(DWORD bytes);
void SetStress(bool on);
bool StressOn();

}  // namespace kvhost::detail
