#include "display/line_format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "drawkit/text3d.h"
#include "kv16/gdi.h"

namespace {

constexpr UINT kPlainFormat = DT_SINGLELINE | DT_NOPREFIX;
constexpr int16_t kDefaultTabChars = 8;  // the platform's own tab width

// DT_TABSTOP keeps the tab width in the byte where DT_NOPREFIX lives, so a
// run with expanded tabs is drawn with prefix processing on; doubling each
// ampersand makes it show as itself.
std::string DoubledAmpersands(const char* bytes, int16_t length) {
    std::string out;
    out.reserve(size_t(length) + 8);
    for (int16_t i = 0; i < length; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == '&') out.push_back('&');
    }
    return out;
}

}  // namespace

LineFormat LineFormatOf(const ControlRecord& record, const LineMetrics& metrics) {
    if (record.ExpandTabs == 0) return {kPlainFormat, 0, 0};
    const UINT tabChars = UINT(record.ExpandTabs) & 0xFF;
    const int16_t stopChars = tabChars != 0 ? int16_t(tabChars) : kDefaultTabChars;
    const UINT format = DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (tabChars << 8);
    return {format, stopChars, int16_t(stopChars * metrics.columnWidth)};
}

// DT_CALCRECT cannot travel with DT_TABSTOP, so the measuring call passes
// the tab width apart.
int16_t MeasureRun(HDC dc, const char* bytes, int16_t length, const RECT& rect, const LineFormat& format) {
    if (length <= 0) return rect.left;
    RECT box = rect;
    if (format.tabChars == 0) {
        DrawText(dc, bytes, length, &box, kPlainFormat | DT_CALCRECT);
        return box.right;
    }
    DRAWTEXTPARAMS params{sizeof(DRAWTEXTPARAMS), format.tabChars, 0, 0, 0};
    DrawTextEx(dc, bytes, length, &box, kPlainFormat | DT_EXPANDTABS | DT_CALCRECT, &params);
    return box.right;
}

// Text between tabs is measured in pieces; a tab moves to the next stop
// counted from the run's left edge, as DrawText lays it out.
int64_t MeasureLongRun(HDC dc, const char* bytes, LONG length, const LineFormat& format, LONG piece) {
    const bool tabs = format.tabChars > 0 && format.tabPixels > 0;
    const RECT origin{0, 0, 32000, 0};
    int64_t x = 0;
    for (LONG pos = 0; pos < length;) {
        if (tabs && bytes[pos] == '\t') {
            x = (x / format.tabPixels + 1) * format.tabPixels;
            ++pos;
            continue;
        }
        LONG end = pos + std::min(std::max<LONG>(piece, 1), length - pos);
        if (tabs) {
            const void* tab = std::memchr(bytes + pos, '\t', size_t(end - pos));
            if (tab) end = LONG(static_cast<const char*>(tab) - bytes);
        }
        x += MeasureRun(dc, bytes + pos, int16_t(end - pos), origin, format);
        pos = end;
    }
    return x;
}

void DrawRun(HDC dc, const char* bytes, int16_t length, const RECT& rect, const LineFormat& format,
             const ControlRecord& record, HostColor mainColor) {
    if (length <= 0) return;
    RECT box = rect;
    const int16_t style = int16_t(record.Text3DStyle);
    if (format.tabChars > 0 && std::memchr(bytes, '&', size_t(length))) {
        const std::string doubled = DoubledAmpersands(bytes, length);
        const int16_t drawn = int16_t(std::min<size_t>(doubled.size(), 32767));
        DrawText3D(dc, doubled.data(), drawn, &box, format.drawFormat, style, mainColor,
                   record.LightColor, record.ShadowColor);
        return;
    }
    DrawText3D(dc, bytes, length, &box, format.drawFormat, style, mainColor, record.LightColor,
               record.ShadowColor);
}
