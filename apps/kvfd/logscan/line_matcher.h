// One thread's means of matching a pattern: its Hyperscan scratch and its
// PCRE2 match data. Finds the matching lines of a buffer of whole lines and
// the match positions within one line.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pattern.h"

struct hs_scratch;
typedef struct pcre2_real_match_data_8 pcre2_match_data_8;

namespace logscan {

struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// Receives matching lines in buffer order: [start, end) is the line without
// its '\n'. Returning false stops the search.
class LineSink {
public:
    virtual bool Line(size_t start, size_t end) = 0;

protected:
    ~LineSink() = default;
};

// Finds the matching lines of a buffer of whole lines: one thread's own.
class LineFinder {
public:
    virtual ~LineFinder() = default;
    // `buffer` starts at a line start; its last line may lack a '\n'. False
    // when the sink stopped it.
    virtual bool MatchingLines(std::string_view buffer, LineSink& sink) = 0;
};

class LineMatcher final : public LineFinder {
public:
    explicit LineMatcher(std::shared_ptr<const Pattern> pattern);
    ~LineMatcher() override;
    LineMatcher(const LineMatcher&) = delete;
    LineMatcher& operator=(const LineMatcher&) = delete;

    const Pattern& GetPattern() const { return *pattern_; }

    // Whether the line (without its '\n'; a final '\r' is ignored) matches.
    bool Matches(std::string_view line);
    // The first match starting at or after `start` of the line's text; a
    // lookbehind still sees the bytes before `start`.
    bool FirstFrom(std::string_view line, size_t start, ByteRange& found);
    // Every non-empty match of the line, left to right, not overlapping.
    void Ranges(std::string_view line, std::vector<ByteRange>& out);
    bool MatchingLines(std::string_view buffer, LineSink& sink) override;

private:
    bool EachLine(std::string_view buffer, LineSink& sink, bool test);
    bool HyperscanLines(std::string_view buffer, LineSink& sink);
    bool FindAt(std::string_view text, size_t start, uint32_t options, ByteRange& found);

    std::shared_ptr<const Pattern> pattern_;
    hs_scratch* scratch_ = nullptr;
    pcre2_match_data_8* matchData_ = nullptr;
    std::vector<std::string> probeLiterals_;  // a line holding one matches: probed before Hyperscan
};

}  // namespace logscan
