// The fast scan against the byte-by-byte reference on random files, at
// every vector level this CPU runs: small alphabets with case pairs, sizes
// about chunk multiples, patterns that are cut by chunk edges, random
// starts, limits and failing reads; and texts that defeat the filter. Both
// must read the same chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "adversarial_texts.h"
#include "memory_scan_source.h"
#include "search/casefold.h"
#include "search/scan.h"
#include "search/scan_reference.h"
#include "simd/simd_level_testing.h"
#include "simd_levels.h"

namespace {

// The label serves the failure messages; letters must not be empty, since RandomFile draws an
// index up to size() - 1.
struct Alphabet {
    const char* label;
    std::string letters;
};

// The second and third alphabets mix real pairs (0xE4 and 0xC4, x and X) with bytes that are also
// 0x20 apart but do not fold (0xDF and 0xFF, [ and {). The literal is split before b, which would
// otherwise be read as a further hex digit of \xFF.
const Alphabet kAlphabets[] = {
    {"a and A", "aA"},
    {"national pairs", "a\xE4\xC4\xDF\xFF" "b"},
    {"ASCII neighbours", "xX[{@`y"},
};

// Chance of a line feed per byte: short lines, lines near a chunk long,
// lines longer than a chunk.
const double kLineFeedRates[] = {1.0 / 40, 1.0 / 30000, 1.0 / 120000};

// With the same arguments, the same seed rebuilds the same file. A size of 0 gives an empty
// string.
std::string RandomFile(std::mt19937& random, const std::string& letters, double lineFeedRate,
                       size_t size) {
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
    std::bernoulli_distribution lineFeed(lineFeedRate);
    std::string content(size, ' ');
    for (char& c : content) c = lineFeed(random) ? '\n' : letters[letter(random)];
    return content;
}

// A piece of the file near a chunk multiple (so that it straddles chunk
// edges) or anywhere, with random case changes, or random letters.
std::string RandomPattern(std::mt19937& random, const std::string& content, const std::string& letters) {
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<size_t> shortLength(1, 12);
    // About one pattern in four is long, 13 to 3000 bytes; the rest have 1 to 12.
    size_t length = kind(random) == 0 ? std::uniform_int_distribution<size_t>(13, 3000)(random)
                                      : shortLength(random);
    std::string pattern;
    int k = kind(random);
    // Besides the random letters for k = 3, this takes files too short to cut a piece from. The
    // length is at least 1, so an empty file ends here and content.size() - 1 below can't wrap
    // around.
    if (k == 3 || content.size() < length) {
        std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
        for (size_t i = 0; i < length; ++i) pattern += letters[letter(random)];
        return pattern;
    }
    size_t from;
    if (k == 0) {
        // The edge may lie past the end of a small file; the clamp below brings the start back. A
        // back of 0 starts the piece on the edge, a back of length ends it just before.
        size_t edge = kSearchChunkSize * std::uniform_int_distribution<size_t>(1, 3)(random);
        size_t back = std::uniform_int_distribution<size_t>(0, length)(random);
        from = edge > back ? edge - back : 0;
    } else {
        from = std::uniform_int_distribution<size_t>(0, content.size() - 1)(random);
    }
    // Keeps the piece whole: in a 300-byte file, a length of 12 moves any later start back to 288.
    from = std::min(from, content.size() - std::min(length, content.size()));
    pattern = content.substr(from, length);
    std::bernoulli_distribution flip(0.3);
    for (char& c : pattern) {
        BYTE b = BYTE(c);
        // Bytes that are not letters come back unchanged, so the pattern still matches its place
        // in the file when case is ignored, while a case-sensitive search can miss it.
        if (flip(random)) c = char(CharIsUpper(b) ? CharToLower(b) : CharToUpper(b));
    }
    return pattern;
}

// A quarter of the draws give 0 and a quarter a value from -3 to 3; the rest range from 2 before
// the file to 2 past its end. Serves for start and limit alike.
LONG RandomPosition(std::mt19937& random, LONG totalBytes) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0: return 0;
    case 1: return std::uniform_int_distribution<LONG>(-3, 3)(random);
    default: return std::uniform_int_distribution<LONG>(-2, totalBytes + 2)(random);
    }
}

class ScanDifferential : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override { SetSimdLevelForTesting(GetParam()); }
    void TearDown() override { ResetSimdLevelForTesting(); }
};

