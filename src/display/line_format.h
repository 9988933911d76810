// How a run of line text is laid out: the DrawText format, tab stops, and
// the measuring that places one segment after another.
#pragma once
#include "control/control_record.h"
#include "display/paint.h"
#include "drawkit/color.h"
#include "kv16/types.h"

struct LineFormat {
    UINT drawFormat;    // what each run is drawn with
    int16_t tabChars;   // tab stop distance in columns; 0: tabs are drawn as glyphs
    int16_t tabPixels;
};

// Single line, ampersands shown as they are; with ExpandTabs the tab stops
// lie every (low byte of ExpandTabs) column widths, 8 (the platform's
// default) when that byte is 0.
LineFormat LineFormatOf(const ControlRecord& record, const LineMetrics& metrics);

// Right edge of the bytes laid out from rect.left, tab stops counted from
// that edge, as DrawText with DT_CALCRECT would report it.
int16_t MeasureRun(HDC dc, const char* bytes, int16_t length, const RECT& rect, const LineFormat& format);

// Width of a run of any length, from its left edge: measured in pieces that
// each stay within 16-bit pixels, tabs advancing to the next stop.
// 64 bits: tens of thousands of bytes of the widest glyphs leave 32.
int64_t MeasureLongRun(HDC dc, const char* bytes, LONG length, const LineFormat& format, LONG piece);

// One pass of DrawText3D for the bytes in rect with the record's style and
// edge colours.
void DrawRun(HDC dc, const char* bytes, int16_t length, const RECT& rect, const LineFormat& format,
             const ControlRecord& record, HostColor mainColor);
