/*
 * Draws a fixed-size sheet into a memory bitmap, copies it to the screen and saves that part of
 * the screen as a PNG. RunGallery creates the shared sheet brush first, because both the owner
 * window's procedure and DrawSheet use it. DrawSheet then sets the ink, background mode and font
 * that the labels of the block functions depend on. GDI objects are deleted only after the saver
 * that selected them has gone out of scope.
 */
#include "gallery.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "common/subcommand.h"
#include "drawkit/frame3d.h"
#include "drawkit/picture.h"
#include "drawkit/text3d.h"
#include "kv16/gdi.h"
#include "kv16/guards.h"
#include "kv16/screen.h"
#include "kv16/user.h"

namespace {

constexpr int16_t SHEET_W = 1000, SHEET_H = 690;
constexpr COLORREF SHEET_COLOR = RGB(236, 236, 228), INK = RGB(0, 0, 0);
constexpr HostColor SHADOW = 0x80000010, LIGHT = RGB(255, 255, 255), FACE = 0x8000000F, BORDER = RGB(0, 0, 0);

// Holds 0 until RunGallery creates it, and must outlive the owner window, whose procedure hands it
// out.
HBRUSH sheetBrush = 0;

// The frames' owner: answers WM_CTLCOLOR with the sheet colour so that
// rounded corners and shadow notches look like the paper around them.
LRESULT GalleryOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The brush itself is the message's result, as WM_CTLCOLOR expects.
    if (msg == WM_CTLCOLOR) return sheetBrush;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreateOwnerWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = GalleryOwnerProc;
    wc.lpszClassName = "KvfdGalleryOwner";
    RegisterClass(&wc);
    // Without WS_VISIBLE the window is not shown on the screen that gets saved; it only serves as
    // owner for the frames.
    return CreateWindow("KvfdGalleryOwner", "gallery", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

// Font, colour and background mode come from the device context, so the caller must have set them.
void Label(HDC dc, int x, int y, const char* text) {
    TextOut(dc, int16_t(x), int16_t(y), text, int16_t(std::strlen(text)));
}

// Coordinates are narrowed to 16 bits, which the sheet's 1000 x 690 fits easily.
RECT MakeRect(int l, int t, int r, int b) { return RECT{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

const char* const KIND_NAMES[5] = {"0 bevel", "1 bevel", "2 chiseled", "3 shadow R", "4 shadow L"};
const char* const LOOK_NAMES[4] = {"0 raised", "1 pressed", "2 deep", "3 lowered"};

// The lowered, bordered panel that holds each demonstration.
constexpr FrameParams kPanel{.bevel = 2, .border = 1, .borderStyle = BORDER_SINGLE, .look = BEVEL_LOWERED, .fill = 1,
                             .shadowColor = SHADOW, .lightColor = LIGHT, .fillColor = FACE, .borderColor = BORDER};

// One block: every frame kind (columns) with every bevel look (rows).
void DrawFrameBlock(HWND owner, HDC dc, int x, int y, int16_t borderStyle) {
    char title[48];
    // Even the longest int16_t, -32768, makes 33 characters, well inside the buffer.
    std::snprintf(title, sizeof title, "Border style %d, bevel size 3", borderStyle);
    Label(dc, x, y, title);
    for (int kind = 0; kind < 5; ++kind) Label(dc, x + 74 + kind * 82, y + 20, KIND_NAMES[kind]);
    for (int look = 0; look < 4; ++look) {
        // Rows are 52 apart and 44 high. The last one starts at y + 196 and ends at y + 240, so a
        // block placed at 10 ends at 250, clear of the next at 270.
        const int rowY = y + 40 + look * 52;
        Label(dc, x, rowY + 14, LOOK_NAMES[look]);
        for (int kind = 0; kind < 5; ++kind) {
            // Columns are 82 apart and 72 wide, leaving gaps of 10; the fifth ends at x + 472.
            RECT r = MakeRect(x + 72 + kind * 82, rowY, x + 72 + kind * 82 + 72, rowY + 44);
            // Border style 0 also gets border width 0, while styles 1 and 2 get a width of 1.
            PaintFrame3D(owner, dc,
                         FrameParams{.bevel = 3, .border = int16_t(borderStyle ? 1 : 0), .borderStyle = borderStyle,
                                     .kind = int16_t(kind), .look = int16_t(look), .fill = 1, .shadowColor = SHADOW,
                                     .lightColor = LIGHT, .fillColor = FACE, .borderColor = BORDER},
                         &r);
            // The text follows the frame, whose fill would otherwise cover it, and uses r as
            // PaintFrame3D left it.
            DrawText3D(dc, "Aa", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, 0, INK, LIGHT, SHADOW);
        }
    }
}

void DrawTextStyles(HWND owner, HDC dc, int x, int y) {
    Label(dc, x, y, "3-D text styles");
    RECT panel = MakeRect(x, y + 20, x + 470, y + 240);
    PaintFrame3D(owner, dc, kPanel, &panel);
    // A negative height asks GDI for a character height of 26 rather than a cell height.
    HFONT big = CreateFont(-26, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    {
        // This inner scope ends the saver before DeleteObject below, since a font must not be
        // deleted while it is selected.
        kv16::DcStateSaver saver(dc);
        saver.Select(big);
        const char* const names[5] = {"0 None", "1 Raised", "2 Raised, shaded", "3 Lowered", "4 Lowered, shaded"};
        for (int style = 0; style < 5; ++style) {
            // Lines are 40 high and 42 apart, measured from the panel as PaintFrame3D left it;
            // style 4 runs from 174 to 214 below its top.
            RECT line =
                MakeRect(panel.left + 12, panel.top + 6 + style * 42, panel.right - 8, panel.top + 46 + style * 42);
            DrawText3D(dc, names[style], -1, &line, DT_SINGLELINE | DT_NOPREFIX, int16_t(style), RGB(90, 90, 90),
                       LIGHT, RGB(40, 40, 40));
        }
    }
    DeleteObject(big);
}

// Used both to paint the card's corner and as the transparent colour. No other part of the card
// has it, so only the corner can drop out.
constexpr COLORREF KEY_COLOR = RGB(255, 0, 255);

// A 24 x 16 test card: colour bands, a diagonal, and a key-coloured corner.
HBITMAP MakeSampleBitmap() {
    HBITMAP bitmap = CreateBitmap(24, 16, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(0);
    {
        kv16::DcStateSaver saver(mem);
        saver.Select(bitmap);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                COLORREF c = x < 8 ? RGB(200, 40, 40) : x < 16 ? RGB(40, 160, 40) : RGB(40, 60, 200);
                // Two diagonals, one from column 0 and one from column 8, go over the bands.
                if (x == y || x == y + 8) c = RGB(250, 220, 0);
                // Tested last so that the corner wins: pixel (3, 3) lies on the diagonal but ends
                // up key-coloured.
                if (x < 6 && y < 6) c = KEY_COLOR;
                SetPixel(mem, int16_t(x), int16_t(y), c);
            }
        }
    }
    DeleteDC(mem);
    return bitmap;
}

void DrawPictureModes(HWND owner, HDC dc, int x, int y) {
    Label(dc, x, y, "Picture modes (24 x 16 bitmap; key colour magenta)");
    HBITMAP bitmap = MakeSampleBitmap();
    HBRUSH fill = CreateSolidBrush(RGB(255, 255, 210));
    struct Shown {
        const char* name;
        int16_t mode;
        int16_t transparent;
    } shown[] = {{"0 stretch", PICTURE_STRETCH, 0}, {"1 top-left", PICTURE_TOP_LEFT, 0},
                 {"2 tile", PICTURE_TILE, 0},       {"0 stretch, transparent", PICTURE_STRETCH, 1},
                 {"1 top-left, transparent", PICTURE_TOP_LEFT, 1}, {"2 tile, transparent", PICTURE_TILE, 1}};
    // The transparent colour and the transparency flag are set without a device context, so they
    // outlast this function unless reset at its end.
    SetTransparentColor(KEY_COLOR);
    for (int i = 0; i < 6; ++i) {
        const int cellX = x + i * 164;
        Label(dc, cellX, y + 20, shown[i].name);
        // Cells are 150 wide and 164 apart, so the sixth ends at x + 970, which is 980 on the
        // sheet.
        RECT frame = MakeRect(cellX, y + 40, cellX + 150, y + 120);
        PaintFrame3D(owner, dc, kPanel, &frame);
        SetBitmapTransparency(shown[i].transparent);
        // The picture rectangle's right and bottom are inclusive for the painter.
        const RECT inside = MakeRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1);
        // Made anew for each cell, so that colours changed for one picture do not carry over to
        // the next label.
        kv16::DcStateSaver saver(dc);
        saver.KeepColors();
        DrawBitmapInRect(0, dc, bitmap, 0, 0, shown[i].mode, fill, inside);
    }
    SetBitmapTransparency(0);
    SetTransparentColor(0);
    DeleteObject(fill);
    DeleteObject(bitmap);
}

void DrawSheet(HWND owner, HDC dc) {
    const RECT all = MakeRect(0, 0, SHEET_W, SHEET_H);
    // The paper goes down first, as it covers the whole sheet.
    FillRect(dc, &all, sheetBrush);
    // Label text leaves the paper behind it visible instead of painting a background box.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, INK);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    {
        kv16::DcStateSaver saver(dc);
        saver.Select(font);
        DrawFrameBlock(owner, dc, 10, 10, 0);
        DrawFrameBlock(owner, dc, 510, 10, 1);
        DrawFrameBlock(owner, dc, 10, 270, 2);
        DrawTextStyles(owner, dc, 510, 270);
        DrawPictureModes(owner, dc, 10, 540);
    }
    DeleteObject(font);
}

int RunGallery(const CommandLine& line) {
    std::string out;
    for (size_t i = 0; i < line.args.size(); ++i) {
        // A missing value has to be caught before the branch below steps to the next word. A
        // second --out after a path was taken ends up as an unexpected argument.
        if (line.args[i] == "--out" && i + 1 >= line.args.size())
            return UsageError(UsageOf(kGalleryCommand), "--out needs a path");
        else if (line.args[i] == "--out" && out.empty())
            out = line.args[++i];
        else
            return UsageError(UsageOf(kGalleryCommand), "unexpected argument '" + line.args[i] + "'");
    }
    // Also catches an --out whose value was an empty word.
    if (out.empty()) return UsageError(UsageOf(kGalleryCommand), "gallery needs --out FILE.png");
    // The PNG is taken from the screen, so a desktop smaller than the sheet is set up at 1024 x
    // 768, which holds all of it.
    if (GetSystemMetrics(SM_CXSCREEN) < SHEET_W || GetSystemMetrics(SM_CYSCREEN) < SHEET_H)
        InitDesktop(1024, 768);

    sheetBrush = CreateSolidBrush(SHEET_COLOR);
    HWND owner = CreateOwnerWindow();
    HDC screen = GetDC(0);
    HDC sheet = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, SHEET_W, SHEET_H);
    {
        kv16::DcStateSaver saver(sheet);
        saver.Select(bitmap);
        DrawSheet(owner, sheet);
        // The copy must happen inside this scope, while the bitmap is still selected into the
        // memory context.
        BitBlt(screen, 0, 0, SHEET_W, SHEET_H, sheet, 0, 0, SRCCOPY);
    }
    DeleteObject(bitmap);
    DeleteDC(sheet);
    ReleaseDC(0, screen);
    DestroyWindow(owner);
    DeleteObject(sheetBrush);

    std::string error;
    // The drawing objects may be gone by now because the pixels are on the screen. A failed write
    // returns Fail's default status, 2.
    if (!WriteScreenPng(out, MakeRect(0, 0, SHEET_W, SHEET_H), &error))
        return Fail("cannot write " + out + ": " + error);
    return 0;
}

constexpr std::string_view kHelp =
    "Draws a labelled sheet of everything the drawing kit draws (3-D text styles, frames,\n"
    "pictures) into a PNG, so that a person can look at it.\n"
    "\n"
    "  --out FILE.png   where the sheet goes\n";

}  // namespace

const Subcommand kGalleryCommand{"gallery", "--out FILE.png", kHelp, RunGallery};
