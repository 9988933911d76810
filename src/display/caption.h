// The window text, shown in place of the file outside run mode.
#pragma once
#include "kv16/types.h"
#include "kv16/vbapi.h"

// Draws the window text at the top left of the text rectangle, an
// ampersand marking the next letter as a mnemonic. No text, or no memory
// for it, draws nothing.
void DrawCaption(HWND hwnd, HCTL control, HDC dc, const RECT& textRect);
