// The viewer's side of the control's Find dialog: opening it (its loop runs
// inside the SearchDialog set), placing it clear of the hit, closing it.
#pragma once
#include <functional>

#include "document.h"

class FindDialog {
public:
    bool Open() const { return open_; }
    // Returns when the dialog closes; `placeSoon` has its placing run from
    // the dialog's loop once the dialog is there.
    void Show(Document& doc, const std::function<void()>& placeSoon);
    // The top right corner of the control, left of its scroll bar; until the
    // dialog is there, `placeSoon` tries again (a few times).
    void Place(Document& doc, const std::function<void()>& placeSoon);
    // As its Cancel button does.
    void Close() const;

private:
    bool open_ = false;
    int placeTries_ = 0;  // places tried before the dialog was there
};
