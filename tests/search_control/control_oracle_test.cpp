// The control driven through the host against a plain model of its file:
// random files (line feeds at chunk edges, lines longer than a chunk, CR,
// NUL and national letters) loaded by FileName; the line totals, every
// line start (TopLineNumber -> TopByteOffset), line lookup (TopByteOffset
// -> TopLineNumber, LineNumber after a search) and search hits with both
// FindCase values, any start, MinLine and MaxLine, compared with a model
// written from the rules alone. Each file's seed is in the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kvhost/host.h"
#include "test_temp_path.h"

namespace {

constexpr int64_t kChunk = 65534;

// ---- the model --------------------------------------------------------

struct Model {
    std::string bytes;
    std::vector<int64_t> starts;  // starts[k] for lines 1..TotalLines, starts[TotalLines + 1] = TotalBytes

    explicit Model(std::string b) : bytes(std::move(b)) {
        starts = {0, 0};
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') starts.push_back(int64_t(i) + 1);
        if (starts.back() != int64_t(bytes.size())) starts.push_back(int64_t(bytes.size()));
    }
    int64_t TotalBytes() const { return int64_t(bytes.size()); }
    int64_t TotalLines() const { return int64_t(starts.size()) - 2; }
    int64_t Start(int64_t line) const { return starts[size_t(line)]; }
    // The line holding `offset`; an offset in the last line, at the end or
    // negative gives the last line; beyond the end -1.
    int64_t LineOf(int64_t offset) const {
        for (int64_t k = 1; k < TotalLines(); ++k)
            if (Start(k) <= offset && offset < Start(k + 1)) return k;
        return offset <= TotalBytes() ? TotalLines() : -1;
    }
};

unsigned char Upper(unsigned char c) {
    const bool lower = (c >= 0x61 && c <= 0x7A) || (c >= 0xE4 && c <= 0xE6) || c == 0xE9 || c == 0xF6 ||
                       c == 0xF8 || c == 0xFC;
    return lower ? c - 0x20 : c;
}

struct SearchOutcome {
    int32_t selStart, selLength, lineNumber, findLimit;
    std::optional<int32_t> topLine;  // after a hit
};

// A search from selStart within minLine..lastLine, as the user of the
// control sees it: the first occurrence at or after the (raised) start that
// lies in the file and starts no later than the limit.
SearchOutcome ModelSearch(const Model& m, const std::string& pattern, bool matchCase, int32_t selStart,
                          int32_t selLength, int32_t minLine, int32_t lastLine) {
    SearchOutcome r{selStart, selLength, int32_t(m.LineOf(selStart)), 0, {}};
    int64_t from = selStart;
    if (minLine != 0 && lastLine != 0) {
        if (from < m.Start(minLine)) from = m.Start(minLine), r.selStart = int32_t(from), r.selLength = 0;
        r.findLimit = int32_t(m.Start(lastLine + 1));
    }
    const int64_t len = int64_t(pattern.size());
    for (int64_t at = from; at + len <= m.TotalBytes(); ++at) {
        if (r.findLimit > 0 && at > r.findLimit) break;
        bool same = true;
        for (int64_t j = 0; j < len && same; ++j) {
            const auto f = static_cast<unsigned char>(m.bytes[size_t(at + j)]);
            const auto p = static_cast<unsigned char>(pattern[size_t(j)]);
            same = matchCase ? f == p : Upper(f) == Upper(p);
        }
        if (!same) continue;
        r.selStart = int32_t(at);
        r.selLength = int32_t(len);
        r.topLine = std::max<int32_t>(minLine, int32_t(m.LineOf(at)));  // the view shows no rows
        return r;
    }
    r.selLength = 0;
    return r;
}

// ---- random files -----------------------------------------------------

std::string RandomFile(std::mt19937& random) {
    static const std::string kLetters = "aAbB \r\x00\xE4\xC4\xDF\xE9\xC9\xE8z"
                                        "Z";
    std::uniform_int_distribution<int> shape(0, 5);
    const int s = shape(random);
    // Sizes about chunk multiples, empty and tiny files, one file of two chunks and more.
    const size_t sizes[] = {0, 1, 2, 100, size_t(kChunk) - 1, size_t(kChunk), size_t(kChunk) + 1, 3 * size_t(kChunk) + 7};
    size_t size = sizes[std::uniform_int_distribution<size_t>(0, std::size(sizes) - 1)(random)];
    if (shape(random) == 0) size = std::uniform_int_distribution<size_t>(0, 200000)(random);
    // Line lengths: short, about a chunk, longer than a chunk.
    const double rates[] = {1.0 / 20, 1.0 / 2000, 1.0 / 40000, 1.0 / 150000};
    std::bernoulli_distribution lineFeed(rates[s % 4]);
    std::uniform_int_distribution<size_t> letter(0, kLetters.size() - 1);
    std::string bytes(size, ' ');
    for (char& c : bytes) c = lineFeed(random) ? '\n' : kLetters[letter(random)];
    // Line feeds just around the chunk edges.
    for (int64_t edge = kChunk; edge < int64_t(size) + 2; edge += kChunk)
        for (int64_t at = edge - 2; at <= edge + 1; ++at)
            if (at >= 0 && at < int64_t(size) && std::bernoulli_distribution(0.3)(random)) bytes[size_t(at)] = '\n';
    if (s == 5 && !bytes.empty()) bytes.back() = '\n';
    return bytes;
}

std::string RandomPattern(std::mt19937& random, const Model& m) {
    const int kind = std::uniform_int_distribution<int>(0, 4)(random);
    const size_t length = kind == 0 ? std::uniform_int_distribution<size_t>(10, 300)(random)
                                    : std::uniform_int_distribution<size_t>(1, 6)(random);
    if (kind == 4 || m.bytes.size() < length) {
        std::string p;
        for (size_t i = 0; i < length; ++i) p += "aAzZ\xE4\xC4\xE8"[std::uniform_int_distribution<int>(0, 6)(random)];
        return p;
    }
    // A piece of the file, often across a chunk edge, with its case changed at random.
    size_t from = std::uniform_int_distribution<size_t>(0, m.bytes.size() - length)(random);
    if (kind == 1 && m.bytes.size() > size_t(kChunk) + length) from = size_t(kChunk) - length / 2 - 1;
    std::string p = m.bytes.substr(from, length);
    for (char& c : p) {
        if (std::bernoulli_distribution(0.3)(random)) c = char(Upper(static_cast<unsigned char>(c)));
        if (c == '\0') c = 'a';  // the pattern ends at a zero byte
    }
    return p;
}

// ---- the control ----------------------------------------------------------

class ControlOracle : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host().Start(kvhost::HostConfig{}, &error)) << error;
        form_ = host().CreateForm(300, 200);
        ASSERT_NE(form_, nullptr);
        // One pixel high: no whole row shows, so a hit's line becomes the top line.
        fd_ = form_->CreateControl("fd", 0, 0, 200, 1);
        ASSERT_NE(fd_, nullptr);
        path_ = TestTempPath("file");
    }
    void TearDown() override {
        host().Stop();
        std::remove(path_.c_str());
    }
    static kvhost::Host& host() { return kvhost::Host::Instance(); }

    int32_t Get(const char* property) {
        kvhost::Value v;
        const auto e = fd_->Get(property, &v);
        EXPECT_TRUE(e.Ok()) << property << ": " << e.text;
        return v.number;
    }
    void Set(const char* property, kvhost::Value v) {
        const auto e = fd_->Set(property, v);
        ASSERT_TRUE(e.Ok()) << property << ": " << e.number << " " << e.text;
    }

    void Load(const Model& m) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << m.bytes;
        Set("FileName", path_);
        ASSERT_EQ(Get("TotalLines"), m.TotalLines());
        ASSERT_EQ(Get("TotalBytes"), m.TotalBytes());
    }

    // Lines to look at: the first and last ones, those around chunk edges, some at random.
    std::vector<int64_t> SomeLines(std::mt19937& random, const Model& m) {
        std::vector<int64_t> lines;
        if (m.TotalLines() == 0) return lines;
        for (int64_t k = 1; k <= std::min<int64_t>(m.TotalLines(), 3); ++k) lines.push_back(k);
        lines.push_back(m.TotalLines());
        for (int64_t edge = kChunk; edge <= m.TotalBytes(); edge += kChunk)
            for (int64_t d : {-1, 0, 1})
                if (int64_t k = m.LineOf(edge) + d; k >= 1 && k <= m.TotalLines()) lines.push_back(k);
        for (int i = 0; i < 20; ++i)
            lines.push_back(std::uniform_int_distribution<int64_t>(1, m.TotalLines())(random));
        return lines;
    }

    void CheckLineStarts(std::mt19937& random, const Model& m) {
        for (const int64_t k : SomeLines(random, m)) {
            Set("TopLineNumber", int32_t(k));
            EXPECT_EQ(Get("TopByteOffset"), m.Start(k)) << "line " << k;
        }
    }

    void CheckLineLookup(std::mt19937& random, const Model& m) {
        std::vector<int64_t> offsets = {-1, 0, m.TotalBytes(), m.TotalBytes() + 1, kChunk - 1, kChunk, kChunk + 1};
        for (const int64_t k : SomeLines(random, m)) offsets.insert(offsets.end(), {m.Start(k) - 1, m.Start(k), m.Start(k) + 1});
        for (int i = 0; i < 20; ++i)
            offsets.push_back(std::uniform_int_distribution<int64_t>(0, m.TotalBytes())(random));
        for (const int64_t offset : offsets) {
            Set("TopByteOffset", int32_t(offset));
            EXPECT_EQ(Get("TopLineNumber"), std::max<int64_t>(1, m.LineOf(offset))) << "offset " << offset;
        }
    }

    void CheckSearches(std::mt19937& random, const Model& m) {
        for (int i = 0; i < 12; ++i) {
            const std::string pattern = RandomPattern(random, m);
            const bool matchCase = std::bernoulli_distribution(0.5)(random);
            // A range in half the searches; the view starts where the range does.
            int32_t minLine = 1, maxLine = 0;
            if (m.TotalLines() > 0 && std::bernoulli_distribution(0.5)(random)) {
                minLine = int32_t(std::uniform_int_distribution<int64_t>(1, m.TotalLines())(random));
                maxLine = int32_t(std::uniform_int_distribution<int64_t>(minLine, m.TotalLines())(random));
            }
            Set("TopLineNumber", 0);
            Set("MaxLine", 0);
            Set("MinLine", m.TotalLines() == 0 ? 0 : minLine);  // 0 stands for 1
            Set("TopLineNumber", std::min<int32_t>(minLine, int32_t(m.TotalLines())));
            Set("MaxLine", maxLine);
            const int32_t lastLine = maxLine != 0 ? maxLine : int32_t(m.TotalLines());
            const int32_t selStart = int32_t(std::uniform_int_distribution<int64_t>(0, m.TotalBytes())(random));
            Set("SelStart", selStart);
            Set("SelLength", 0);
            Set("FindCase", matchCase ? 1 : 0);
            const SearchOutcome want = ModelSearch(m, pattern, matchCase, selStart, 0, minLine, lastLine);
            SCOPED_TRACE(testing::Message() << "search " << i << " for " << kvhost::QuoteText(pattern) << " from "
                                            << selStart << ", case " << matchCase << ", lines " << minLine << ".."
                                            << lastLine);
            Set("FindString", pattern);
            EXPECT_EQ(Get("SelStart"), want.selStart);
            EXPECT_EQ(Get("SelLength"), want.selLength);
            EXPECT_EQ(Get("LineNumber"), want.lineNumber);
            EXPECT_EQ(Get("FindLimit"), want.findLimit);
            if (want.topLine) {
                EXPECT_EQ(Get("TopLineNumber"), *want.topLine);
            }
        }
    }

    kvhost::Form* form_ = nullptr;
    kvhost::Control* fd_ = nullptr;
    std::string path_;
};

constexpr int kFiles = 24;

TEST_F(ControlOracle, RandomFilesAgreeWithTheModel) {
    const unsigned first = std::random_device{}();
    std::cout << "control oracle: files from seed " << first << " (KVFD_ORACLE_SEED=N to repeat)\n";
    unsigned seed = first;
    if (const char* given = std::getenv("KVFD_ORACLE_SEED")) seed = unsigned(std::strtoul(given, nullptr, 0));
    for (int f = 0; f < kFiles; ++f, ++seed) {
        SCOPED_TRACE(testing::Message() << "file seed " << seed);
        std::mt19937 random(seed);
        const Model m(RandomFile(random));
        ASSERT_NO_FATAL_FAILURE(Load(m));
        CheckLineStarts(random, m);
        CheckLineLookup(random, m);
        CheckSearches(random, m);
        if (HasFailure()) break;  // one file's report is enough to go on
    }
}

}  // namespace
