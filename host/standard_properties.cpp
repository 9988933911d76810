// The host's standard properties: kept by the host, with their effect on
// the control window through the platform.
#include "kv16/gdi.h"
#include "kv16/user.h"
#include "properties.h"
#include "standard_names.h"

namespace kvhost::detail {
namespace {

// A point is 1/72 inch and the screen has 96 pixels to the inch, so 9 points make 12 pixels.
constexpr int kPointsToPixelsNum = 96, kPointsToPixelsDen = 72;

bool IsGeometry(int code) { return code == SP_Left || code == SP_Top || code == SP_Width || code == SP_Height; }
// Relies on the font codes running without a gap from 13 to 18; another property given a code in
// that range would rebuild the font on each change.
bool IsFont(int code) { return code >= SP_FontName && code <= SP_FontSize; }

// MoveWindow sets position and size together, so all four values are read back from the map. The
// changed one must be stored before this is called.
void MoveToStoredRect(const ControlState& c) {
    MoveWindow(c.window, int16_t(StandardInt(c, SP_Left)), int16_t(StandardInt(c, SP_Top)),
               int16_t(StandardInt(c, SP_Width)), int16_t(StandardInt(c, SP_Height)), TRUE16);
}

// The platform effect of a standard value that has just changed.
PropError Apply(ControlState& c, int code, const Value& value) {
    // BackColor and Caption finish in their own cases. Other codes leave the switch and are stored
    // before any window call, because the move and font helpers read the stored values rather than
    // the one passed in.
    switch (code) {
        case SP_BackColor: {
            // The control decides: it may forward the value elsewhere, or
            // leave it to the host's default handling, which stores it.
            const LONG r = SendControl(c.handle, VBM_SETPROPERTY, WPARAM(2), value.number);
            return r ? ErrorFor(r) : PropError{};
        }
        case SP_Caption:
            // The platform counts a window's text, with its closing zero, in a
            // signed 16-bit size.
            if (value.text.size() >= size_t(INT16_MAX)) return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
            c.standard[code] = value;
            if (c.window) SetWindowText(c.window, value.text.c_str());
            return {};
        default: break;
    }
    c.standard[code] = value;
    // Without a window the value is only kept.
    if (!c.window) return {};
    if (IsGeometry(code)) MoveToStoredRect(c);
    if (IsFont(code)) {
        ApplyFont(c);
        // The control only keeps the new font; the host shows it.
        InvalidateRect(c.window, nullptr, TRUE16);
    }
    if (code == SP_Enabled) EnableWindow(c.window, value.number ? TRUE16 : FALSE16);
    if (code == SP_Visible) ShowWindow(c.window, value.number ? SW_SHOW : SW_HIDE);
    return {};
}

}  // namespace

int StandardInt(const ControlState& c, int code) {
    // A code with no stored value reads as 0, which a caller cannot tell from a stored 0.
    auto it = c.standard.find(code);
    return it == c.standard.end() ? 0 : it->second.number;
}

std::string StandardText(const ControlState& c, int code) {
    auto it = c.standard.find(code);
    return it == c.standard.end() ? std::string() : it->second.text;
}

// Replaces the whole map and makes no window calls. True values start as -1, the form SetStandard
// also stores. hWnd and Parent get no entry, because GetStandard works them out from the control
// and its form.
void InitStandardValues(ControlState& c, const std::string& name, int x, int y, int w, int h, int tabIndex) {
    c.standard = {
        {SP_Name, Value(name)},          {SP_Index, Value(0)},
        {SP_BackColor, Value(int32_t(0x80000005))}, {SP_ForeColor, Value(int32_t(0x80000008))},
        {SP_Left, Value(x)},             {SP_Top, Value(y)},
        {SP_Width, Value(w)},            {SP_Height, Value(h)},
        {SP_Enabled, Value(-1)},         {SP_Visible, Value(-1)},
        {SP_MousePointer, Value(0)},     {SP_Caption, Value(name)},
        {SP_FontName, Value("MS Sans Serif")}, {SP_FontBold, Value(-1)},
        {SP_FontItalic, Value(0)},       {SP_FontStrikethru, Value(0)},
        {SP_FontUnderline, Value(0)},    {SP_FontSize, Value(8)},
        {SP_TabIndex, Value(tabIndex)},  {SP_DragMode, Value(0)},
        {SP_DragIcon, Value(0)},         {SP_Tag, Value("")},
    };
}

PropError SetStandard(ControlState& c, const PropertyInfo& p, const Value& given) {
    const StandardPropertyInfo* s = StandardPropertyByCode(p.standardCode);
    if (!s) return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    // Tested before the type, so assigning text to hWnd reports a read-only property and not a
    // type mismatch.
    if (s->readOnly) return ErrorFor(ERR_PROPERTY_READ_ONLY);
    if ((s->type == PropType::String) != given.IsString()) return ErrorFor(ERR_TYPE_MISMATCH);
    Value value = given;
    // Positions and sizes are passed on as 16-bit numbers, so a Left of 40000 is refused here
    // instead of wrapping to -25536.
    if (s->type == PropType::Int16 && !FitsInt16(value.number)) return ErrorFor(ERR_OVERFLOW);
    if (s->type == PropType::Bool) value.number = value.number ? -1 : 0;
    // The upper limit also keeps the pixel height within 16 bits: 2048 points become 2730 pixels.
    if (p.standardCode == SP_FontSize && (value.number <= 0 || value.number > 2048))
        return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    // Zero is allowed for a size, and Left and Top may be negative.
    if ((p.standardCode == SP_Width || p.standardCode == SP_Height) && value.number < 0)
        return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    return Apply(c, p.standardCode, value);
}

PropError GetStandard(ControlState& c, const PropertyInfo& p, Value* out) {
    // The window handles and the caption of a live window come from their current source; other
    // codes are answered from the stored map, and one without an entry is an error.
    switch (p.standardCode) {
        case SP_hWnd: *out = Value(int32_t(c.window)); return {};
        case SP_Parent: *out = Value(int32_t(c.form ? c.form->Window() : 0)); return {};
        case SP_Caption:
            if (c.window) {
                // One character more than the length leaves room for the closing zero that
                // GetWindowText writes; the resize below cuts it off, so a 5-letter caption uses a
                // buffer of 6 and returns 5.
                std::string text(size_t(GetWindowTextLength(c.window)) + 1, '\0');
                GetWindowText(c.window, text.data(), int16_t(text.size()));
                text.resize(text.size() - 1);
                *out = Value(text);
                return {};
            }
            break;
        default: break;
    }
    auto it = c.standard.find(p.standardCode);
    if (it == c.standard.end()) return ErrorFor(ERR_INVALID_PROPERTY_VALUE);
    *out = it->second;
    return {};
}

void ApplyFont(ControlState& c) {
    if (!c.window) return;
    const int points = StandardInt(c, SP_FontSize);
    // A negative height asks for a character height without internal leading, which is how point
    // sizes are given. The default 8 points give -10, as the division drops the fraction.
    const HFONT font = CreateFont(int16_t(-points * kPointsToPixelsNum / kPointsToPixelsDen), 0, 0, 0,
                                  StandardInt(c, SP_FontBold) ? FW_BOLD : FW_NORMAL,
                                  BYTE(StandardInt(c, SP_FontItalic) != 0),
                                  BYTE(StandardInt(c, SP_FontUnderline) != 0),
                                  BYTE(StandardInt(c, SP_FontStrikethru) != 0), 0, 0, 0, 0, 0,
                                  StandardText(c, SP_FontName).c_str());
    SendMessage(c.window, WM_SETFONT, font, TRUE16);
    // The old font goes only once the control holds the new one, and only
    // once no DC has it selected.
    if (c.font) c.retiredFonts.push_back(c.font);
    c.font = font;
    // A font leaves the list only when DeleteObject succeeds; one that is still selected somewhere
    // stays and is tried again at the next font change.
    std::erase_if(c.retiredFonts, [](HFONT f) { return DeleteObject(f) != 0; });
}

void DeleteFonts(ControlState& c) {
    for (HFONT f : c.retiredFonts) DeleteObject(f);
    c.retiredFonts.clear();
    if (c.font) DeleteObject(c.font);
    // With the list emptied and the handle zeroed, a second call does nothing.
    c.font = 0;
}

}  // namespace kvhost::detail
