// What the log tools' tests share: generated files in a temporary folder and
// a reference that finds matching lines with a plain per-line scan (std::string
// find for literals, PCRE2 on each line for the rest), apart from the engine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter_scan.h"
#include "hole_lines.h"
#include "pattern.h"

namespace logscan_test {

// Lines of log-like words (some Unicode, some levels), with CR LF endings,
// empty lines and lines over 64 KB mixed in; `seed` picks the file.
std::string GenerateLog(unsigned seed, size_t lines, bool finalFeed);

// The matching lines of `text` as the engine should report them.
std::vector<logscan::MatchedLine> ReferenceMatches(const std::string& text, const logscan::PatternSpec& spec,
                                                   int64_t firstLine = 1, int64_t offsetBase = 0);
// Non-overlapping matches of one line's text, left to right, by PCRE2 alone.
std::vector<std::pair<size_t, size_t>> ReferenceRanges(const std::string& text, const logscan::PatternSpec& spec);

// A match in a file: where it starts and how long it is.
struct Hit {
    int64_t offset, length;
};
// Every match of the text: each line's non-overlapping matches, in order.
std::vector<Hit> AllHits(const std::string& text, const logscan::PatternSpec& spec);

// A text with holes: what is put at chosen offsets (in rising order) is its
// data, the rest NULs. The holes are given as the stretches put, so the file
// system needs no sparse files for them.
struct HoledText {
    std::string text;
    std::vector<logscan::FileStretch> data;

    void Put(int64_t offset, const std::string& bytes) {
        if (text.size() < size_t(offset) + bytes.size()) text.resize(size_t(offset) + bytes.size(), '\0');
        text.replace(size_t(offset), bytes.size(), bytes);
        data.push_back({offset, offset + int64_t(bytes.size())});
    }
};

std::shared_ptr<const logscan::Pattern> MustCompile(const logscan::PatternSpec& spec);

// A file in a folder of its own under TMPDIR, removed with the fixture.
class TempFiles : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Write(const std::string& name, const std::string& text);
    void Append(const std::string& path, const std::string& text);
    int Open(const std::string& path);

    std::string folder_;
    std::vector<int> fds_;
};

}  // namespace logscan_test

namespace logscan {
inline bool operator==(const MatchedLine& a, const MatchedLine& b) {
    return a.number == b.number && a.offset == b.offset && a.length == b.length;
}
inline void PrintTo(const MatchedLine& line, std::ostream* out) {
    *out << "{line " << line.number << " at " << line.offset << " +" << line.length << "}";
}
}  // namespace logscan
