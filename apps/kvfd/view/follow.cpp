/*
 * Holds the view at the end of the document and lets go when the top line moves up. The steps are
 * tied together by pinnedTop_: a pin or a successful reload stores the top line, and TopChanged
 * measures later moves against it.
 */
#include "follow.h"

#include <filesystem>

#include "status_line.h"

namespace {

// Follow mode spends at most about a quarter of the time loading.
constexpr int kFollowLoadSpacing = 3;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

StatusNote Follow::Toggle(Document& doc) { return following_ ? Stop("F") : Start(doc); }

StatusNote Follow::Start(Document& doc) {
    following_ = true;
    // The mode is already on here, though there is no file to show the end of.
    if (doc.Path().empty()) return StatusNote::Keep();
    const std::string note = "the view stays at the end while the file grows (scroll up or F to stop)";
    const FileChange change = doc.Change();
    // A change not loaded yet is loaded now, without the wait that Look puts on growth.
    if (change != FileChange::None && change != FileChange::Gone) {
        if (doc.Reload(Document::KeepView::End) != Document::Reloaded::Failed) PinnedBy(doc);
    } else {
        PinToEnd(doc);
    }
    return StatusNote::Say(note);
}

StatusNote Follow::Stop(const std::string& why) {
    following_ = false;
    return StatusNote::Say("Follow mode off (" + why + ")");
}

void Follow::PinToEnd(Document& doc) { pinnedTop_ = doc.ShowLastPage(); }

StatusNote Follow::Look(Document& doc, bool dragging) {
    const FileChange change = doc.Change();
    // Only growth waits for the rest after a load; a file replaced, shrunk or rewritten is loaded
    // at the first look without a drag.
    const bool reload = following_ && !dragging && change != FileChange::None && change != FileChange::Gone &&
                        (change != FileChange::Grown || doc.RestedAfterLoad(kFollowLoadSpacing));
    if (!reload) return StatusNote::Keep();
    if (doc.Reload(Document::KeepView::End) != Document::Reloaded::Failed) PinnedBy(doc);
    return StatusNote::Say(change == FileChange::Grown
                               ? ""
                               : BaseName(doc.Path()) + " was " + WhatHappened(change) + ": reloaded from its start");
}

// Keys, the wheel, the scroll bar, a drag or a search.
StatusNote Follow::TopChanged(Document& doc) {
    if (!following_ || doc.Repositioning()) return StatusNote::Keep();
    const int32_t top = doc.Number("TopLineNumber");
    // The pin moves down with the view: pinned at 500, a move to 510 makes 510 the pin, and going
    // back to 505 then ends the mode.
    if (top < pinnedTop_) return Stop("scrolled up");
    pinnedTop_ = top;
    return StatusNote::Keep();
}
