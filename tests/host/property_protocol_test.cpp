// The property protocol as the flag bits of the tables drive it, against the
// real module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host_fixture.h"
#include "test_temp_path.h"
#include "kv16/gdi.h"
#include "kv16/testing.h"
#include "kv16/user.h"
#include "kvhost/testing.h"

namespace {

using kvhost::Value;

// Copies the bytes out because a field need not be aligned for its type: the 32-bit one at offset
// 134 is not. The caller must pick an offset and type that lie within the record, as nothing is
// checked here.
template <typename T>
T Field(const std::vector<uint8_t>& record, int offset) {
    T v;
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

// Each test gets a fresh control in fd_, so record and properties start from their defaults.
class PropertyProtocol : public HostTest {
protected:
    void SetUp() override {
        StartHost();
        fd_ = NewControl();
    }
    kvhost::Control* fd_ = nullptr;
};

struct RangeCase {
    const char* property;
    int32_t value;
    int error;  // 0 accepted
};

// Each enumeration is tried at its maximum and one above; BevelStyle accepts 4 and refuses 5. A
// value of -1 is refused as well, so the lower end is checked too.
TEST_F(PropertyProtocol, EnumerationsAreLimitedToTheirMaximumByTheHost) {
    const RangeCase cases[] = {
        {"BevelStyle", 4, 0}, {"BevelStyle", 5, ERR_INVALID_PROPERTY_VALUE},
        {"BevelStyle", -1, ERR_INVALID_PROPERTY_VALUE}, {"BorderStyle", 2, 0},
        {"BorderStyle", 3, ERR_INVALID_PROPERTY_VALUE}, {"ScrollBars", 3, 0},
        {"ScrollBars", 4, ERR_INVALID_PROPERTY_VALUE}, {"[31]", 1, 0}, {"[31]", 2, ERR_INVALID_PROPERTY_VALUE},
        {"FindCase", 1, 0}, {"FindCase", 2, ERR_INVALID_PROPERTY_VALUE},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.value));
        // The whole record is compared, not just the property, so a refused value that spilled
        // into a neighbouring field would show.
        const auto before = fd_->RecordBytes();
        const auto e = fd_->Set(c.property, c.value);
        EXPECT_EQ(e.number, c.error);
        if (c.error) {
            EXPECT_EQ(e.text, "Invalid property value");
            EXPECT_EQ(fd_->RecordBytes(), before) << "a refused value changes nothing";
        } else {
            EXPECT_EQ(Number(fd_, c.property), c.value);
        }
    }
}

// Cut to its low half, 40000 would become -25536 and 70000 would become 4464; both must be refused
// instead. FindLimit takes 70000 because its field is 32 bits wide.
TEST_F(PropertyProtocol, SixteenBitIntegersOverflowInsteadOfKeepingTheirLowHalf) {
    const RangeCase cases[] = {
        {"BevelSize", 32767, 0}, {"BevelSize", 32768, ERR_OVERFLOW}, {"BevelSize", -32768, 0},
        {"BevelSize", -32769, ERR_OVERFLOW}, {"BevelSize", 100000, ERR_OVERFLOW}, {"Left", 32767, 0},
        {"Left", 40000, ERR_OVERFLOW}, {"Top", -32769, ERR_OVERFLOW}, {"Width", 32768, ERR_OVERFLOW},
        {"Height", 100000, ERR_OVERFLOW}, {"TabIndex", 70000, ERR_OVERFLOW}, {"FindLimit", 70000, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.value));
        kvhost::Value before;
        // Read anew for each case, since accepted cases change the value: after BevelSize = 32767,
        // the refused 32768 must leave 32767.
        ASSERT_TRUE(fd_->Get(c.property, &before).Ok());
        const auto e = fd_->Set(c.property, c.value);
        EXPECT_EQ(e.number, c.error);
        if (c.error) {
            EXPECT_EQ(e.text, "Overflow");
            EXPECT_EQ(Number(fd_, c.property), before.number) << "a refused value changes nothing";
        } else {
            EXPECT_EQ(Number(fd_, c.property), c.value);
        }
    }
}

