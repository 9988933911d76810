// Initialisation, creation, window style, destruction, fonts and colours.
#include "control/class_tables.h"
#include "control/host_services.h"
#include "control/library_state.h"
#include "control/message_handlers.h"
#include "drawkit/color.h"
#include "filestore/filestore.h"
#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

constexpr DWORD kSysColor(int index) { return HOST_SYSCOLOR_BASE + DWORD(index); }
// Bits cleared from the window style before the scroll bar bits are added, so scroll bars set
// earlier do not linger.
constexpr DWORD kStyleBitsWeSet = WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_HSCROLL | WS_VSCROLL;

DWORD ScrollBarStyle(WORD scrollBars) {
    switch (scrollBars) {
    case 1: return WS_HSCROLL;
    case 2: return WS_VSCROLL;
    case 3: return WS_HSCROLL | WS_VSCROLL;
    default: return 0;
    }
}

void ReleaseBlock(HGLOBAL handle) {
    GlobalUnlock(handle);
    GlobalFree(handle);
}

}  // namespace

// Runs on a zero-filled record, so it mainly sets the fields whose starting value is not 0.
LONG OnInitialise(HCTL control) {
    ControlRecord* record = Locate(control);
    // Colours are stored as a base plus a system colour index, not as fixed values; ResolveColor
    // translates them when they are used.
    record->FillColor = kSysColor(15);
    record->TextColor = kSysColor(8);
    record->LightColor = kSysColor(5);
    record->ShadowColor = kSysColor(16);
    record->BorderColor = kSysColor(6);
    record->Transparent = 0;
    record->BorderStyle = 1;
    record->BevelSize = 0;
    record->ShownTopLine = -1;
    record->VScrollScale = 1;
    record->TopLineNumber = 1;
    record->SetRedraw = -1;
    record->FileHandle = HFILE_ERROR;
    return 0;
}

// Marks the control as created, passes its fill colour to the host as BackColor and, in run mode,
// allocates the read buffer. True means failure, with the code in *error; false lets the message
// go on to the default.
bool OnCreated(HCTL control, LONG* error) {
    ControlRecord* record = Locate(control);
    record->Created = -1;
    // Copied out first, because the host call below may move the record.
    const DWORD fill = record->FillColor;
    const WORD savedPopup = ColorPopupProperty;
    // Cleared for the length of the call so that setting BackColor is not taken for the result of
    // another property's colour popup, then restored.
    ColorPopupProperty = 0;
    SetPropertyThroughHost(control, PROP_BackColor, LONG(fill));
    ColorPopupProperty = savedPopup;
    if (HostMode() != HOST_MODE_RUN) return false;

    const HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kReadBufferBytes);
    if (buffer == 0) {
        *error = ERR_OUT_OF_MEMORY;
        return true;
    }
    const FARPTR bufferFar = GlobalLock(buffer);
    // The allocation may have moved the record, so the earlier pointer must not be used for these
    // stores.
    record = Locate(control);
    record->ReadBufferHandle = buffer;
    record->ReadBuffer = bufferFar;
    return false;
}

// Sets the scroll bar style before the default handling of the message. With ScrollBars at 2, a
// window that came with WS_BORDER and WS_HSCROLL keeps neither and gains WS_VSCROLL.
void OnNcCreate(HCTL control, HWND hwnd) {
    const WORD scrollBars = Locate(control)->ScrollBars;
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    style &= ~kStyleBitsWeSet;
    style |= ScrollBarStyle(scrollBars);
    SetWindowLong(hwnd, GWL_STYLE, LONG(style));
}

void OnCreate(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE16);
    UpdateWindow(hwnd);
}

void OnDestroy(HCTL control, HWND hwnd) {
    // When the host only rebuilds the window, the control lives on, so its buffers, file and name
    // have to survive.
    if (Recreating) return;
    // The dialog is shared by all controls, so it is forgotten only when this window owns it.
    if (FindDialog != 0 && FindDialogOwner == hwnd) {
        FindDialog = 0;
        FindDialogFocus = 0;
        FindDialogOwner = 0;
    }
    ControlRecord* record = Locate(control);
    if (record->LineTableHandle != 0) {
        ReleaseBlock(record->LineTableHandle);
        record->LineTableHandle = 0;
        record->LineTable = 0;
    }
    if (record->ReadBufferHandle != 0) {
        ReleaseBlock(record->ReadBufferHandle);
        record->ReadBufferHandle = 0;
        record->ReadBuffer = 0;
        ForgetReadBufferFill(control);
    }
    if (record->BackgroundBrush != 0) DeleteObject(record->BackgroundBrush);
    if (record->FileHandle != HFILE_ERROR) _lclose(record->FileHandle);
    // Marks the file as closed, so a second pass would not close the same handle again.
    record->FileHandle = HFILE_ERROR;
    const HSZ fileName = record->FileName;
    if (fileName != 0) {
        // Cleared before the string is freed: the host call may move the record, and the pointer
        // is not used after it.
        record->FileName = 0;
        FreeHostString(fileName);
    }
}

void OnSetFont(HCTL control, WPARAM font) { Locate(control)->FontHandle = font; }

LONG OnGetFont(HCTL control) { return LONG(Locate(control)->FontHandle); }

// Only sets the background colour of the device context; nothing is filled here.
void OnEraseBackground(HCTL control, WPARAM dc) {
    SetBkColor(HDC(dc), ResolveColor(Locate(control)->FillColor));
}

// Sets both colours on the device context and returns the brush, which the caller hands back as
// the message result. The brush still belongs to the record.
LONG OnColorRequest(HCTL control, WPARAM dc) {
    const ControlRecord* record = Locate(control);
    SetBkColor(HDC(dc), ResolveColor(record->FillColor));
    SetTextColor(HDC(dc), ResolveColor(record->TextColor));
    return LONG(record->BackgroundBrush);
}

// Lends BackColor's popup to the control's other colours. The chosen property is noted first, then
// the message is sent again with PROP_BackColor; that index matches no case here, so the second
// round falls through to the host's default, which answers for both.
bool OnColorPopup(HWND hwnd, WPARAM propertyIndex, LONG lParam, LONG* result) {
    switch (propertyIndex) {
    case PROP_BorderColor:
    case PROP_FillColor:
    case PROP_LightColor:
    case PROP_ShadowColor:
    case PROP_TextColor:
        ColorPopupProperty = propertyIndex;
        *result = SendMessage(hwnd, VBM_INITPROPPOPUP, PROP_BackColor, lParam);
        return true;
    default:
        return false;
    }
}
