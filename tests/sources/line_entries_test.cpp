// The line feed count and the sparse index entries against plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sources/line_entries.h"
#include "sources/line_feed_count.h"

namespace {

using namespace kvfd::sources;

// Checks the fast line feed counter and the sparse entry collector against simple loops that give
// the expected answers. The counter is tried on mixed bytes and on line feeds alone, from shifted
// starts and at lengths around 64. The collector gets each text in several piece sizes and must
// give the same entries every time. Fixed seeds keep the random texts the same from run to run.
TEST(LineFeedCount, CountsEveryLengthAndAlignmentLikeAPlainLoop) {
    std::mt19937 random(7);
    std::string bytes(70000, 'x');
    // Two of the seven choices are line feeds; the zero and 0xff bytes must not be taken for one.
    for (char& c : bytes) c = "\n\nab\r\0\xff"[random() % 7];
    // More than 127 steps of 64 bytes of line feeds alone: no lane may wrap.
    std::string feeds(64 * 300 + 5, '\n');
    for (const std::string* text : {&bytes, &feeds})
        for (size_t begin : {0, 1, 63})
            for (size_t length : {0, 1, 63, 64, 65, 127 * 64, 127 * 64 + 1, 9000, 64 * 300}) {
                // Only feeds from 63 at the longest length is skipped: 63 + 19200 passes its 19205
                // bytes.
                if (begin + length > text->size()) continue;
                const auto from = text->begin() + long(begin);
                EXPECT_EQ(CountLineFeeds(text->data() + begin, length),
                          size_t(std::count(from, from + long(length), '\n')))
                    << begin << "+" << length;
            }
}

// What the entries must be: after each line feed, an entry when enough lines
// or bytes have passed since the last one.
std::vector<LineEntry> PlainEntries(const std::string& bytes, uint64_t offset) {
    std::vector<LineEntry> entries;
    // `feeds` runs on and numbers the lines, while `last` and `since` start again at each entry.
    uint64_t last = offset, since = 0, feeds = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        ++feeds;
        ++since;
        // An entry points just past its line feed: with offset 1000 and a feed at i = 9, the line
        // starts at 1010. Distance is tested only at line feeds, so a long line gets no entry
        // inside it.
        if (since >= kLinesPerEntry || offset + i + 1 - last >= kBytesPerEntry) {
            entries.push_back({offset + i + 1, feeds});
            last = offset + i + 1;
            since = 0;
        }
    }
    return entries;
}

struct EntriesCase {
    const char* name;
    std::string bytes;
};

class EntryCollection : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(EntryCollection, PlacesEntriesAsThePlainLoopDoesFedInAnyPieces) {
    const std::string& bytes = GetParam().bytes;
    // A start other than 0 shows that entries hold offsets in the file, not in the piece.
    const uint64_t offset = 1000;
    for (size_t piece : {size_t(1) << 20, size_t(4097), size_t(100)}) {
        EntryCollector collector(offset);
        for (size_t at = 0; at < bytes.size(); at += piece)
            collector.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), offset + at);
        EXPECT_EQ(collector.LineFeeds(), uint64_t(std::count(bytes.begin(), bytes.end(), '\n')));
        EXPECT_EQ(collector.Entries(), PlainEntries(bytes, offset)) << "pieces of " << piece;
    }
}

std::string Mixed() {
    std::mt19937 random(11);
    std::string bytes;
    while (bytes.size() < (size_t(5) << 20)) {
        // About one line in eight may run to 299999 bytes, the others to 119, so both limits come
        // into play.
        const size_t length = random() % 8 == 0 ? random() % 300000 : random() % 120;
        bytes.append(length, 'x');
        bytes += '\n';
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EntryCollection,
    ::testing::Values(EntriesCase{"lineFeedsOnly", std::string(size_t(3) << 20, '\n')},
                      EntriesCase{"shortLines", std::string(40000, 'a') + std::string(size_t(1) << 20, '\n')},
                      EntriesCase{"oneLongLine", std::string(size_t(3) << 20, 'z') + "\nend\n"},
                      EntriesCase{"mixed", Mixed()}, EntriesCase{"noLineFeed", std::string(70000, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
