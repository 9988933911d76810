// GDI subset: device contexts, pens, brushes, fonts, bitmaps, regions,
// palettes, metafiles, raster operations and text. Pixels are 32-bit
// 0x00RRGGBB in surfaces (see screen.h); COLORREF stays 0x00BBGGRR.
#pragma once
#include "kv16/types.h"

// ---- Constants -------------------------------------------------------------
constexpr int R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16;
constexpr int TRANSPARENT = 1, OPAQUE = 2, NEWTRANSPARENT = 3;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3;
constexpr int MM_TEXT = 1, MM_ANISOTROPIC = 8;
constexpr int PS_SOLID = 0, PS_NULL = 5;
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, BLACKNESS = 0x00000042,
                WHITENESS = 0x00FF0062, PATCOPY = 0x00F00021, DSTINVERT = 0x00550009;
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
              BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              SYSTEM_FONT = 13, DEFAULT_PALETTE = 15;
constexpr int NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// GetDeviceCaps indices.
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88,
              LOGPIXELSY = 90, CAPS1 = 94;
constexpr int C1_TRANSPARENT = 0x0001;
// DrawText formats.
constexpr UINT DT_TOP = 0x0000, DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002,
               DT_VCENTER = 0x0004, DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010,
               DT_SINGLELINE = 0x0020, DT_EXPANDTABS = 0x0040, DT_TABSTOP = 0x0080,
               DT_NOCLIP = 0x0100, DT_EXTERNALLEADING = 0x0200, DT_CALCRECT = 0x0400,
               DT_NOPREFIX = 0x0800;
constexpr int FW_NORMAL = 400, FW_BOLD = 700;

#pragma pack(push, 1)
struct TEXTMETRIC {
    int16_t tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
        tmMaxCharWidth, tmWeight;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar,
        tmPitchAndFamily, tmCharSet;
    int16_t tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
};
struct LOGFONT {
    int16_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
        lfPitchAndFamily;
    char lfFaceName[32];
};
struct BITMAP {  // GetObject on a bitmap fills these 14 bytes
    int16_t bmType, bmWidth, bmHeight, bmWidthBytes;
    BYTE bmPlanes, bmBitsPixel;
    FARPTR bmBits;
};
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch;
};
#pragma pack(pop)
static_assert(sizeof(TEXTMETRIC) == 31);
static_assert(sizeof(LOGFONT) == 50 && offsetof(LOGFONT, lfFaceName) == 18);
static_assert(sizeof(BITMAP) == 14 && offsetof(BITMAP, bmPlanes) == 8 && offsetof(BITMAP, bmBits) == 10);

// ---- Device contexts -------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc);  // memory DC with a 1x1 monochrome bitmap
BOOL DeleteDC(HDC hdc);
int16_t SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int16_t saved);  // -1: the last saved
int16_t GetDeviceCaps(HDC hdc, int index);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);  // regions: like SelectClipRgn, returns region type
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ obj);  // stock objects are ignored; selected objects are refused
int16_t GetObject(HGDIOBJ obj, int16_t size, void* buffer);

int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF c);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF c);
COLORREF GetTextColor(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int SetMapMode(HDC hdc, int mode);
DWORD SetWindowExt(HDC hdc, int16_t x, int16_t y);
DWORD SetViewportExt(HDC hdc, int16_t x, int16_t y);
DWORD SetWindowOrg(HDC hdc, int16_t x, int16_t y);
DWORD SetViewportOrg(HDC hdc, int16_t x, int16_t y);

// ---- Objects -------------------------------------------------------------------
HPEN CreatePen(int style, int16_t width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);  // 8x8 pattern copied from the bitmap
HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height);
HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPerPixel, const void* bits);
HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName);
HFONT CreateFontIndirect(const LOGFONT* lf);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
HPALETTE CreateSimplePalette(int count, const COLORREF* colors);  // minimal palettes
BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon);
HICON CreateSimpleIcon(const uint32_t* argb32x32);  // 32x32; alpha 0 = transparent
BOOL DestroyIcon(HICON icon);

// Minimal metafiles: record into a metafile DC, close, play back.
HDC CreateMetaFile(const char* nullForMemory);
HMETAFILE CloseMetaFile(HDC metaDc);
BOOL PlayMetaFile(HDC hdc, HMETAFILE mf);
BOOL DeleteMetaFile(HMETAFILE mf);

// ---- Regions and clipping ---------------------------------------------------
HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int SelectClipRgn(HDC hdc, HRGN rgn);  // the DC keeps a copy; null restores the default
int GetClipBox(HDC hdc, RECT* rect);
BOOL PtInRegion(HRGN rgn, int16_t x, int16_t y);

