// The viewer's searches: forward and backward behind one matcher interface,
// and what the status bar says of their outcome. The control searches only
// forward; backwards the viewer finds the hit itself, then has the control
// search from exactly there, which shows the hit as every forward search does.
#pragma once
#include <string>

#include "document.h"
#include "status_note.h"
#include "viewer_command.h"

// What a matcher found, and whether the control has told it (its
// SearchComplete fired, and Search::Completed said what there is to say).
struct Match {
    ScanResult result;
    bool toldByControl = false;
};

// A way to find the next occurrence of a text from the selection; what it
// finds the control shows selected.
class Matcher {
public:
    virtual ~Matcher() = default;
    virtual Match Find(Document& doc, const std::string& text) const = 0;
};

// The control's own search, from past the start of the selection.
class ForwardMatcher final : public Matcher {
public:
    Match Find(Document& doc, const std::string& text) const override;

private:
    Match FindAcrossWindows(Document& doc, const std::string& text) const;
};

// The last occurrence before the selection, by the viewer's own reads.
class BackwardMatcher final : public Matcher {
public:
    Match Find(Document& doc, const std::string& text) const override;
};

class Search {
public:
    struct Outcome {
        StatusNote note;
        ViewerCommand then = kCommandNone;  // what the program runs next
    };
    // An empty text asks for the Find dialog.
    Outcome Next(Document& doc, const std::string& text) const;
    Outcome Previous(Document& doc) const;
    // The control's SearchComplete, whoever started the search (F3, the
    // prompt, the dialog): the hit and its line are noted.
    StatusNote Completed(Document& doc) const;

private:
    Outcome Run(const Matcher& matcher, Document& doc, const std::string& text) const;
};

StatusNote NotFound(const std::string& text);
// The hit and its line noted after a search; not found is said so.
StatusNote NoteSearchEnd(Document& doc);
