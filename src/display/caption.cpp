/*
 * Fetches the window's text by message into a global block that lives only for the call, then
 * draws it with the record's 3D style and colours.
 */
#include "display/caption.h"

#include "control/library_state.h"
#include "drawkit/text3d.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

void DrawCaption(HWND hwnd, HCTL control, HDC dc, const RECT& textRect) {
    const LONG size = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0) + 1;
    // The size includes the terminating null, so an empty text gives 1.
    if (size <= 1 || size > 0xFFFF) return;
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, DWORD(size));
    if (block == 0) return;
    const FARPTR text = GlobalLock(block);
    SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(text));
    // Located after the messages, since handling them may move the record.
    const ControlRecord* record = Locate(control);
    if (const char* native = static_cast<const char*>(FarToNative(text))) {
        SetBkMode(dc, TRANSPARENT);
        RECT rect = textRect;
        DrawText3D(dc, native, -1, &rect, DT_SINGLELINE, int16_t(record->Text3DStyle), record->TextColor,
                   record->LightColor, record->ShadowColor);
    }
    GlobalUnlock(block);
    GlobalFree(block);
}
