// A font property changed on a live control shows at once: the host repaints
// the control, since the control itself only stores the new font.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host_fixture.h"
#include "kv16/gdi.h"
#include "kv16/testing.h"
#include "kv16/user.h"

namespace {

class FontRepaint : public HostTest {
protected:
    void SetUp() override { StartHost(0x0300, /*design=*/true); }

    // The pixels where the caption is drawn.
    std::vector<COLORREF> CaptionPixels(kvhost::Control* c) {
        host().Pump();
        std::vector<COLORREF> out;
        const HDC dc = GetDC(c->Window());
        for (int16_t y = 0; y < 40; ++y)
            for (int16_t x = 0; x < 150; ++x) out.push_back(GetPixel(dc, x, y));
        ReleaseDC(c->Window(), dc);
        return out;
    }
};

TEST_F(FontRepaint, FontPropertiesRedrawTheCaption) {
    struct Case {
        const char* property;
        kvhost::Value value;
    };
    const Case cases[] = {
        {"FontSize", 20}, {"FontBold", 0}, {"FontName", "Courier New"}, {"FontItalic", -1}, {"FontUnderline", -1},
    };
    for (const Case& c : cases) {
        kvhost::Control* fd = NewControl(std::string("fd_") + c.property);
        ASSERT_TRUE(fd->Set("Caption", "&File").Ok());
        const std::vector<COLORREF> before = CaptionPixels(fd);
        ASSERT_NE(std::count(before.begin(), before.end(), before.front()), long(before.size())) << "no caption drawn";
        ASSERT_TRUE(fd->Set(c.property, c.value).Ok()) << c.property;
        EXPECT_TRUE(CaptionPixels(fd) != before) << c.property << " left the old caption on screen";
        ASSERT_TRUE(fd->Destroy().Ok());
    }
}

}  // namespace

// A handler of an event raised inside the control's paint (the first
// TopIndexChange after a load) that changes the font: the paint still has
// the old font selected, which must go once it is free, not stay for good.
TEST(FontInsidePaint, TheReplacedFontIsDeletedOnceThePaintLetsGoOfIt) {
    kvhost::Host& host = kvhost::Host::Instance();
    std::string error;
    ASSERT_TRUE(host.Start(kvhost::HostConfig{}, &error)) << error;
    kvhost::Form* form = host.CreateForm(300, 200);
    ASSERT_NE(form, nullptr);
    host.Pump();
    const size_t before = GdiLiveObjects();
    kvhost::Control* fd = form->CreateControl("fd", 0, 0, 200, 100);
    ASSERT_NE(fd, nullptr);
    int changes = 0;
    fd->OnEvent([&](kvhost::Control& c, const std::string& event) {
        if (event == "TopIndexChange") c.Set("FontStrikethru", ++changes % 2 ? -1 : 0);
    });
    ASSERT_TRUE(fd->Set("FileName", KVFD_TEST_DATA "/hundred_lines.txt").Ok());
    host.Pump();
    ASSERT_TRUE(fd->Set("TopLineNumber", 50).Ok());
    host.Pump();
    EXPECT_GE(changes, 2);
    ASSERT_TRUE(fd->Destroy().Ok());
    host.Pump();
    EXPECT_EQ(GdiLiveObjects(), before);
    host.Stop();
}
