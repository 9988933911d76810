// A shown file whose check for UTF-8 over all of it ended after it was
// shown: drawn again in the code page it decided, or from the UTF-8 spool it
// is now converted into, with the view kept.
#include "kv16/user.h"
#include "view_program.h"

std::optional<StatusNote> ViewerProgram::LookAtEncoding() {
    using Change = TextSource::EncodingNews::Change;
    Document& d = *document_;
    const TextSource::EncodingNews news = source_.LookAtEncoding(GetTickCount());
    if (news.change == Change::None) return news.note;
    d.SetEncoding(source_.CodePage());
    const int32_t top = d.Number("TopLineNumber");
    if (news.change == Change::CodePage) {
        if (!follow_.On()) d.Reload(Document::KeepView::Position);
        else if (d.Reload(Document::KeepView::End) != Document::Reloaded::Failed) follow_.PinnedBy(d);
    } else if (d.Load(source_.LoadName())) {
        // The spool fills from its start: the top line is shown once it is there.
        if (follow_.On()) follow_.PinToEnd(d);
        else if (top > d.Number("TotalLines")) wantedTop_ = top;
        else d.ShowLine(top);
    }
    UpdateDecorations();
    return news.note;
}

// After the spool's growth was shown: the top line the view had before the
// spool took the file's place, once the spool holds it (or holds all it will).
void ViewerProgram::ShowWantedTop() {
    if (wantedTop_ == 0) return;
    if (document_->Number("TotalLines") < wantedTop_ && !source_.EndTold()) return;
    document_->ShowLine(wantedTop_);
    wantedTop_ = 0;
}
