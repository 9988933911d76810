/*
 * Checks that the guards for global memory blocks, window DCs and DC settings give back what they
 * took when their scope ends. Most tests put the guard in an inner block, so that its destructor
 * runs at the brace and the lines after it can look at the result. Memory is judged by the number
 * of live blocks compared with the count at the start, a DC by whether its state can still be
 * read. The saver tests set known values on a canvas DC, change them through or beside the saver
 * and read them again afterwards.
 */
#include "kv16/guards.h"
#include "kv16/testing.h"

#include <gtest/gtest.h>

#include <utility>

#include "gdi_fixture.h"

namespace {

using kv16::DcStateSaver;
using kv16::LockedBlock;
using kv16::WindowDC;

class LockedBlockTest : public ::testing::Test {
protected:
    // A fault armed by one test must not hit an allocation of the next.
    void TearDown() override { FaultReset(); }
    // Taken when the fixture is constructed, before the test body allocates, so blocks that were
    // already alive do not disturb the comparisons.
    size_t live_ = GlobalLiveBlocks();
};

TEST_F(LockedBlockTest, HoldsLockedBytesUntilItsScopeEnds) {
    {
        const LockedBlock block(GHND, 100);
        ASSERT_TRUE(block);
        EXPECT_EQ(GlobalLockCount(block.Handle()), 1u);
        EXPECT_EQ(block.As(), FarToNative(block.Far()));
        // GHND asks for zeroed memory, and 99 is the last of the 100 bytes.
        EXPECT_EQ(block.As<BYTE>()[99], 0) << "zero-filled as asked";
        EXPECT_EQ(GlobalLiveBlocks(), live_ + 1);
    }
    EXPECT_EQ(GlobalLiveBlocks(), live_);
}

TEST_F(LockedBlockTest, AFailedAllocationGivesAnEmptyGuard) {
    // The next allocation fails, which is the one made by the guard below.
    FaultFailAllocation(1);
    const LockedBlock block(GMEM_MOVEABLE, 16);
    EXPECT_FALSE(block);
    EXPECT_EQ(block.Far(), 0u);
    EXPECT_EQ(block.As(), nullptr);
    // Adopting a zero handle gives the same empty guard as a failed allocation.
    const LockedBlock none = LockedBlock::Adopting(0);
    EXPECT_FALSE(none);
    EXPECT_EQ(GlobalLiveBlocks(), live_);
}

TEST_F(LockedBlockTest, AdoptsLocksAndFreesABlockAllocatedElsewhere) {
    const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 8);
    {
        const LockedBlock block = LockedBlock::Adopting(handle);
        EXPECT_EQ(block.Handle(), handle);
        // GlobalAlloc returned the block unlocked, so the single lock is the guard's own.
        EXPECT_EQ(GlobalLockCount(handle), 1u);
    }
    EXPECT_EQ(GlobalSize(handle), 0u) << "freed with the guard";
    EXPECT_EQ(GlobalLiveBlocks(), live_);
}

// Moving hands the block over once; assigning frees the block it replaces.
TEST_F(LockedBlockTest, MovesHandTheBlockOverAndAssignmentFreesTheOldOne) {
    LockedBlock first(GMEM_MOVEABLE, 8);
    const HGLOBAL handle = first.Handle();
    // The source must end up empty, or both destructors would free the same block.
    LockedBlock second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Handle(), handle);
    // Both blocks exist for a moment. The assignment frees the old one, so the count ends at one
    // above the start.
    second = LockedBlock(GMEM_MOVEABLE, 4);
    EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(GlobalLiveBlocks(), live_ + 1);
    second.Free();
    EXPECT_FALSE(second);
    EXPECT_EQ(GlobalLiveBlocks(), live_);
}

using WindowDCTest = GdiTest;

