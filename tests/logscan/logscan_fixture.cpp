/*
 * Builds seeded log texts and works out, by a plain scan of one line at a time, which lines and
 * byte ranges a pattern matches, as the answers tests compare the engine with. AllHits chains the
 * two references: ReferenceMatches picks the lines, then ReferenceRanges searches the text of
 * each. Both go through a small PCRE2 wrapper, except that a case-sensitive literal's lines are
 * picked by std::string find. The TempFiles fixture gives a test its own folder and closes the
 * descriptors it opened before removing that folder.
 */
#include "logscan_fixture.h"

// Must come before pcre2.h, which uses it to map the unsuffixed pcre2 names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace logscan_test {
namespace {

// Several words differ only in case, in Latin and Cyrillic, so exact and case-ignoring patterns
// pick different lines.
const char* const kWords[] = {"needle", "ERROR", "WARN", "info", "вошёл", "ВОШЁЛ", "Вошёл", "key",
                              "id=42", "a", "b", "x-y", "xzy", "timeout", "NEEDLE", "user=7", "ǅ", "σς", "k", "end$"};

std::string LineOf(std::mt19937& random) {
    std::string line;
    const unsigned kind = random() % 300;
    if (kind < 8) return line;                              // empty
    // The count can also be 0 here, which gives another empty line.
    const size_t words = kind == 8 ? 9000 : random() % 12;  // a line over 64 KB
    for (size_t k = 0; k < words; ++k) {
        if (k) line += random() % 5 ? " " : "\t";
        line += kWords[random() % (sizeof kWords / sizeof *kWords)];
    }
    return line;
}

struct Pcre {
    explicit Pcre(const logscan::PatternSpec& spec) {
        // With invalid UTF allowed, stray bytes in the text cannot match but do not make the whole
        // search fail.
        uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        if (spec.literal) options |= PCRE2_LITERAL;
        if (spec.ignoreCase) options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE at = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(spec.text.data()), spec.text.size(), options, &error,
                             &at, nullptr);
        data = pcre2_match_data_create(4, nullptr);
    }
    ~Pcre() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    bool Find(const std::string& text, size_t start, uint32_t options, std::pair<size_t, size_t>& found) {
        // Only a negative result means nothing was found. Zero is still a match, one with more
        // groups than the four pairs in data can hold, and the whole match in pair 0 is set.
        if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options, data,
                        nullptr) < 0)
            return false;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        found = {vector[0], vector[1]};
        return true;
    }
    pcre2_code* code;
    pcre2_match_data* data;
};

bool LineMatches(const std::string& text, const logscan::PatternSpec& spec, Pcre& pcre) {
    // An empty literal is found in every line.
    if (spec.literal && !spec.ignoreCase) return text.find(spec.text) != std::string::npos;
    std::pair<size_t, size_t> found;
    return pcre.Find(text, 0, 0, found);
}

}  // namespace

std::string GenerateLog(unsigned seed, size_t lines, bool finalFeed) {
    std::mt19937 random(seed);
    std::string text;
    for (size_t k = 0; k < lines; ++k) {
        text += LineOf(random);
        // The last line gets an ending only when finalFeed is set; about one ending in seven is CR
        // LF.
        if (k + 1 < lines || finalFeed) text += random() % 7 == 0 ? "\r\n" : "\n";
    }
    return text;
}

std::vector<logscan::MatchedLine> ReferenceMatches(const std::string& text, const logscan::PatternSpec& spec,
                                                   int64_t firstLine, int64_t offsetBase) {
    Pcre pcre(spec);
    std::vector<logscan::MatchedLine> out;
    int64_t number = firstLine;
    for (size_t start = 0; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (LineMatches(line, spec, pcre)) out.push_back({number, offsetBase + int64_t(start), int64_t(line.size())});
        start = end + 1;
    }
    return out;
}

std::vector<std::pair<size_t, size_t>> ReferenceRanges(const std::string& text, const logscan::PatternSpec& spec) {
    Pcre pcre(spec);
    std::vector<std::pair<size_t, size_t>> out;
    std::pair<size_t, size_t> found;
    // The whole text is passed with a start offset, so lookbehinds and ^ still see what comes
    // before it.
    for (size_t at = 0; at <= text.size() && pcre.Find(text, at, 0, found);) {
        // An empty match is left out and the search moves one byte past it, or it would find the
        // same one forever. For a* in "baa", the empty match at 0 leads to 1, where 1 to 3 is
        // recorded.
        if (found.first == found.second) {
            at = found.first + 1;
            continue;
        }
        out.push_back(found);
        at = found.second;
    }
    return out;
}

std::vector<Hit> AllHits(const std::string& text, const logscan::PatternSpec& spec) {
    std::vector<Hit> hits;
    for (const auto& line : ReferenceMatches(text, spec)) {
        // ReferenceMatches runs with its default offsetBase of 0 here, so line.offset indexes
        // straight into text.
        for (const auto& [begin, end] : ReferenceRanges(text.substr(size_t(line.offset), size_t(line.length)), spec))
            hits.push_back({line.offset + int64_t(begin), int64_t(end - begin)});
    }
    return hits;
}

std::shared_ptr<const logscan::Pattern> MustCompile(const logscan::PatternSpec& spec) {
    logscan::CompileError error;
    auto pattern = logscan::Pattern::Compile(spec, error);
    EXPECT_TRUE(pattern) << spec.text << ": " << error.message;
    return pattern;
}

void TempFiles::SetUp() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/logscan_test_XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the folder's real
    // path afterwards.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    folder_ = pattern;
}

void TempFiles::TearDown() {
    for (const int fd : fds_) close(fd);
    std::filesystem::remove_all(folder_);
}

std::string TempFiles::Write(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void TempFiles::Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

int TempFiles::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    // TearDown closes this descriptor, so a test must not close it itself.
    fds_.push_back(fd);
    return fd;
}

}  // namespace logscan_test
