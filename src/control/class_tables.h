// The class as the host reads it: class-information records, class
// records, property and event lists and their records, built byte-exact
// into the data segment at start-up.
#pragma once
#include <bit>

#include "control/data_segment.h"
#include "kv16/types.h"
#include "kv16/vbapi.h"

static_assert(std::endian::native == std::endian::little, "table images are written as stored");

// Hosts below 2.00 get the first generation of the tables.
enum class HostGeneration { First = 0, Second = 1 };
constexpr HostGeneration GenerationOf(WORD hostVersion) {
    return hostVersion < 0x0200 ? HostGeneration::First : HostGeneration::Second;
}

// Property and event indices the control switches on.
enum PropertyIndex : WORD {
    PROP_BackColor = 2,
    PROP_BevelSize = 22,
    PROP_BevelStyle = 23,
    PROP_BorderColor = 24,
    PROP_BorderStyle = 25,
    PROP_FillColor = 26,
    PROP_LightColor = 27,
    PROP_ShadowColor = 28,
    PROP_TextColor = 29,
    PROP_FileName = 30,
    PROP_DisplayMode = 31,
    PROP_FindString = 32,
    PROP_LineNumber = 33,
    PROP_ScrollBars = 34,
    PROP_SelStart = 35,
    PROP_SelLength = 36,
    PROP_SelText = 37,
    PROP_TopLineNumber = 38,
    PROP_MaxLine = 39,
    PROP_TopByteOffset = 40,
    PROP_ExpandTabs = 44,
    PROP_FindCase = 45,
    PROP_FindLimit = 46,
    PROP_TotalLines = 47,
    PROP_TotalBytes = 48,
    PROP_MinLine = 49,
    PROP_SetRedraw = 50,
    PROP_SearchDialog = 51,
    PROP_SearchHelp = 52,
};
constexpr WORD kPropertyCount = 53;

enum EventIndex : WORD {
    EVENT_LoadComplete = 8,
    EVENT_LoadStart = 9,
    EVENT_SearchComplete = 14,
    EVENT_SearchHelp = 15,
    EVENT_SearchRequest = 16,
    EVENT_TopIndexChange = 17,
};
constexpr WORD kEventCount = 18;

constexpr WORD kClassFlags = 0x73;
constexpr WORD kClassStyle = 3;              // CS_VREDRAW | CS_HREDRAW
constexpr DWORD kClassWindowStyle = 0x46000000;  // child, clip siblings, clip children
constexpr WORD kFirstBitmapId = 8010;
constexpr const char* kClassName = "KvFileDisplay";

// Writes all tables; ctlProc is the far address of the control procedure.
bool BuildClassTables(SegmentWriter& writer, FARPTR ctlProc);
FARPTR ModelInfoOf(HostGeneration generation);
FARPTR ClassRecordOf(HostGeneration generation);
