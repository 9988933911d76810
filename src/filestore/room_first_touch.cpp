#include "filestore/room_first_touch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "kv16/kernel.h"

namespace {

// Two pieces a worker: one being touched while the front reaches the other.
constexpr size_t kPiecesPerWorker = 2;
// A fresh huge page costs about a tenth of a millisecond when its memory was
// freed a moment ago and 5-15 ms when the host must back it again; 2 MB of
// small pages cost 1-2.5 ms either way (the faults, the zeroing, more with
// several threads faulting at once). Three pieces slower than 3 ms (a thread
// may be kept off its core now and then) switch the rest of the room.
constexpr double kSlowPieceSeconds = 3e-3;
constexpr int kSlowPiecesToSwitch = 3;

using Clock = std::chrono::steady_clock;

}  // namespace

RoomFirstTouch::RoomFirstTouch(LONG* room, size_t roomEntries, unsigned workers, size_t presentEntries)
    : room_(room),
      roomBytes_(roomEntries * sizeof(LONG)),
      windowBytes_(kPieceBytes * kPiecesPerWorker * workers),
      takenTo_(std::min(presentEntries, roomEntries) * sizeof(LONG)) {}

void RoomFirstTouch::TouchAhead(size_t frontEntries, size_t expectedEntries) {
    const size_t front = frontEntries * sizeof(LONG);
    const size_t limit = std::min({front + windowBytes_, expectedEntries * sizeof(LONG), roomBytes_});
    // Pieces follow the address, so that they are the huge pages where the
    // room has them; those behind the front are touched already.
    const uintptr_t base = reinterpret_cast<uintptr_t>(room_);
    const auto pieceStart = [&](size_t offset) {
        return size_t(std::max(base, (base + offset) / kPieceBytes * kPieceBytes) - base);
    };
    const auto pieceEnd = [&](size_t offset) { return size_t(((base + offset) / kPieceBytes + 1) * kPieceBytes - base); };
    size_t taken = takenTo_.load(std::memory_order_relaxed);
    size_t from;
    do {
        from = std::max(taken, pieceStart(front));
        if (from >= limit) return;
    } while (!takenTo_.compare_exchange_weak(taken, pieceEnd(from), std::memory_order_relaxed));
    const Clock::time_point start = Clock::now();
    PrefaultBlockRoom(reinterpret_cast<BYTE*>(room_) + from, DWORD(std::min(pieceEnd(from), roomBytes_) - from));
    NotePieceTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void RoomFirstTouch::NotePieceTime(double seconds) {
    if (seconds < kSlowPieceSeconds || smallPages_.load(std::memory_order_relaxed)) return;
    if (slowPieces_.fetch_add(1, std::memory_order_relaxed) + 1 < kSlowPiecesToSwitch) return;
    if (smallPages_.exchange(true, std::memory_order_relaxed)) return;
    const size_t from = std::min(takenTo_.load(std::memory_order_relaxed), roomBytes_);
    PreferSmallPagesInRoom(reinterpret_cast<BYTE*>(room_) + from, DWORD(roomBytes_ - from));
}
