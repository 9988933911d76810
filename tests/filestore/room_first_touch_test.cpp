// The first touch shared ahead of a one-pass load's front: which pages of the
// room it makes present (counted with mincore), that it never goes past the
// window, the entries expected or the room, and that it keeps what the room
// holds.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "filestore/room_first_touch.h"

namespace {

constexpr size_t kMB = size_t(1) << 20;
constexpr size_t kPiece = RoomFirstTouch::kPieceBytes;
constexpr size_t kNoLimit = std::numeric_limits<size_t>::max() / 8;

// A room of `bytes` on a 2 MB boundary, as the platform maps one, untouched.
class MappedRoom {
public:
    explicit MappedRoom(size_t bytes) : length_(bytes + kPiece) {
        raw_ = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (raw_ != MAP_FAILED)
            bytes_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw_) + kPiece - 1) / kPiece * kPiece);
    }
    ~MappedRoom() {
        if (raw_ != MAP_FAILED) ::munmap(raw_, length_);
    }
    uint8_t* Bytes() const { return bytes_; }
    LONG* Entries() const { return reinterpret_cast<LONG*>(bytes_); }

    // Whether every page of [from, to) is present, and whether any is.
    bool AllPresent(size_t from, size_t to) const { return Present(from, to) == (to - from + kPage - 1) / kPage; }
    bool AnyPresent(size_t from, size_t to) const { return from < to && Present(from, to) > 0; }

private:
    static constexpr size_t kPage = 4096;
    size_t Present(size_t from, size_t to) const {
        std::vector<unsigned char> resident((to - from + kPage - 1) / kPage);
        if (::mincore(bytes_ + from, to - from, resident.data()) != 0) return 0;
        size_t count = 0;
        for (unsigned char r : resident) count += r & 1;
        return count;
    }

    void* raw_ = MAP_FAILED;
    size_t length_;
    uint8_t* bytes_ = nullptr;
};

constexpr size_t Entries(size_t bytes) { return bytes / sizeof(LONG); }

TEST(RoomFirstTouch, TouchesWholePiecesAheadOfTheFrontUpToTheWindowTheFileAndTheRoom) {
    struct Case {
        const char* what;
        size_t roomBytes;
        unsigned workers;
        size_t frontBytes, expectedBytes;
        size_t wantFrom, wantTo;  // the bytes made present
        size_t presentBytes = 0;  // at the front, a reused block's (left alone)
    } cases[] = {
        {"one worker: two pieces ahead", 16 * kMB, 1, 0, kNoLimit, 0, 4 * kMB},
        {"four workers: eight pieces", 32 * kMB, 4, 0, kNoLimit, 0, 16 * kMB},
        {"the piece the file's end falls in, no further", 16 * kMB, 4, 0, 3 * kMB, 0, 4 * kMB},
        {"from the front's piece on", 32 * kMB, 1, 9 * kMB, kNoLimit, 8 * kMB, 14 * kMB},
        {"the room's end", 5 * kMB + 12288, 4, 0, kNoLimit, 0, 5 * kMB + 12288},
        {"nothing expected, nothing touched", 16 * kMB, 4, 0, 0, 0, 0},
        {"past the pages present", 32 * kMB, 1, 5 * kMB, kNoLimit, 6 * kMB, 10 * kMB, 6 * kMB},
        {"pages present past the window", 32 * kMB, 1, 0, kNoLimit, 0, 0, 10 * kMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MappedRoom room(c.roomBytes + 8 * kMB);  // mapped past the room's end, to see that it stays untouched
        ASSERT_NE(room.Bytes(), nullptr);
        RoomFirstTouch touch(room.Entries(), Entries(c.roomBytes), c.workers, Entries(c.presentBytes));
        for (int call = 0; call < 40; ++call) touch.TouchAhead(Entries(c.frontBytes), Entries(c.expectedBytes));
        if (c.wantTo > c.wantFrom) {
            EXPECT_TRUE(room.AllPresent(c.wantFrom, c.wantTo));
        }
        EXPECT_FALSE(room.AnyPresent(0, c.wantFrom));
        EXPECT_FALSE(room.AnyPresent(std::max(c.wantTo, c.wantFrom), c.roomBytes + 8 * kMB));
    }
}

TEST(RoomFirstTouch, KeepsWhatTheRoomHolds) {
    MappedRoom room(8 * kMB);
    ASSERT_NE(room.Bytes(), nullptr);
    // A reused block's entries at the room's front, zero behind them.
    for (size_t at = 0; at < 3 * kMB; at += 4099) room.Bytes()[at] = uint8_t(at % 253 + 1);
    RoomFirstTouch touch(room.Entries(), Entries(8 * kMB), 2);
    for (int call = 0; call < 8; ++call) touch.TouchAhead(0, Entries(8 * kMB));
    ASSERT_TRUE(room.AllPresent(0, 8 * kMB));
    for (size_t at = 0; at < 8 * kMB; ++at) {
        const uint8_t want = at < 3 * kMB && at % 4099 == 0 ? uint8_t(at % 253 + 1) : 0;
        ASSERT_EQ(room.Bytes()[at], want) << at;
    }
}

// Workers touching at once take each piece once and leave no gap.
TEST(RoomFirstTouch, WorkersAtOnceCoverTheWindowWithoutGaps) {
    constexpr unsigned kWorkers = 8;
    MappedRoom room(64 * kMB);
    ASSERT_NE(room.Bytes(), nullptr);
    RoomFirstTouch touch(room.Entries(), Entries(64 * kMB), kWorkers);
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < kWorkers; ++k)
        workers.emplace_back([&] {
            for (int call = 0; call < 10; ++call) touch.TouchAhead(0, kNoLimit);
        });
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(room.AllPresent(0, 32 * kMB));
    EXPECT_FALSE(room.AnyPresent(32 * kMB, 64 * kMB));
}

}  // namespace
