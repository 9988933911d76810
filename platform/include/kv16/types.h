// Basic types of the 16-bit windowing platform substitute.
// Handles are 16-bit, RECT fields are 16-bit signed, far pointers are
// 32-bit selector:offset values resolved by the kernel (kernel.h).
#pragma once
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BOOL = int16_t;   // 0 false, non-zero true
using INT16 = int16_t;
using LONG = int32_t;
using UINT = uint16_t;  // the platform's int/unsigned are 16 bits wide
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using FARPTR = uint32_t;    // selector in the high word, offset in the low word

using HANDLE = uint16_t;
using HWND = uint16_t;
using HDC = uint16_t;
using HGDIOBJ = uint16_t;
using HPEN = uint16_t;
using HBRUSH = uint16_t;
using HFONT = uint16_t;
using HBITMAP = uint16_t;
using HRGN = uint16_t;
using HPALETTE = uint16_t;
using HMETAFILE = uint16_t;
using HICON = uint16_t;
using HGLOBAL = uint16_t;
using HINSTANCE = uint16_t;
using HMENU = uint16_t;
using HFILE = int16_t;  // -1 on error

constexpr BOOL TRUE16 = 1;
constexpr BOOL FALSE16 = 0;
constexpr HFILE HFILE_ERROR = -1;

#pragma pack(push, 1)
struct RECT {
    int16_t left, top, right, bottom;
};
struct POINT {
    int16_t x, y;
};
#pragma pack(pop)
static_assert(sizeof(RECT) == 8 && offsetof(RECT, left) == 0 && offsetof(RECT, top) == 2 &&
              offsetof(RECT, right) == 4 && offsetof(RECT, bottom) == 6);
static_assert(sizeof(POINT) == 4 && offsetof(POINT, x) == 0 && offsetof(POINT, y) == 2);

constexpr FARPTR MAKEFARPTR(WORD selector, WORD offset) { return (FARPTR(selector) << 16) | offset; }
constexpr WORD SELECTOROF(FARPTR p) { return WORD(p >> 16); }
constexpr WORD OFFSETOF(FARPTR p) { return WORD(p & 0xFFFF); }
constexpr WORD LOWORD(DWORD v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
