// Check property: values the control validates before the host stores them.
#include <cstring>

#include "control/class_tables.h"
#include "control/library_state.h"
#include "control/message_handlers.h"
#include "kv16/kernel.h"
#include "kv16/user.h"

namespace {

// The width itself is still allowed: 256 is stored and 257 refused. LineFormatOf keeps only the
// low byte, so a stored 256 draws with the default stops of 8 columns.
constexpr INT16 kWidestTabStop = 256;
constexpr size_t kLongestSearchText = 80;

// During form load there is no window yet to repaint.
void RepaintFrame(HWND hwnd) {
    if (hwnd != 0) InvalidateRect(hwnd, nullptr, TRUE16);
}

// Counts no further than limit + 1, enough to tell a text that is too long without walking all of
// it. A null text counts as 0 and so passes the check.
size_t TextLength(LONG farText, size_t limit) {
    const char* text = static_cast<const char*>(FarToNative(FARPTR(farText)));
    return text ? strnlen(text, limit + 1) : 0;
}

}  // namespace

bool OnCheckProperty(HCTL control, HWND hwnd, WPARAM index, LONG value, LONG* result) {
    *result = 0;
    switch (index) {
    case PROP_BevelSize:
    case PROP_BevelStyle:
    case PROP_BorderColor:
    case PROP_BorderStyle:
    case PROP_FillColor:
    case PROP_LightColor:
    case PROP_ShadowColor:
    case PROP_TextColor:
    case PROP_DisplayMode:
        RepaintFrame(hwnd);
        return true;
    case PROP_ExpandTabs:
        if (INT16(LOWORD(DWORD(value))) > kWidestTabStop) {
            *result = ERR_INVALID_PROPERTY_VALUE;
            return true;
        }
        Locate(control)->ExpandTabs = INT16(LOWORD(DWORD(value)));
        RepaintFrame(hwnd);
        return true;
    case PROP_SearchDialog:
        // 80 characters pass; 81 or more count as 81 and are refused.
        if (TextLength(value, kLongestSearchText) > kLongestSearchText) *result = ERR_INVALID_PROPERTY_VALUE;
        return true;
    default:
        return false;
    }
}
