// The 158-byte per-control record. The host allocates it, zero-fills it,
// moves it at will and reads and writes the property-backed fields at these
// offsets itself, so the layout is a fixed contract with the host.
#pragma once
#include <cstddef>

#include "kv16/types.h"
#include "kv16/vbapi.h"

#pragma pack(push, 1)
// Packing to one byte keeps the offsets in the margin. With natural alignment FillColor would move
// from 10 to 12, and every field after it would shift as well. Fields start as zero; OnInitialise
// sets those that need another starting value.
struct ControlRecord {
    INT16 BevelSize;          // 0
    WORD BevelStyle;          // 2
    DWORD BorderColor;        // 4
    WORD BorderStyle;         // 8
    DWORD FillColor;          // 10
    WORD Text3DStyle;         // 14
    INT16 Transparent;        // 16
    DWORD LightColor;         // 18
    DWORD ShadowColor;        // 22
    DWORD TextColor;          // 26
    // Stored by OnSetFont and handed back by OnGetFont. OnDestroy does not delete it, unlike the
    // brush below.
    HFONT FontHandle;         // 30
    // Returned as the answer to a colour request and deleted in OnDestroy when it is not 0.
    HBRUSH BackgroundBrush;   // 32
    // Host string handle, 0 for none. It is released through FreeHostString, not as a global
    // block.
    HSZ FileName;             // 34
    WORD DisplayMode;         // 38
    BYTE Reserved40[4];       // 40
    HSZ FindString;           // 44
    INT16 SearchHelp;         // 48
    LONG LineNumber;          // 50
    // 1 is horizontal, 2 vertical, 3 both, and other values give none. OnNcCreate turns it into
    // window style bits, so it has to be set before the window is created.
    WORD ScrollBars;          // 54
    LONG SelStart;            // 56
    LONG SelLength;           // 60
    // Starts at 1, not at the 0 left by the zero fill.
    LONG TopLineNumber;       // 64
    LONG MaxLine;             // 68
    BYTE Reserved72[4];       // 72: nominal TopByteOffset, never stored
    BYTE Reserved76[2];       // 76
    // Locked address of the block whose handle follows. OnCreated fills the pair in run mode only,
    // so both stay 0 at design time; OnDestroy clears them together.
    FARPTR ReadBuffer;        // 78
    HGLOBAL ReadBufferHandle; // 82
    // HFILE_ERROR means no open file. The zero fill is not enough, since 0 could be taken for a
    // handle to close.
    HFILE FileHandle;         // 84
    // Pairs with the handle below: OnDestroy unlocks and frees the block through the handle, then
    // clears both.
    FARPTR LineTable;         // 86
    HGLOBAL LineTableHandle;  // 90
    LONG TotalLines;          // 92
    LONG TotalBytes;          // 96
    LONG BufferTopLine;       // 100
    BYTE Reserved104[4];      // 104
    // 0 until OnCreated runs, then -1.
    INT16 Created;            // 108
    // Starts at -1, while TopLineNumber starts at 1, so the two differ from the beginning.
    LONG ShownTopLine;        // 110
    INT16 VisibleLines;       // 114
    INT16 HScrollPos;         // 116
    INT16 ShownHScrollPos;    // 118
    WORD VScrollScale;        // 120
    INT16 ExpandTabs;         // 122
    DWORD PlaceholderValue;   // 124
    WORD FindCase;            // 128
    BYTE Reserved130[4];      // 130
    LONG FindLimit;           // 134
    INT16 RevealSelection;    // 138
    LONG DragLine;            // 140
    LONG DragAnchorLine;      // 144
    LONG MinLine;             // 148
    LONG LastLine;            // 152
    INT16 SetRedraw;          // 156
};
#pragma pack(pop)

// The last field starts at 156 and takes 2 bytes, which gives 158.
constexpr WORD kControlRecordSize = 158;
static_assert(sizeof(ControlRecord) == kControlRecordSize);

// Checks the offset and width of one field at compile time and names the field on failure.
// Signedness is not covered: turning an INT16 into a WORD still passes. A new or moved field needs
// its line here changed too.
#define KV_FIELD_AT(field, offset, width) \
    static_assert(offsetof(ControlRecord, field) == (offset) && sizeof(ControlRecord::field) == (width), #field)
KV_FIELD_AT(BevelSize, 0, 2);
KV_FIELD_AT(BevelStyle, 2, 2);
KV_FIELD_AT(BorderColor, 4, 4);
KV_FIELD_AT(BorderStyle, 8, 2);
KV_FIELD_AT(FillColor, 10, 4);
KV_FIELD_AT(Text3DStyle, 14, 2);
KV_FIELD_AT(Transparent, 16, 2);
KV_FIELD_AT(LightColor, 18, 4);
KV_FIELD_AT(ShadowColor, 22, 4);
KV_FIELD_AT(TextColor, 26, 4);
KV_FIELD_AT(FontHandle, 30, 2);
KV_FIELD_AT(BackgroundBrush, 32, 2);
KV_FIELD_AT(FileName, 34, 4);
KV_FIELD_AT(DisplayMode, 38, 2);
KV_FIELD_AT(Reserved40, 40, 4);
KV_FIELD_AT(FindString, 44, 4);
KV_FIELD_AT(SearchHelp, 48, 2);
KV_FIELD_AT(LineNumber, 50, 4);
KV_FIELD_AT(ScrollBars, 54, 2);
KV_FIELD_AT(SelStart, 56, 4);
KV_FIELD_AT(SelLength, 60, 4);
KV_FIELD_AT(TopLineNumber, 64, 4);
KV_FIELD_AT(MaxLine, 68, 4);
KV_FIELD_AT(Reserved72, 72, 4);
KV_FIELD_AT(Reserved76, 76, 2);
KV_FIELD_AT(ReadBuffer, 78, 4);
KV_FIELD_AT(ReadBufferHandle, 82, 2);
KV_FIELD_AT(FileHandle, 84, 2);
KV_FIELD_AT(LineTable, 86, 4);
KV_FIELD_AT(LineTableHandle, 90, 2);
KV_FIELD_AT(TotalLines, 92, 4);
KV_FIELD_AT(TotalBytes, 96, 4);
KV_FIELD_AT(BufferTopLine, 100, 4);
KV_FIELD_AT(Reserved104, 104, 4);
KV_FIELD_AT(Created, 108, 2);
KV_FIELD_AT(ShownTopLine, 110, 4);
KV_FIELD_AT(VisibleLines, 114, 2);
KV_FIELD_AT(HScrollPos, 116, 2);
KV_FIELD_AT(ShownHScrollPos, 118, 2);
KV_FIELD_AT(VScrollScale, 120, 2);
KV_FIELD_AT(ExpandTabs, 122, 2);
KV_FIELD_AT(PlaceholderValue, 124, 4);
KV_FIELD_AT(FindCase, 128, 2);
KV_FIELD_AT(Reserved130, 130, 4);
KV_FIELD_AT(FindLimit, 134, 4);
KV_FIELD_AT(RevealSelection, 138, 2);
KV_FIELD_AT(DragLine, 140, 4);
KV_FIELD_AT(DragAnchorLine, 144, 4);
KV_FIELD_AT(MinLine, 148, 4);
KV_FIELD_AT(LastLine, 152, 4);
KV_FIELD_AT(SetRedraw, 156, 2);
#undef KV_FIELD_AT