// A released DC is unknown to the platform: its state reads as the default 0.
TEST_F(WindowDCTest, HoldsTheDCUntilItsScopeEnds) {
    HDC screen = 0;
    {
        const WindowDC dc(0);
        ASSERT_TRUE(dc);
        screen = dc.Handle();
        // OPAQUE is the default of a fresh DC and is not 0, so it tells a live DC from a released
        // one.
        EXPECT_EQ(GetBkMode(screen), OPAQUE);
    }
    EXPECT_EQ(GetBkMode(screen), 0) << "released with the guard";
}

TEST_F(WindowDCTest, NoWindowGivesAnEmptyGuard) {
    const WindowDC dc(HWND(0x7777));
    EXPECT_FALSE(dc);
    EXPECT_EQ(dc.Handle(), 0);
}

using DcStateSaverTest = GdiTest;

// Selecting an object returns the one it replaces, so a stock pen is swapped in to learn the
// current pen and then swapped out again. The DC ends as it was.
HGDIOBJ SelectedPen(HDC dc) {
    const HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, pen);
    return pen;
}

// Each piece changed through the saver, some twice, comes back to its value
// before the first change; pieces changed around the saver stay changed.
TEST_F(DcStateSaverTest, GivesBackWhatItChangedAndNothingElse) {
    Canvas canvas(4, 4);
    const HDC dc = canvas.dc();
    const HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SetROP2(dc, R2_XORPEN);
    SetBkColor(dc, RGB(1, 2, 3));
    SetTextColor(dc, RGB(4, 5, 6));
    SetBkMode(dc, TRANSPARENT);
    // Keeps the earlier mode so that the check at the end can set it again and read the restored
    // mode from the return value.
    const int stretch = SetStretchBltMode(dc, BLACKONWHITE);
    {
        DcStateSaver saver(dc);
        EXPECT_EQ(saver.SetRop2(R2_COPYPEN), R2_XORPEN);
        EXPECT_EQ(saver.Select(GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
        EXPECT_EQ(saver.Select(pen), GetStockObject(WHITE_PEN));
        saver.SetBkColor(RGB(7, 8, 9));
        // The second change must not overwrite the saved colour: RGB(1, 2, 3) has to come back,
        // not RGB(7, 8, 9).
        saver.SetBkColor(RGB(10, 11, 12));
        saver.SetTextColor(RGB(13, 14, 15));
        saver.SetBkMode(OPAQUE);
        saver.SetStretchMode(COLORONCOLOR);
        EXPECT_EQ(SelectedPen(dc), pen);
        MoveTo(dc, 3, 3);
    }
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(SelectedPen(dc), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetStretchBltMode(dc, stretch), BLACKONWHITE);
    // MoveTo returns the previous position, which is still the (3, 3) set inside the scope.
    EXPECT_EQ(MoveTo(dc, 0, 0), DWORD(MAKELONG(3, 3))) << "the current position is not the saver's";
    // A pen cannot be deleted while a DC has it selected, so success shows that the saver put the
    // old pen back.
    EXPECT_TRUE(DeleteObject(pen)) << "no longer selected";
}

TEST_F(DcStateSaverTest, ChangesMadeBesideTheSaverStay) {
    Canvas canvas(4, 4);
    const HDC dc = canvas.dc();
    SetBkColor(dc, RGB(1, 2, 3));
    {
        DcStateSaver saver(dc);
        // The saver has the background mode to restore, but it was never told about the colour
        // changed on the next line.
        saver.SetBkMode(OPAQUE);
        SetBkColor(dc, RGB(9, 9, 9));
    }
    EXPECT_EQ(GetBkColor(dc), RGB(9, 9, 9));
}

// Colours that the drawing changes by itself come back when kept first.
TEST_F(DcStateSaverTest, KeptColoursComeBackAfterDrawingChangedThem) {
    Canvas canvas(4, 4);
    const HDC dc = canvas.dc();
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    {
        DcStateSaver saver(dc);
        // Must come before the changes, since it records the colours as they are at this moment.
        saver.KeepColors();
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
    }
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
}

}  // namespace
