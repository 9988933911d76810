#include "search.h"

#include "backward_search.h"

#include <algorithm>

using kvhost::Value;

Match ForwardMatcher::Find(Document& doc, const std::string& text) const {
    // Past the start of a hit, so that the next one is found.
    if (doc.Number("SelLength") != 0 && !doc.Set("SelStart", doc.Number("SelStart") + 1, "Find next"))
        return {ScanResult::NotFound(), true};
    if (doc.Windowed()) return FindAcrossWindows(doc, text);
    doc.Set("FindString", text, "Find next");
    const bool found = doc.Number("SelLength") != 0;
    return {found ? ScanResult::FoundAt(doc.Number("SelStart")) : ScanResult::NotFound(), true};
}

// A search that reaches the end of the control's window moves it on (a hit
// may straddle the old end) and goes on there; the outcome is told once.
Match ForwardMatcher::FindAcrossWindows(Document& doc, const std::string& text) const {
    {
        const Document::MovingView moving(doc);
        doc.Set("FindString", text, "Find next");
        while (doc.Number("SelLength") == 0) {
            const uint64_t end = doc.WindowStart() + uint64_t(doc.Number("TotalBytes"));
            const uint64_t from = end - std::min<uint64_t>(end, text.size() - 1);
            if (!doc.AdvanceWindow(from)) break;
            doc.Set("SelStart", int32_t(from - doc.WindowStart()), "Find next");
            doc.Set("FindString", text, "Find next");
        }
    }
    if (doc.Number("SelLength") == 0) return {ScanResult::NotFound(), false};
    NoteSearchEnd(doc);
    return {ScanResult::FoundAt(doc.Number("SelStart")), true};
}

Match BackwardMatcher::Find(Document& doc, const std::string& text) const {
    const bool caseSensitive = doc.Number("FindCase") != 0;
    const int64_t before = int64_t(doc.WindowStart()) + doc.Number("SelStart");
    const ScanResult found = doc.Scan([&](const ReadAt& read, int64_t size) {
        return FindLastBefore(read, size, text, caseSensitive, before);
    });
    if (!found.Found()) return {found, false};
    // The window moves to the hit's line when it lies before it.
    if (doc.ShowOffset(uint64_t(found.offset))) doc.Set("FindString", text, "Find previous");
    return {found, true};
}

Search::Outcome Search::Next(Document& doc, const std::string& text) const { return Run(ForwardMatcher(), doc, text); }

Search::Outcome Search::Previous(Document& doc) const { return Run(BackwardMatcher(), doc, doc.Text("FindString")); }

Search::Outcome Search::Run(const Matcher& matcher, Document& doc, const std::string& text) const {
    if (text.empty()) return {StatusNote::Keep(), kFind};
    if (!doc.Loaded()) return {};
    const Match match = matcher.Find(doc, text);
    if (match.toldByControl) return {};
    if (match.result.Failed()) return {StatusNote::Warn("cannot read '" + doc.Path() + "' to search backwards")};
    return {NotFound(text)};
}

StatusNote Search::Completed(Document& doc) const {
    if (doc.Repositioning()) return StatusNote::Keep();  // a search across windows tells its own end
    return NoteSearchEnd(doc);
}

StatusNote NoteSearchEnd(Document& doc) {
    doc.NoteHit({});
    if (doc.Number("SelLength") == 0) return NotFound(doc.Text("FindString"));
    const int32_t start = doc.Number("SelStart");
    doc.NoteHit({start, doc.LineHolding(start)});
    return StatusNote::Say("");
}

StatusNote NotFound(const std::string& text) { return StatusNote::Beep("\"" + text + "\" not found"); }
