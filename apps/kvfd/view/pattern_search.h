// The viewer's pattern searches ('/', '?', n, N and Shift+F3): a regular
// expression or literal text, with Unicode letters folded or not, found by a
// SearchWorker while the window goes on painting. The program looks at it
// from its loop; a hit is shown as the control shows its own, selected and
// scrolled into view.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "document.h"
#include "kv16/types.h"
#include "pattern.h"
#include "search_worker.h"
#include "status_note.h"
#include "view_options.h"

// How often the loop looks at a running search, and when it starts to show progress.
constexpr unsigned kSearchPollMs = 15;
constexpr unsigned kSearchProgressAfterMs = 500;

class PatternSearch {
public:
    explicit PatternSearch(PatternOptions options) : options_(options) {}

    // A new pattern from the prompt, in that direction (n keeps it, N turns
    // it); `desktopText`: in UTF-8 (the command line's), not the platform's code page.
    StatusNote Begin(Document& doc, const std::string& text, SearchDirection direction, bool desktopText = false);
    // n, or N with `reverse`: the current pattern again.
    StatusNote Repeat(Document& doc, bool reverse);
    // Shift+F3: the Find dialog's text backwards, under its case rule; it
    // becomes the current pattern.
    StatusNote PreviousFindString(Document& doc);
    // The Find dialog's text, that way, under its case rule (F3 on a window:
    // the control's own search sees only the part it holds); none is looked
    // for before `notBefore`.
    StatusNote FindString(Document& doc, SearchDirection direction, int64_t notBefore = 0);
    // The Find dialog's Find Next found nothing in the window the control
    // holds: its text, under its case rule, in the rest of the file.
    StatusNote FindStringPastWindow(Document& doc);
    // The control searches for a hit the worker found.
    bool Showing() const { return showing_; }
    // The control's SearchComplete: a search of the control's own (F3, the
    // dialog) makes its text the current pattern, as literal text.
    void Completed(Document& doc);

    bool Running() const { return worker_.Running(); }
    // From the loop while Running(): the outcome once the worker is done,
    // progress after a while.
    StatusNote Poll(Document& doc);
    // Escape: whatever the worker answers is dropped.
    void Cancel() {
        worker_.Cancel();
        cancelled_ = true;
    }
    // Until the running search has its answer (Poll then takes it).
    void WaitUntilDone() const { worker_.WaitUntilDone(); }

    StatusNote ToggleLiteral();
    StatusNote ToggleCase();
    // "regular expression, match case" and the like.
    std::string ModeText() const;
    // What is highlighted; null before any search. Its generation changes
    // whenever it does.
    const std::shared_ptr<const logscan::Pattern>& Current() const { return current_; }
    uint64_t Generation() const { return generation_; }
    // The current pattern read again for the code page shown (after a load),
    // so that its highlighting and n follow the text.
    void Recode();

private:
    // `notBefore`: no match is looked for before this offset of the file.
    StatusNote Launch(Document& doc, const logscan::PatternSpec& typed, SearchDirection direction,
                      int64_t notBefore = 0);
    void MakeCurrent(std::shared_ptr<const logscan::Pattern> pattern);
    void ShowHit(Document& doc, const SearchFound& found);

    PatternOptions options_;  // for the prompt's patterns
    std::shared_ptr<const logscan::Pattern> current_;
    uint64_t generation_ = 0;
    SearchDirection direction_ = SearchDirection::Forward;
    SearchWorker worker_;
    DWORD startTick_ = 0;
    bool showing_ = false;    // the control searches for a hit the worker found
    bool cancelled_ = false;  // the running search was cancelled
};
