/*
 * Holds the one open question and edits its answer byte by byte. Open picks the kind, which then
 * decides what Type lets in and how Line words the question. Closing resets only the kind, so the
 * answer stays readable until the next Open clears it.
 */
#include "view_prompt.h"

#include "cp1252_utf8.h"

namespace {

constexpr size_t kMaxDigits = 10;
constexpr size_t kMaxPath = 1024;

}  // namespace

void ViewPrompt::Open(PromptKind kind) {
    kind_ = kind;
    answer_.clear();
}

void ViewPrompt::Type(const std::string& ansi) {
    for (char c : ansi) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast accented letters
        // would count as control characters.
        const bool control = static_cast<unsigned char>(c) < 0x20;
        switch (kind_) {
        case PromptKind::GoToLine:
            if (c >= '0' && c <= '9' && answer_.size() < kMaxDigits) answer_.push_back(c);
            break;
        case PromptKind::Search:
        case PromptKind::SearchBackward:
            if (!control && answer_.size() < kMaxSearchText) answer_.push_back(c);
            break;
        case PromptKind::Open:
        case PromptKind::Filter:
            if (!control && answer_.size() < kMaxPath) answer_.push_back(c);
            break;
        case PromptKind::SetMark:
        case PromptKind::GoToMark:
            // Only the first character is kept, and with it Answered() turns true.
            if (answer_.empty()) answer_.push_back(c);
            break;
        case PromptKind::None: break;
        }
    }
}

// For a two-byte character such as C3 A9 the loop takes A9 and the last line takes C3.
void ViewPrompt::Backspace(bool utf8) {
    while (utf8 && !answer_.empty() && IsUtf8Continuation(answer_.back())) answer_.pop_back();
    if (!answer_.empty()) answer_.pop_back();
}

std::string ViewPrompt::Line(const std::string& mode) const {
    if (kind_ == PromptKind::SetMark) return "Mark the top line with: _   (a letter; Escape: cancel)";
    if (kind_ == PromptKind::GoToMark) return "Go to the mark: _   (a letter; Escape: cancel)";
    const std::string qualifier = mode.empty() ? "" : " (" + mode + ")";
    const std::string question = kind_ == PromptKind::GoToLine         ? "Go to line: "
                                 : kind_ == PromptKind::Search         ? "Search for" + qualifier + ": "
                                 : kind_ == PromptKind::SearchBackward ? "Search backward for" + qualifier + ": "
                                                                       : "Open file: ";
    return question + answer_ + "_   (Enter: go, Escape: cancel)";
}
