#include "find_dialog.h"

#include <algorithm>

#include "kv16/commdlg.h"
#include "kv16/user.h"
#include "view_prompt.h"

void FindDialog::Show(Document& doc, const std::function<void()>& placeSoon) {
    std::string text = doc.Text("FindString");
    if (text.size() > kMaxSearchText) text.clear();
    open_ = true;
    placeTries_ = 0;
    placeSoon();
    doc.Set("SearchDialog", kvhost::Value(text), "Find");
    open_ = false;
    // The dialog took the focus from the control; the keys belong to it again.
    if (doc.Control().Alive() && doc.Window()) SetFocus(doc.Window());
}

// The search shows its hit in the middle rows, so the dialog goes to the
// top right corner of the control.
void FindDialog::Place(Document& doc, const std::function<void()>& placeSoon) {
    constexpr int kMaxTries = 8;
    constexpr int16_t kMargin = 8, kScrollBarWidth = 17;
    const HWND dialog = FindDialogWindow();
    if (!dialog) {
        if (open_ && ++placeTries_ < kMaxTries) placeSoon();
        return;
    }
    RECT box, view;
    GetWindowRect(dialog, &box);
    GetWindowRect(doc.Window(), &view);
    const int16_t x = int16_t(std::max<int>(view.left, view.right - kScrollBarWidth - kMargin - (box.right - box.left)));
    SetWindowPos(dialog, 0, x, int16_t(view.top + kMargin), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FindDialog::Close() const {
    if (const HWND dialog = FindDialogWindow())
        PostMessage(dialog, WM_COMMAND, IDCANCEL, LPARAM(MAKELONG(FindDialogItem(IDC_FIND_CANCEL), BN_CLICKED)));
}
