// Drawing of the button kinds from a snapshot of their state.
#pragma once
#include <string>

#include "kv16/types.h"

namespace kv16::commdlg {

struct ButtonLook {
    std::string label;
    bool isDefault = false, pressed = false, focused = false, enabled = true, checked = false;
};
constexpr int16_t kCheckBoxSize = 13;

void PaintPushButton(HDC hdc, const RECT& rc, const ButtonLook& look);
void PaintCheckBox(HDC hdc, const RECT& rc, const ButtonLook& look);

}  // namespace kv16::commdlg
