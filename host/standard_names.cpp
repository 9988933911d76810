/*
 * Maps the numeric codes of standard properties and events to their descriptions. Properties are
 * found by comparing the code field, because the codes have a gap between 22 and 25, while events
 * form a dense list indexed by code. Both lookups return pointers to constant static data, which
 * callers must not free.
 */
#include "standard_names.h"

#include <array>

namespace kvhost::detail {
namespace {

// SetStandard takes its type and read-only checks from these rows. The two flags are independent:
// Name and DragIcon are not saved yet can be set, while Index, hWnd and Parent are neither saved
// nor settable.
constexpr std::array kProperties = {
    StandardPropertyInfo{SP_Name, "Name", PropType::String, false, false},
    StandardPropertyInfo{SP_Index, "Index", PropType::Int16, false, true},
    StandardPropertyInfo{SP_hWnd, "hWnd", PropType::Int16, false, true},
    StandardPropertyInfo{SP_BackColor, "BackColor", PropType::Color, true, false},
    StandardPropertyInfo{SP_ForeColor, "ForeColor", PropType::Color, true, false},
    StandardPropertyInfo{SP_Left, "Left", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Top, "Top", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Width, "Width", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Height, "Height", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Enabled, "Enabled", PropType::Bool, true, false},
    StandardPropertyInfo{SP_Visible, "Visible", PropType::Bool, true, false},
    StandardPropertyInfo{SP_MousePointer, "MousePointer", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Caption, "Caption", PropType::String, true, false},
    StandardPropertyInfo{SP_FontName, "FontName", PropType::String, true, false},
    StandardPropertyInfo{SP_FontBold, "FontBold", PropType::Bool, true, false},
    StandardPropertyInfo{SP_FontItalic, "FontItalic", PropType::Bool, true, false},
    StandardPropertyInfo{SP_FontStrikethru, "FontStrikethru", PropType::Bool, true, false},
    StandardPropertyInfo{SP_FontUnderline, "FontUnderline", PropType::Bool, true, false},
    StandardPropertyInfo{SP_FontSize, "FontSize", PropType::Int16, true, false},
    StandardPropertyInfo{SP_TabIndex, "TabIndex", PropType::Int16, true, false},
    StandardPropertyInfo{SP_Parent, "Parent", PropType::Int16, false, true},
    StandardPropertyInfo{SP_DragMode, "DragMode", PropType::Int16, true, false},
    StandardPropertyInfo{SP_DragIcon, "DragIcon", PropType::Int16, false, false},
    StandardPropertyInfo{SP_Tag, "Tag", PropType::String, true, false},
};

// The position is the code, from 0 for Click to 11 for MouseUp, in step with the SE_ values; a
// name inserted in the middle would shift those after it.
constexpr std::array kEvents = {"Click",    "DblClick", "DragDrop",  "DragOver",  "GotFocus",  "KeyDown",
                                "KeyPress", "KeyUp",    "LostFocus", "MouseDown", "MouseMove", "MouseUp"};

}  // namespace

// Codes 23 and 24 have no row and so give null.
const StandardPropertyInfo* StandardPropertyByCode(int code) {
    for (const auto& p : kProperties)
        if (p.code == code) return &p;
    return nullptr;
}

const char* StandardEventName(int code) {
    // Both ends are checked, so -1 and 12 give the empty string.
    return code >= 0 && code < int(kEvents.size()) ? kEvents[size_t(code)] : "";
}

}  // namespace kvhost::detail
