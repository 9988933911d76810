#include "search.h"

using kvhost::Value;

Match ForwardMatcher::Find(Document& doc, const std::string& text) const {
    // Past the start of a hit, so that the next one is found.
    if (doc.Number("SelLength") != 0 && !doc.Set("SelStart", doc.Number("SelStart") + 1, "Find next"))
        return {ScanResult::NotFound(), true};
    doc.Set("FindString", text, "Find next");
    const bool found = doc.Number("SelLength") != 0;
    return {found ? ScanResult::FoundAt(doc.Number("SelStart")) : ScanResult::NotFound(), true};
}

Search::Outcome Search::Next(Document& doc, const std::string& text) const { return Run(ForwardMatcher(), doc, text); }


Search::Outcome Search::Run(const Matcher& matcher, Document& doc, const std::string& text) const {
    if (text.empty()) return {StatusNote::Keep(), kFind};
    if (!doc.Loaded()) return {};
    const Match match = matcher.Find(doc, text);
    if (match.toldByControl) return {};
    if (match.result.Failed()) return {StatusNote::Warn("cannot read '" + doc.Path() + "' to search backwards")};
    return {NotFound(text)};
}

StatusNote Search::Completed(Document& doc) const {
    doc.NoteHit({});
    if (doc.Number("SelLength") == 0) return NotFound(doc.Text("FindString"));
    const int32_t start = doc.Number("SelStart");
    doc.NoteHit({start, doc.LineHolding(start)});
    return StatusNote::Say("");
}

StatusNote NotFound(const std::string& text) { return StatusNote::Beep("\"" + text + "\" not found"); }