// 3 alphabets, 3 line feed rates and 12 sizes make 108 files, each searched 12 times: 1296
// comparisons per vector level.
TEST_P(ScanDifferential, FastScanGivesTheReferenceResults) {
    const LONG chunk = kSearchChunkSize;
    const LONG sizes[] = {0, 1, 7, 300, chunk - 2, chunk, chunk + 1, 2 * chunk - 3, 2 * chunk,
                          2 * chunk + 4, 3 * chunk - 1, 3 * chunk + 2};
    const size_t bufferSize = size_t(kSearchChunkSize);
    std::vector<BYTE> fastBuffer(bufferSize), referenceBuffer(bufferSize);
    int found = 0, compared = 0;
    unsigned seed = 1;
    for (const Alphabet& alphabet : kAlphabets) {
        for (double lineFeedRate : kLineFeedRates) {
            for (LONG size : sizes) {
                // Each file has its own seed, which the messages print as seed - 1 because it has
                // been advanced by then. The 12 runs share the generator, so run 7 can be repeated
                // only after runs 0 to 6 have made their draws.
                std::mt19937 random(seed++);
                const std::string content = RandomFile(random, alphabet.letters, lineFeedRate, size_t(size));
                for (int run = 0; run < 12; ++run) {
                    const std::string pattern = RandomPattern(random, content, alphabet.letters);
                    // Braces evaluate their initializers from left to right, so the draws for
                    // case, start and limit come in a fixed order. The request holds a pointer
                    // into pattern, which has to outlive both scans.
                    ScanRequest request{reinterpret_cast<const BYTE*>(pattern.data()),
                                        WORD(pattern.size()),
                                        std::bernoulli_distribution(0.5)(random),
                                        RandomPosition(random, size),
                                        size,
                                        std::bernoulli_distribution(0.5)(random) ? 0 : RandomPosition(random, size)};
                    // Each scan gets its own source, since a source counts and logs the reads it
                    // serves.
                    MemoryScanSource fastSource(content), referenceSource(content);
                    // Runs 4 and 9 get a failing read. If the scan makes fewer reads than the
                    // chosen ordinal, nothing fails and the run is an ordinary one.
                    if (run % 5 == 4) {
                        const LONG failing = std::uniform_int_distribution<LONG>(1, 3)(random);
                        fastSource.FailRead(failing);
                        referenceSource.FailRead(failing);
                    }
                    ScanResult fast = ScanForward(request, fastSource, fastBuffer.data());
                    ScanResult reference = ScanForwardReference(request, referenceSource, referenceBuffer.data());
                    ASSERT_EQ(fast.readFailed, reference.readFailed) << "seed " << seed - 1 << ", run " << run;
                    ASSERT_EQ(fastSource.ReadBases(), referenceSource.ReadBases())
                        << "seed " << seed - 1 << ", run " << run;
                    ASSERT_EQ(fast.found, reference.found)
                        << alphabet.label << ", size " << size << ", seed " << seed - 1 << ", run " << run
                        << ", pattern length " << pattern.size() << ", start " << request.start
                        << ", limit " << request.findLimit << ", sensitive " << request.caseSensitive;
                    if (fast.found) {
                        ASSERT_EQ(fast.offset, reference.offset) << alphabet.label << ", size " << size
                                                                 << ", seed " << seed - 1 << ", run " << run;
                        ++found;
                    }
                    ++compared;
                }
            }
        }
    }
    // The random cases must reach both outcomes for the comparison to mean anything.
    EXPECT_GT(found, compared / 4);
    EXPECT_LT(found, compared);
}

// Texts where every position is a candidate, so that the scan refines its
// filter and switches to the Two-Way matcher; hits straddle the chunk edge.
TEST_P(ScanDifferential, AdversarialTextsGiveTheReferenceResults) {
    const size_t size = size_t(kSearchChunkSize) + 3000;
    const size_t bufferSize = size_t(kSearchChunkSize);
    std::vector<BYTE> fastBuffer(bufferSize), referenceBuffer(bufferSize);
    int found = 0, compared = 0;
    for (const AdversarialCase& c : AdversarialCases(size)) {
        // Puts the middle of the pattern about on the end of a chunk read from 0: 10 bytes start
        // at 65534 - 5 - 1 = 65528, with 6 bytes before the edge and 4 behind it.
        const size_t across = size_t(kSearchChunkSize) - c.pattern.size() / 2 - 1;
        for (const std::vector<size_t>& hits : {std::vector<size_t>{}, std::vector<size_t>{across}}) {
            const std::string content = WithHits(c, hits);
            for (LONG start : {LONG(0), LONG(size / 3)}) {
                const ScanRequest request{reinterpret_cast<const BYTE*>(c.pattern.data()), WORD(c.pattern.size()),
                                          c.caseSensitive, start, LONG(size), 0};
                MemoryScanSource fastSource(content), referenceSource(content);
                const ScanResult fast = ScanForward(request, fastSource, fastBuffer.data());
                const ScanResult reference = ScanForwardReference(request, referenceSource, referenceBuffer.data());
                ASSERT_EQ(fastSource.ReadBases(), referenceSource.ReadBases()) << c.name << ", start " << start;
                ASSERT_EQ(fast.found, reference.found) << c.name << ", start " << start << ", hits " << hits.size();
                if (fast.found) {
                    ASSERT_EQ(fast.offset, reference.offset) << c.name << ", start " << start;
                }
                found += fast.found;
                ++compared;
            }
        }
    }
    EXPECT_GT(found, compared / 4);
    EXPECT_LT(found, compared);
}

INSTANTIATE_TEST_SUITE_P(Levels, ScanDifferential, ::testing::ValuesIn(LevelsOfThisCpu()), LevelName);

}  // namespace