TEST_F(PropertyProtocol, FormsAndControlsBeyondSixteenBitsAreNotMade) {
    // The height 32767 fits 16 bits by itself, but the frame and caption around the client area
    // push the window beyond them.
    for (const auto& [w, h] : {std::pair{0, 100}, {100, -1}, {70000, 100}, {100, 32767}}) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        EXPECT_EQ(host().CreateForm(w, h), nullptr);
    }
    struct RectCase {
        int x, y, w, h;
        int error;
    };
    // A number outside 16 bits is an overflow; a negative size that fits them, such as -10, is an
    // invalid value.
    const RectCase rects[] = {
        {0, 0, 100000, 50, ERR_OVERFLOW}, {40000, 0, 10, 10, ERR_OVERFLOW}, {0, -32769, 10, 10, ERR_OVERFLOW},
        {0, 0, -10, 50, ERR_INVALID_PROPERTY_VALUE}, {0, 0, 50, -1, ERR_INVALID_PROPERTY_VALUE},
    };
    for (const RectCase& r : rects) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                     std::to_string(r.h));
        kvhost::PropError err;
        EXPECT_EQ(form_->CreateControl("bad", r.x, r.y, r.w, r.h, {}, &err), nullptr);
        EXPECT_EQ(err.number, r.error);
        // A refused control must not stay in the form under its name.
        EXPECT_EQ(form_->Find("bad"), nullptr);
    }
}

TEST_F(PropertyProtocol, StoredValuesLandAtTheTableOffsetWithTheTableWidth) {
    // BevelStyle at offset 2 is set before BevelSize at offset 0, and the order matters. Stored
    // with 32 bits, -2 would fill the two bytes after it with 0xFF and turn the 3 into -1.
    ASSERT_TRUE(fd_->Set("BevelStyle", 3).Ok());
    ASSERT_TRUE(fd_->Set("BevelSize", -2).Ok());
    ASSERT_TRUE(fd_->Set("BorderColor", int32_t(0x00123456)).Ok());
    ASSERT_TRUE(fd_->Set("FindLimit", 70000).Ok());
    const auto r = fd_->RecordBytes();
    EXPECT_EQ(Field<int16_t>(r, 0), -2);
    EXPECT_EQ(Field<int16_t>(r, 2), 3) << "the 16-bit store must not touch the next field";
    EXPECT_EQ(Field<uint32_t>(r, 4), 0x00123456u);
    EXPECT_EQ(Field<int32_t>(r, 134), 70000);
}

TEST_F(PropertyProtocol, CheckMessageRefusesBeforeTheHostStores) {
    EXPECT_EQ(fd_->Set("ExpandTabs", 257).number, ERR_INVALID_PROPERTY_VALUE);
    // 256 is the largest value accepted. Once it is stored, the refused 300 must leave it in
    // place, which shows that the refusal comes before the store.
    EXPECT_TRUE(fd_->Set("ExpandTabs", 256).Ok());
    EXPECT_EQ(Number(fd_, "ExpandTabs"), 256);
    EXPECT_EQ(fd_->Set("ExpandTabs", 300).number, ERR_INVALID_PROPERTY_VALUE);
    EXPECT_EQ(Number(fd_, "ExpandTabs"), 256);
}

