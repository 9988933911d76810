// Terminal colour and cursor sequences taken out of text, as `less -R` hides
// them: CSI (ESC [ ... final byte), OSC (ESC ] ... BEL or ESC \) and the
// two-byte escapes. Fed in pieces of any size (a sequence may straddle two).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "staged_copy.h"
#include "text_stage.h"

namespace kvfd::sources {

class EscapeFilter : public TextStage {
public:
    // Appends the text of bytes[0, count) without its sequences to `out`.
    void Feed(const char* bytes, size_t count, std::string* out) override;

private:
    enum class State : uint8_t { Text, Escape, Csi, Osc, OscEscape };
    // Past the sequence that starts or goes on at `at`; where the text resumes.
    size_t SkipSequence(const char* bytes, size_t at, size_t count);
    State state_ = State::Text;
};

// Whether the text holds a colour or cursor sequence (ESC [).
bool HasEscapeSequences(const char* bytes, size_t count);

// Copies a file into a spool without its sequences, on a thread of its own.
class EscapeStripper : public StagedCopy {
public:
    // Reads the open file `input` (duplicated) from its start.
    EscapeStripper(int input, int spoolFd, DiskMargin margin = {}, Changed changed = nullptr)
        : StagedCopy(input, 0, std::make_unique<EscapeFilter>(), "colour sequences hidden", spoolFd, margin,
                     std::move(changed)) {}
};

}  // namespace kvfd::sources
