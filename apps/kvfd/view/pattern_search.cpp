#include "pattern_search.h"

#include <algorithm>
#include <cstring>

#include "kv16/user.h"
#include "search.h"
#include "shown_code.h"

namespace {

// The control's search takes the hit's text as its FindString (a 16-bit
// length); a longer hit, or one holding a NUL, is selected directly.
constexpr size_t kLongestFindString = 60000;

std::string Percent(int64_t done, int64_t total) {
    return std::to_string(total > 0 ? done * 100 / total : 0) + "%";
}

}  // namespace

StatusNote PatternSearch::Begin(Document& doc, const std::string& text, SearchDirection direction, bool desktopText) {
    direction_ = direction;
    logscan::PatternSpec spec = TypedSpec(text, options_.literal, options_.ignoreCase);
    if (desktopText) spec.latin1 = false;
    return Launch(doc, spec, direction);
}

StatusNote PatternSearch::Repeat(Document& doc, bool reverse) {
    if (!current_) return StatusNote::Beep("no pattern yet: / or ? asks for one");
    const SearchDirection forward = SearchDirection::Forward, backward = SearchDirection::Backward;
    const SearchDirection direction = reverse == (direction_ == forward) ? backward : forward;
    return Launch(doc, current_->Spec(), direction);
}

StatusNote PatternSearch::PreviousFindString(Document& doc) { return FindString(doc, SearchDirection::Backward); }

StatusNote PatternSearch::FindString(Document& doc, SearchDirection direction, int64_t notBefore) {
    const std::string text = doc.Text("FindString");
    if (text.empty()) return StatusNote::Keep();
    return Launch(doc, TypedSpec(text, true, doc.Number("FindCase") == 0), direction, notBefore);
}

StatusNote PatternSearch::FindStringPastWindow(Document& doc) {
    // The control has searched the window: only a hit that reaches past its
    // end is left there, and a letter folded may take up to 4 bytes in UTF-8.
    constexpr int64_t kMostBytesPerFoldedByte = 4;
    const int64_t windowEnd = int64_t(doc.WindowStart()) + doc.Number("TotalBytes");
    const int64_t textBytes = int64_t(doc.Text("FindString").size());
    return FindString(doc, SearchDirection::Forward, windowEnd - textBytes * kMostBytesPerFoldedByte);
}

void PatternSearch::Completed(Document& doc) {
    if (showing_) return;
    const std::string text = doc.Text("FindString");
    logscan::CompileError error;
    if (auto pattern = logscan::Pattern::Compile(TypedSpec(text, true, doc.Number("FindCase") == 0), error))
        MakeCurrent(std::move(pattern));
}

StatusNote PatternSearch::Launch(Document& doc, const logscan::PatternSpec& typed, SearchDirection direction,
                                 int64_t notBefore) {
    if (!doc.Loaded()) return StatusNote::Keep();
    // A pattern typed for a file in the other code page is matched as the text shown now.
    const std::optional<logscan::PatternSpec> spec = InShownCode(typed);
    if (!spec) return StatusNote::Beep("bad pattern: it holds characters that Windows-1252 does not have");
    logscan::CompileError error;
    std::shared_ptr<const logscan::Pattern> pattern = logscan::Pattern::Compile(*spec, error);
    if (!pattern) return StatusNote::Beep("bad pattern: " + error.message + " at " + std::to_string(error.offset));
    MakeCurrent(pattern);
    worker_.Cancel();
    if (worker_.Running()) worker_.Finish();
    // Forward past the start of the hit shown, so that the next one is found.
    // Offsets are the whole file's: a window the control holds is moved to the hit.
    const int32_t selStart = doc.Number("SelStart");
    const bool onHit = doc.Number("SelLength") != 0 || doc.LastHit().start == selStart;
    SearchRequest request{doc.Path(), pattern, direction, int64_t(doc.WindowStart()) + selStart,
                          int64_t(doc.FileSize())};
    if (direction == SearchDirection::Forward && onHit) ++request.offset;
    request.offset = std::max(request.offset, notBefore);
    int openError = 0;
    if (!worker_.Start(std::move(request), &openError))
        return StatusNote::Warn("cannot read '" + doc.Path() + "' to search: " + std::strerror(openError));
    startTick_ = GetTickCount();
    cancelled_ = false;
    return StatusNote::Keep();
}

void PatternSearch::Recode() {
    if (!current_) return;
    const std::optional<logscan::PatternSpec> spec = InShownCode(current_->Spec());
    if (!spec || *spec == current_->Spec()) return;
    logscan::CompileError error;
    if (auto pattern = logscan::Pattern::Compile(*spec, error)) MakeCurrent(std::move(pattern));
}

void PatternSearch::MakeCurrent(std::shared_ptr<const logscan::Pattern> pattern) {
    current_ = std::move(pattern);
    ++generation_;
}

StatusNote PatternSearch::Poll(Document& doc) {
    if (!worker_.Running()) return StatusNote::Keep();
    if (!worker_.Done()) {
        if (GetTickCount() - startTick_ < kSearchProgressAfterMs) return StatusNote::Keep();
        return StatusNote::Say("searching: " + Percent(worker_.BytesRead(), worker_.BytesToRead()) +
                               " (Escape cancels)");
    }
    const SearchFound found = worker_.Finish();
    const logscan::FileMatch& m = found.match;
    if (m.cancelled || cancelled_) return StatusNote::Say("search cancelled");
    if (m.readError)
        return StatusNote::Warn("cannot read '" + doc.Path() + "' to search: " + std::strerror(m.readError));
    if (!m.found) return NotFound(current_ ? current_->Spec().text : "");
    ShowHit(doc, found);
    return StatusNote::Say("");
}

void PatternSearch::ShowHit(Document& doc, const SearchFound& found) {
    if (!doc.ShowOffset(uint64_t(found.match.offset), "Search")) return;
    const int32_t offset = int32_t(uint64_t(found.match.offset) - doc.WindowStart());
    const int32_t length = int32_t(found.match.length);
    const bool asText = length > 0 && found.text.size() == size_t(length) && found.text.size() <= kLongestFindString &&
                        std::memchr(found.text.data(), '\0', found.text.size()) == nullptr;
    if (asText) {
        // From the hit itself the control's search finds exactly it, and
        // shows it as it shows every hit (SearchComplete notes its line).
        showing_ = true;
        doc.Set("FindString", found.text, "Search");
        showing_ = false;
        return;
    }
    if (length > 0) doc.Set("SelLength", length, "Search");
    doc.NoteHit({offset, doc.Number("TopLineNumber")});
}

StatusNote PatternSearch::ToggleLiteral() {
    options_.literal = !options_.literal;
    return StatusNote::Say("patterns: " + ModeText());
}

StatusNote PatternSearch::ToggleCase() {
    options_.ignoreCase = !options_.ignoreCase;
    // The current pattern follows, so that n and the highlighting do too.
    if (current_) {
        logscan::PatternSpec spec = current_->Spec();
        spec.ignoreCase = options_.ignoreCase;
        logscan::CompileError error;
        if (auto pattern = logscan::Pattern::Compile(spec, error)) MakeCurrent(std::move(pattern));
    }
    return StatusNote::Say("patterns: " + ModeText());
}

std::string PatternSearch::ModeText() const {
    return std::string(options_.literal ? "literal text" : "regular expression") +
           (options_.ignoreCase ? ", any case" : ", match case");
}