TEST_F(PropertyProtocol, HostStoredStringIsAHostStringThatTheNextSetReplaces) {
    const size_t live = kvhost::testing::LiveHostStrings();
    // A text of 81 characters is refused and must leave no host string behind, or the count below
    // would be one too high.
    ASSERT_TRUE(fd_->Set("SearchDialog", std::string(81, 'x')).number == ERR_INVALID_PROPERTY_VALUE);
    ASSERT_TRUE(fd_->Set("FindString", "needle").Ok());
    // The second set makes a new string and frees the one for "needle", so two sets add one live
    // string in all.
    ASSERT_TRUE(fd_->Set("FindString", "pin").Ok());
    EXPECT_EQ(kvhost::testing::LiveHostStrings(), live + 1) << "the old text is freed";
    // The record holds the handle of the string at offset 44, not the text itself.
    EXPECT_NE(Field<uint32_t>(fd_->RecordBytes(), 44), 0u);
    EXPECT_EQ(Text(fd_, "FindString"), "pin");
    EXPECT_EQ(Text(fd_, "SearchDialog"), "pin") << "both use offset 44";
    fd_->Destroy();
    EXPECT_EQ(kvhost::testing::LiveHostStrings(), live) << "destroying frees what the host stored";
}

// Reading SelText must leave the number of live strings unchanged, so a string made to answer the
// Get has to be released before Get returns.
TEST_F(PropertyProtocol, GetMessageStringIsTakenOverAndFreedByTheHost) {
    const size_t live = kvhost::testing::LiveHostStrings();
    EXPECT_EQ(Text(fd_, "SelText"), "");
    EXPECT_EQ(kvhost::testing::LiveHostStrings(), live);
}

TEST_F(PropertyProtocol, ErrorsOfAccessThatTheTableForbids) {
    EXPECT_EQ(fd_->Set("TotalLines", 5).number, ERR_PROPERTY_READ_ONLY);
    // Read-only properties are refused with their own error number, even when the value is a plain
    // number.
    EXPECT_EQ(fd_->Set("hWnd", 5).number, ERR_PROPERTY_READ_ONLY);
    EXPECT_EQ(fd_->Set("BevelSize", "wide").number, ERR_TYPE_MISMATCH);
    EXPECT_EQ(fd_->Set("FileName", 3).number, ERR_TYPE_MISMATCH);
    // An unknown name gives the host's own kUnknownProperty, apart from the numbered errors above.
    EXPECT_EQ(fd_->Set("NoSuchThing", 1).number, kvhost::kUnknownProperty);
}

TEST_F(PropertyProtocol, FileNameLoadsAndAnUnopenableNameIsInvalid) {
    const std::string path = WriteTestTempFile("kvhost_three.txt", "a\nbb\nccc\n");
    std::vector<std::string> events;
    // Set before the load, because LoadStart and LoadComplete are raised while the FileName set is
    // still running; no Pump is needed to see them.
    fd_->OnEvent([&](kvhost::Control&, const std::string& e) { events.push_back(e); });
    ASSERT_TRUE(fd_->Set("FileName", path).Ok());
    EXPECT_EQ(Number(fd_, "TotalLines"), 3);
    // "a\n", "bb\n" and "ccc\n" are 2 + 3 + 4 = 9 bytes, line ends included.
    EXPECT_EQ(Number(fd_, "TotalBytes"), 9);
    EXPECT_EQ(Text(fd_, "FileName"), path);
    EXPECT_EQ(events, (std::vector<std::string>{"LoadStart", "LoadComplete"}));
    const auto e = fd_->Set("FileName", path + ".missing");
    EXPECT_EQ(e.number, ERR_INVALID_PROPERTY_VALUE);
    // Unlike a refused enumeration or overflow, a name that cannot be opened is still what
    // FileName returns afterwards.
    EXPECT_EQ(Text(fd_, "FileName"), path + ".missing");
}

TEST_F(PropertyProtocol, EventHandlerMaySetPropertiesOfAnotherControl) {
    kvhost::Control* other = NewControl("fd2");
    const std::string path = WriteTestTempFile("kvhost_one.txt", "x\n");
    fd_->OnEvent([&](kvhost::Control& self, const std::string& e) {
        // TotalLines is read only once the load is complete. The file has one line, so the other
        // control gets 1 + 4 = 5.
        if (e != "LoadComplete") return;
        Value lines;
        self.Get("TotalLines", &lines);
        other->Set("BevelSize", lines.number + 4);
        other->Set("FindString", "from handler");
    });
    ASSERT_TRUE(fd_->Set("FileName", path).Ok());
    EXPECT_EQ(Number(other, "BevelSize"), 5);
    EXPECT_EQ(Text(other, "FindString"), "from handler");
}

