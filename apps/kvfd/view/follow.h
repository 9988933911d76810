// Follow mode: the view kept at the end while the file grows, as `tail -f`.
// The document then gives the control the file's tail alone, so a reload
// reads a bounded amount; reloads are still spaced by the time the last one
// took. Any move of the view above where it was put ends it.
#pragma once
#include <cstdint>
#include <string>

#include "document.h"
#include "status_note.h"

// How often the viewer looks at its file (a stat and a 64-byte read).
constexpr unsigned kFilePollMs = 250;
// How often the file watch is asked whether it has news (a poll of its
// descriptor) where nothing wakes the viewer when it has some.
constexpr unsigned kWatchFileMs = 10;
// Where the watch wakes the viewer: news this close together comes as one,
// so a file written to all the time is reloaded at most this often.
constexpr unsigned kWatchSpacingMs = 36;

class Follow {
public:
    bool On() const { return following_; }

    StatusNote Toggle(Document& doc);
    StatusNote Start(Document& doc);
    // The view at the end, where a newly opened file is shown.
    void PinToEnd(Document& doc);
    // After a reload that left the view at the end.
    void PinnedBy(Document& doc) { pinnedTop_ = doc.Number("TopLineNumber"); }
    // After a look at the file (Document::CheckFile): a change reloads it
    // while following, unless the user holds a drag (the file stays until the
    // button is released).
    StatusNote Look(Document& doc, bool dragging);
    // The control's top line changed.
    StatusNote TopChanged(Document& doc);
    StatusNote Stop(const std::string& why);

private:

    bool following_ = false;
    int32_t pinnedTop_ = 0;  // the top line the view was put at the end with
};
