// The caption is the window's text, whose length the platform counts in a
// signed 16-bit size (with its closing zero): a longer one is refused instead of wrapping.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"

namespace {

class CaptionLength : public HostTest {
protected:
    void SetUp() override { StartHost(0x0300, /*design=*/true); }
};

TEST_F(CaptionLength, LongestFittingCaptionRoundTripsLongerOnesAreRefused) {
    struct Case {
        size_t length;
        int error;
    };
    const Case cases[] = {{32766, 0}, {32767, ERR_INVALID_PROPERTY_VALUE}, {40000, ERR_INVALID_PROPERTY_VALUE},
                          {70000, ERR_INVALID_PROPERTY_VALUE}};
    kvhost::Control* fd = NewControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(fd->Set("Caption", "before").Ok());
        const std::string text(c.length, 'y');
        EXPECT_EQ(fd->Set("Caption", text).number, c.error);
        EXPECT_EQ(Text(fd, "Caption"), c.error ? "before" : text);
        host().Pump();
    }
}

}  // namespace
