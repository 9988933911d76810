// The control's open file, its line index and its read buffer.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Size of the ReadBuffer and of every chunk the loader reads.
constexpr UINT kReadBufferBytes = 65534;

// Opens FileName, indexes its lines and sets the view: 0, 380 when the
// file cannot be opened, 7 when the line index cannot be allocated.
LONG LoadFile(HCTL control);
// Releases the line index, closes the file and resets the view.
void CloseFile(HCTL control);
// Line holding the byte offset; TotalLines for a negative offset or the
// end of the file, -1 beyond it. With no file open there are no lines.
LONG LineFromOffset(HCTL control, LONG offset);
// Reads up to one buffer of the file from the start of the line.
void FillReadBuffer(HCTL control, LONG line);
// Bytes the last fill of the control's ReadBuffer read (0 when it failed or
// none happened); bytes beyond them are not the file's.
UINT ReadBufferFillCount(HCTL control);
// Forgets the control's last fill when its buffer is released (a later
// control may get the same handle).
void ForgetReadBufferFill(HCTL control);
// Lines per vertical scroll unit and the vertical range for the lines
// MinLine..LastLine, applied to the control's window.
void SetVerticalScrollRange(HCTL control);
