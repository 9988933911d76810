/*
 * Checks the host's picture table by creating pictures, reading each one's description block and
 * comparing it byte for byte. The block starts with the type, then the handle with its low byte
 * first, then the palette or extents as the version allows. A handle that names no live picture
 * must give a block of zeros. The conversion from twips to pixels is checked apart from the
 * pictures.
 */
#include <gtest/gtest.h>

#include <array>

#include "kvhost/pictures.h"

namespace {

using Info = std::array<BYTE, HOST_PICTURE_INFO_SIZE>;

// The filler 0xEE differs from the expected bytes, so one that HostPictureInfo leaves unwritten
// fails the comparison.
Info InfoOf(HPIC picture, WORD version) {
    Info out;
    out.fill(0xEE);  // every byte must be written
    HostPictureInfo(picture, out.data(), version);
    return out;
}

struct LayoutCase {
    const char* name;
    int type;
    WORD version;
    Info want;
};

// Bytes 3 and 4 carry the palette of a bitmap or icon from 2.00 on and are zero in 1.00. A
// metafile has its extents in bytes 3 to 6 in both versions.
TEST(HostPictures, DescriptionLayoutFollowsTheVersion) {
    // Handle 0x1234, palette or x extent 0x0456, y extent 0x0789.
    const LayoutCase cases[] = {
        {"bitmap, 1.00: no palette", HOST_PICTURE_BITMAP, 0x0100, {1, 0x34, 0x12, 0, 0, 0, 0}},
        {"bitmap, 2.00: palette", HOST_PICTURE_BITMAP, 0x0200, {1, 0x34, 0x12, 0x56, 0x04, 0, 0}},
        {"icon, 3.00: palette", HOST_PICTURE_ICON, 0x0300, {3, 0x34, 0x12, 0x56, 0x04, 0, 0}},
        {"icon, 1.00", HOST_PICTURE_ICON, 0x0100, {3, 0x34, 0x12, 0, 0, 0, 0}},
        {"metafile, 1.00: extents", HOST_PICTURE_METAFILE, 0x0100, {2, 0x34, 0x12, 0x56, 0x04, 0x89, 0x07}},
        {"metafile, 2.00: extents", HOST_PICTURE_METAFILE, 0x0200, {2, 0x34, 0x12, 0x56, 0x04, 0x89, 0x07}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HPIC picture = HostCreatePicture(c.type, 0x1234, 0x0456, 0x0789);
        ASSERT_NE(picture, 0);
        EXPECT_EQ(InfoOf(picture, c.version), c.want);
        HostDeletePicture(picture);
    }
}

TEST(HostPictures, UnknownAndDeletedPicturesReadAsNone) {
    // All zeros, the type byte included.
    const Info none{};
    EXPECT_EQ(InfoOf(0, 0x0300), none);
    EXPECT_EQ(InfoOf(0xFFF0, 0x0300), none);
    const HPIC picture = HostCreatePicture(HOST_PICTURE_BITMAP, 5, 0, 0);
    HostDeletePicture(picture);
    EXPECT_EQ(InfoOf(picture, 0x0300), none);
}

TEST(HostPictures, RefusesTypesOutsideBitmapMetafileIcon) {
    for (int type : {HOST_PICTURE_NONE, 4, -1}) EXPECT_EQ(HostCreatePicture(type, 5, 0, 0), 0) << type;
}

TEST(HostPictures, HandlesOfLivePicturesDiffer) {
    const HPIC a = HostCreatePicture(HOST_PICTURE_BITMAP, 1, 0, 0);
    const HPIC b = HostCreatePicture(HOST_PICTURE_ICON, 2, 0, 0);
    EXPECT_NE(a, b);
    // Byte 1 is the low byte of the stored handle, enough to tell 1 from 2.
    EXPECT_EQ(InfoOf(a, 0x0300)[1], 1);
    EXPECT_EQ(InfoOf(b, 0x0300)[1], 2);
    HostDeletePicture(a);
    HostDeletePicture(b);
}

TEST(HostPictures, TwipsBecomePixelsAtNinetySixDpi) {
    const struct {
        LONG twips;
        int16_t pixels;
    } cases[] = {{0, 0}, {15, 1}, {1440, 96}, {150, 10}, {14, 0}, {-150, -10}, {144000, 9600}};
    for (const auto& c : cases) {
        EXPECT_EQ(int16_t(HostUnitsToPixelsX(c.twips)), c.pixels) << c.twips;
        EXPECT_EQ(int16_t(HostUnitsToPixelsY(c.twips)), c.pixels) << c.twips;
    }
}

}  // namespace
