// A shown file whose check for UTF-8 over all of it ended after it was
// shown: drawn again in the code page it decided, or from the UTF-8 spool it
// is now converted into, with the view kept.
#include <algorithm>

#include "kv16/user.h"
#include "view_program.h"

std::optional<StatusNote> ViewerProgram::LookAtEncoding() {
    using Change = TextSource::EncodingNews::Change;
    if (!source_.DecidingEncoding()) return std::nullopt;
    Document& d = *document_;
    const WantedView view{d.Number("TopLineNumber"), d.Number("SelStart"), d.Number("SelLength")};
    // A spool's offsets differ from the file's: where the selection's ends fall is told as it fills.
    const int64_t selEnd = int64_t(view.selStart) + view.selLength;
    std::vector<uint64_t> ends;
    if (view.selLength != 0 && view.selStart >= 0 && selEnd >= 0) ends = {uint64_t(view.selStart), uint64_t(selEnd)};
    const TextSource::EncodingNews news = source_.LookAtEncoding(GetTickCount(), ends);
    if (news.change == Change::None) return news.note;
    d.SetEncoding(source_.CodePage());
    if (news.change == Change::CodePage) {
        if (!follow_.On()) d.Reload(Document::KeepView::Position);
        else if (d.Reload(Document::KeepView::End) != Document::Reloaded::Failed) follow_.PinnedBy(d);
    } else if (d.Load(source_.LoadName())) {
        if (follow_.On()) follow_.PinToEnd(d);
        else wantedView_ = view;
    }
    UpdateDecorations();
    return news.note;
}

// After the spool's growth was shown: the top line and the selection the
// file had, once the spool holds them (or holds all it will).
void ViewerProgram::ShowWantedView() {
    if (!wantedView_) return;
    Document& d = *document_;
    const bool whole = source_.EndTold();
    // Where the selection's ends fell, once the spool has passed them.
    const std::optional<std::vector<uint64_t>> ends = source_.KeptOffsets();
    const int64_t size = d.Number("TotalBytes");
    const bool selectionThere =
        ends && std::all_of(ends->begin(), ends->end(), [size](uint64_t end) { return int64_t(end) <= size; });
    if (!whole && (d.Number("TotalLines") < wantedView_->top || !selectionThere)) return;
    if (selectionThere && ends->size() == 2) {
        d.Set("SelStart", int32_t((*ends)[0]), "the selection");
        d.Set("SelLength", int32_t(int64_t((*ends)[1]) - int64_t((*ends)[0])), "the selection");
    }
    if (wantedView_->top > d.Number("TotalLines")) d.ShowLastPage();
    else d.Set("TopLineNumber", wantedView_->top, "the top line");
    wantedView_.reset();
}
