// A question in the status bar (a line number, a text to search for, a file
// to open): while one is open every key belongs to it.
#pragma once
#include <cstddef>
#include <string>
#include <utility>

// The longest text the control's Find dialog takes.
constexpr size_t kMaxSearchText = 80;

// A mark's question takes one character and is answered by it.
enum class PromptKind { None, GoToLine, Search, SearchBackward, Open, Filter, SetMark, GoToMark };

class ViewPrompt {
public:
    void Open(PromptKind kind);
    void Close() { kind_ = PromptKind::None; }
    bool Active() const { return kind_ != PromptKind::None; }
    PromptKind Kind() const { return kind_; }
    const std::string& Answer() const { return answer_; }
    // Whether the answer is complete without Enter (a mark's letter).
    bool Answered() const { return OneCharacter() && !answer_.empty(); }
    // The answer replaced (by an entry of the history).
    void SetAnswer(std::string answer) { answer_ = std::move(answer); }

    // Typed text (Windows ANSI); what the prompt does not accept is left out.
    void Type(const std::string& ansi);
    // Takes off the last character: in UTF-8 all of its bytes.
    void Backspace(bool utf8);
    // What the status bar shows while the prompt is open; `mode` qualifies a search.
    std::string Line(const std::string& mode = "") const;

private:
    bool OneCharacter() const { return kind_ == PromptKind::SetMark || kind_ == PromptKind::GoToMark; }

    PromptKind kind_ = PromptKind::None;
    std::string answer_;
};
