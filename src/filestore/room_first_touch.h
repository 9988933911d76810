// The first touch of a one-pass load's room, shared among its workers. The
// kernel zeroes a fresh page on its first store (in a VM whose free memory
// goes back to the host, the host backs it first, which can cost more than
// reading the file); the stores reach the pages in file order, so left to
// them the faults come one after another at the front. Instead a worker
// between blocks makes the next 2 MB ahead of the front present, never past
// what the file is expected to need, so the faults run on every worker at
// once and mostly before the stores arrive. The room is offered huge pages,
// cheap while the memory behind them was freed a moment ago; when fresh
// pieces prove slower than small pages would be, the rest of the room takes
// small pages.
#pragma once
#include <atomic>
#include <cstddef>

#include "kv16/types.h"

class RoomFirstTouch {
public:
    // Pieces this far ahead of the front are touched; an amount that lets
    // every worker touch at once.
    // The first `presentEntries` are present already (a reused block's pages).
    RoomFirstTouch(LONG* room, size_t roomEntries, unsigned workers, size_t presentEntries = 0);

    // Touches at most one piece: the next one not yet taken, when it starts
    // below both `frontEntries` plus the window and `expectedEntries` (the
    // entries the whole file is expected to have).
    void TouchAhead(size_t frontEntries, size_t expectedEntries);

    static constexpr size_t kPieceBytes = size_t(2) << 20;

private:
    void NotePieceTime(double seconds);

    LONG* room_;
    size_t roomBytes_;
    size_t windowBytes_;
    std::atomic<size_t> takenTo_{0};  // bytes of the room whose pieces are taken
    std::atomic<int> slowPieces_{0};
    std::atomic<bool> smallPages_{false};
};