// ---- Raster --------------------------------------------------------------------
int16_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush);   // l..r-1, t..b-1
int16_t FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);  // one-pixel frame
DWORD MoveTo(HDC hdc, int16_t x, int16_t y);
BOOL LineTo(HDC hdc, int16_t x, int16_t y);  // end point excluded
COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF color);
COLORREF GetPixel(HDC hdc, int16_t x, int16_t y);  // CLR_INVALID outside the clip
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t w, int16_t h, DWORD rop);
BOOL BitBlt(HDC dest, int16_t x, int16_t y, int16_t w, int16_t h, HDC src, int16_t sx, int16_t sy, DWORD rop);
BOOL StretchBlt(HDC dest, int16_t x, int16_t y, int16_t w, int16_t h, HDC src, int16_t sx, int16_t sy,
                int16_t sw, int16_t sh, DWORD rop);
BOOL Rectangle(HDC hdc, int16_t l, int16_t t, int16_t r, int16_t b);

// ---- Text ------------------------------------------------------------------------
// The code page the text functions decode bytes with, for the whole process.
// kCodePageAnsi (the default): bytes 0x80-0xFF are Windows ANSI (ISO 8859-1
// plus the 0x80-0x9F block), one glyph each. CP_UTF8: each character is drawn
// from its sequence; a byte that starts no valid sequence draws as U+FFFD.
// A text given in pieces keeps its columns: a sequence cut off at the end of
// a piece draws one U+FFFD there, and the continuation bytes (at most three)
// that open the next piece draw nothing, so that in a monospace face
// measuring piece after piece gives the width of the whole.
constexpr UINT kCodePageAnsi = 1252, CP_UTF8 = 65001;
UINT GetACP();
// False (the code page unchanged) for a code page other than these two.
BOOL SetActiveCodePage(UINT codePage);
// How the text functions draw glyphs, for the whole process: extensions of
// this platform, both off by default, so that text looks as the original
// draws it. Each setter returns the setting it replaced.
// Smooth text: glyphs are drawn anti-aliased, their grey levels blended with
// what lies beneath (the background colour in OPAQUE mode); every character
// keeps the advance width it has when drawn crisp.
BOOL SetSmoothText(BOOL on);
BOOL GetSmoothText();
// Fallback glyphs: a character that the selected face has no glyph for is
// drawn from an installed face that has one. In a fixed-pitch face such a
// character takes one cell, and a wide one (East Asian Wide or Fullwidth,
// emoji) two, whatever face draws it; measuring agrees with drawing.
BOOL SetFallbackGlyphs(BOOL on);
BOOL GetFallbackGlyphs();
// Characters of a NUL-terminated text in the active code page: where the one
// after `current` starts (current itself at the end), and where the one
// before it starts (start itself at the start). A byte that starts no valid
// sequence is a character of its own.
const char* AnsiNext(const char* current);
const char* AnsiPrev(const char* start, const char* current);
// How many bytes from the start of text are valid UTF-8 sequences; with
// textGoesOn a sequence cut off by the end of text counts as valid.
int32_t Utf8ValidLength(const char* text, int32_t length, BOOL textGoesOn);
int16_t DrawText(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format);
// DT_TABSTOP: the high byte of format is the tab width in average characters
// (8 when 0), as in the original; the flags of that byte (DT_NOCLIP,
// DT_EXTERNALLEADING, DT_CALCRECT, DT_NOPREFIX) are then not seen.
// The tab width of DT_TABSTOP shares the high byte with DT_NOPREFIX and
// DT_CALCRECT; DrawTextEx passes it apart (iTabLength average characters, 8
// when 0) so that tabbed text can also be measured and drawn without prefixes.
struct DRAWTEXTPARAMS {
    UINT cbSize;
    int16_t iTabLength;
    int16_t iLeftMargin;   // not used
    int16_t iRightMargin;  // not used
    UINT uiLengthDrawn;    // not used
};
int16_t DrawTextEx(HDC hdc, const char* text, int16_t length, RECT* rect, UINT format,
                   const DRAWTEXTPARAMS* params);
BOOL TextOut(HDC hdc, int16_t x, int16_t y, const char* text, int16_t length);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
DWORD GetTextExtent(HDC hdc, const char* text, int16_t length);  // MAKELONG(width, height)
int16_t GetTextFace(HDC hdc, int16_t size, char* face);
// Whether a face of that name is installed: the classic face names stand
// for the DejaVu faces; other names are looked up among the installed fonts,
// where "monospace", "sans-serif" and "serif" name the system's choice.
// A face that is not installed is drawn with a stand-in.
BOOL IsFontInstalled(const char* face);
