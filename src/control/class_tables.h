// The class as the host reads it: class-information records, class
// records, property and event lists and their records, built byte-exact
// into the data segment at start-up.
#pragma once
#include <bit>

#include "control/class_indices.h"
#include "control/data_segment.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

static_assert(std::endian::native == std::endian::little, "table images are written as stored");

// Hosts below 2.00 get the first generation of the tables.
enum class HostGeneration { First = 0, Second = 1 };
constexpr HostGeneration GenerationOf(WORD hostVersion) {
    return hostVersion < 0x0200 ? HostGeneration::First : HostGeneration::Second;
}


constexpr WORD kClassFlags = 0x73;
constexpr WORD kClassStyle = 3;              // CS_VREDRAW | CS_HREDRAW
constexpr DWORD kClassWindowStyle = 0x46000000;  // child, clip siblings, clip children
constexpr WORD kFirstBitmapId = 8010;
constexpr const char* kClassName = "KvFileDisplay";

// Writes all tables; ctlProc is the far address of the control procedure.
bool BuildClassTables(SegmentWriter& writer, FARPTR ctlProc);
FARPTR ModelInfoOf(HostGeneration generation);
FARPTR ClassRecordOf(HostGeneration generation);
