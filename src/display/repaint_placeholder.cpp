// Until the paint paths exist, a repaint is an invalidation: the next
// paint brings the screen in line. The display code replaces this file.
#include "display/paint.h"

#include "kv16/user.h"

void RepaintControl(HCTL, HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE16); }