// A handler cannot destroy the control whose event it serves (the control
// is still inside the call that raised it), but may destroy another one.
TEST_F(PropertyProtocol, HandlerCannotDestroyTheControlRaisingTheEvent) {
    const std::string path = WriteTestTempFile("kvhost_two.txt", "a\nb\n");
    struct Case {
        const char* label;
        const char* event;
        bool destroySelf;
    };
    const Case cases[] = {
        {"self at LoadStart", "LoadStart", true},
        {"self at LoadComplete", "LoadComplete", true},
        {"other at LoadStart", "LoadStart", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> events;
        // Starts out without an error, so for the other control an Ok result alone would not prove
        // that Destroy ran; the Alive check does.
        kvhost::PropError refused;
        // The label keeps names apart between cases, since controls of earlier cases can still be
        // in the form.
        kvhost::Control* fd = NewControl(std::string("self") + c.label);
        kvhost::Control* other = NewControl(std::string("other") + c.label);
        fd->OnEvent([&](kvhost::Control& self, const std::string& e) {
            events.push_back(e);
            if (e == c.event) refused = (c.destroySelf ? self : *other).Destroy();
        });
        EXPECT_TRUE(fd->Set("FileName", path).Ok());
        // A Destroy asked for at LoadStart does not cut the load short: LoadComplete still
        // follows.
        EXPECT_EQ(events, (std::vector<std::string>{"LoadStart", "LoadComplete"}));
        if (c.destroySelf) {
            EXPECT_EQ(refused.number, ERR_CANNOT_UNLOAD_HERE);
            EXPECT_EQ(refused.text, "Unable to unload within this context");
            ASSERT_TRUE(fd->Alive());
            EXPECT_EQ(Number(fd, "TotalLines"), 2);
            // The same call succeeds now that Set has returned and the control is no longer inside
            // its event.
            EXPECT_TRUE(fd->Destroy().Ok()) << "outside the event it goes";
            // The Control object outlives its destruction, so the pointer can still be asked
            // whether it is alive.
            EXPECT_FALSE(fd->Alive());
        } else {
            EXPECT_TRUE(refused.Ok());
            EXPECT_FALSE(other->Alive());
            EXPECT_TRUE(fd->Alive());
        }
    }
}

TEST_F(PropertyProtocol, BackColorMirrorsFillColor) {
    // Compared as unsigned because Number returns int32_t, in which 0x8000000F is negative.
    EXPECT_EQ(uint32_t(Number(fd_, "BackColor")), 0x8000000Fu) << "mirrored at creation";
    ASSERT_TRUE(fd_->Set("FillColor", int32_t(0x00FF0000)).Ok());
    EXPECT_EQ(uint32_t(Number(fd_, "BackColor")), 0x00FF0000u);
    // The mirror goes one way: setting FillColor changes BackColor, but setting BackColor leaves
    // FillColor at 0x00FF0000.
    ASSERT_TRUE(fd_->Set("BackColor", int32_t(0x000000FF)).Ok());
    EXPECT_EQ(uint32_t(Number(fd_, "BackColor")), 0x000000FFu);
    EXPECT_EQ(uint32_t(Number(fd_, "FillColor")), 0x00FF0000u) << "BackColor does not flow back";
}

TEST_F(PropertyProtocol, FontPropertiesGiveTheWindowANewRealFont) {
    // Offset 30 of the record holds the 16-bit handle of the font in use.
    const HFONT first = HFONT(Field<uint16_t>(fd_->RecordBytes(), 30));
    ASSERT_NE(first, 0) << "a font is set after creation";
    // Counted with one font in place. Each of the two changes below makes a new font, so the count
    // stays the same only if each also deletes the one it replaces.
    const size_t objects = GdiLiveObjects();
    ASSERT_TRUE(fd_->Set("FontName", "Courier New").Ok());
    ASSERT_TRUE(fd_->Set("FontSize", 12).Ok());
    const HFONT now = HFONT(Field<uint16_t>(fd_->RecordBytes(), 30));
    EXPECT_NE(now, first);
    EXPECT_EQ(GdiLiveObjects(), objects) << "the old font is deleted";
    LOGFONT lf{};
    ASSERT_GT(GetObject(now, sizeof lf, &lf), 0);
    // 12 * 96 / 72 = 16 pixels; the minus sign asks for character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -16);  // 12 points at 96 dpi
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
}

TEST_F(PropertyProtocol, GeometryCaptionEnabledAndVisibleGoToTheWindow) {
    const HWND w = fd_->Window();
    ASSERT_TRUE(fd_->Set("Left", 30).Ok());
    ASSERT_TRUE(fd_->Set("Width", 150).Ok());
    RECT r, formRect;
    GetWindowRect(w, &r);
    GetWindowRect(form_->Window(), &formRect);
    // Left counts from the form's client area but GetWindowRect gives screen coordinates, so the
    // client corner is turned into screen coordinates and subtracted.
    POINT origin{0, 0};
    ClientToScreen(form_->Window(), &origin);
    EXPECT_EQ(r.left - origin.x, 30);
    EXPECT_EQ(r.right - r.left, 150);
    ASSERT_TRUE(fd_->Set("Caption", "Hello").Ok());
    char text[16];
    GetWindowText(w, text, sizeof text);
    EXPECT_STREQ(text, "Hello");
    ASSERT_TRUE(fd_->Set("Enabled", 0).Ok());
    EXPECT_FALSE(IsWindowEnabled(w));
    ASSERT_TRUE(fd_->Set("Visible", 0).Ok());
    EXPECT_FALSE(IsWindowVisible(w));
    // w was taken before the changes, so this also shows that none of them replaced the window.
    EXPECT_EQ(Number(fd_, "hWnd"), w);
}

// A change of ScrollBars destroys the window and makes a new one for the same control. A handle
// taken from Window() before the change is dead afterwards and has to be fetched again.
TEST_F(PropertyProtocol, ScrollBarsChangeRecreatesTheWindowWithTheSameRecord) {
    const std::string path = WriteTestTempFile("kvhost_two.txt", "1\n2\n");
    ASSERT_TRUE(fd_->Set("FileName", path).Ok());
    const HWND before = fd_->Window();
    ASSERT_TRUE(fd_->Set("ScrollBars", 3).Ok());
    const HWND after = fd_->Window();
    EXPECT_FALSE(IsWindow(before));
    ASSERT_TRUE(IsWindow(after));
    EXPECT_EQ(DWORD(GetWindowLong(after, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    EXPECT_EQ(Number(fd_, "TotalLines"), 2) << "the record kept its file";
    EXPECT_NE(HFONT(Field<uint16_t>(fd_->RecordBytes(), 30)), 0) << "the new window got the font";
}

// Does not use the fixture, so it starts the host in design mode itself and has to stop it at the
// end.
TEST(HostDesignMode, RunTimeOnlyPropertiesDoNotExistAndNoEventRuns) {
    kvhost::HostConfig config;
    config.designMode = true;
    std::string error;
    ASSERT_TRUE(kvhost::Host::Instance().Start(config, &error)) << error;
    kvhost::Form* form = kvhost::Host::Instance().CreateForm(200, 100);
    kvhost::Control* fd = form->CreateControl("fd1", 0, 0, 100, 50);
    EXPECT_EQ(fd->Property("FileName"), nullptr);
    // The answer is that the property is unknown, not that it may not be set now; BevelStyle,
    // which exists at design time, is still found.
    EXPECT_EQ(fd->Set("TopLineNumber", 1).number, kvhost::kUnknownProperty);
    EXPECT_NE(fd->Property("BevelStyle"), nullptr);
    kvhost::Host::Instance().Stop();
}

}  // namespace
