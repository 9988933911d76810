// The host's standard properties and events, by their codes in the class lists.
#pragma once
#include "kvhost/host.h"

namespace kvhost::detail {

enum StandardProperty {
    SP_Name = 0, SP_Index = 1, SP_hWnd = 2, SP_BackColor = 3, SP_ForeColor = 4, SP_Left = 5, SP_Top = 6,
    SP_Width = 7, SP_Height = 8, SP_Enabled = 9, SP_Visible = 10, SP_MousePointer = 11, SP_Caption = 12,
    SP_FontName = 13, SP_FontBold = 14, SP_FontItalic = 15, SP_FontStrikethru = 16, SP_FontUnderline = 17,
    SP_FontSize = 18, SP_TabIndex = 19, SP_Parent = 20, SP_DragMode = 21, SP_DragIcon = 22, SP_Tag = 25,
};
enum StandardEvent {
    SE_Click = 0, SE_DblClick = 1, SE_DragDrop = 2, SE_DragOver = 3, SE_GotFocus = 4, SE_KeyDown = 5,
    SE_KeyPress = 6, SE_KeyUp = 7, SE_LostFocus = 8, SE_MouseDown = 9, SE_MouseMove = 10, SE_MouseUp = 11,
};

struct StandardPropertyInfo {
    int code;
    const char* name;
    PropType type;
    bool saved;     // written to the form file
    bool readOnly;  // the program cannot set it
};

// Null for a code the host has no property for (e.g. a placeholder slot).
const StandardPropertyInfo* StandardPropertyByCode(int code);
// "" for an unknown code.
const char* StandardEventName(int code);

}  // namespace kvhost::detail
