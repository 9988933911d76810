// Design-time help: which requests reach the maker's help function, with
// which arguments, and which are left to the host.
#include <gtest/gtest.h>

#include <vector>

#include "fake_vb_host.h"
#include "kvrun300.h"

using namespace fakehost;

namespace {

// Sends help requests to a control in design mode and checks that each ends in exactly one place:
// the recorded help function or the host's default processing. A request carries its kind, one of
// these three values, in the low byte and a property or event index in the high byte. The help
// function's calls are recorded outside the fixture, while default processing shows up in the
// FakeHost's call list, so both records are emptied before each step that counts them.
constexpr BYTE kProperty = 1, kEvent = 2, kControl = 3;
// Sent as the message's last argument and expected back unchanged on either route.
constexpr DWORD kClassKey = 0x12345678;

class DesignHelp : public ::testing::Test {
protected:
    // The help record is not part of the fixture, so it is emptied here as well as in TearDown to
    // keep the tests independent of each other.
    void SetUp() override {
        ASSERT_NE(Module(), nullptr);
        ClearRecordedHelpCalls();
        host.mode = HOST_MODE_DESIGN;
        control = host.NewControl();
    }
    void TearDown() override { ClearRecordedHelpCalls(); }

    // The message numbers the control passed to the host's default processing.
    std::vector<Call> DefaultCalls(UINT msg) const {
        std::vector<Call> found;
        // Other services may record fewer arguments, so the size is tested before args[2], the
        // message number, is read. The two arguments after it are the message's own.
        for (const Call& c : host.calls)
            if (c.service == HS_DefaultProcedure && c.args.size() == 5 && c.args[2] == msg) found.push_back(c);
        return found;
    }

    FakeHost host;
    HCTL control = 0;
};

struct HelpCase {
    const char* label;
    BYTE kind;
    BYTE index;
    bool toHelpFunction;
};

// Own properties and events mostly go to the help function, but DisplayMode, ScrollBars and the
// three selection properties are left to the host like the standard ones. The cases past the ends
// use the first free index: 53 after property slots 0 to 52, and 18 after events 0 to 17. For the
// control itself the index is ignored, and unknown kinds go to the host.
TEST_F(DesignHelp, RequestsByKindAndIndex) {
    const HelpCase cases[] = {
        {"BevelSize", kProperty, 22, true},        {"FileName", kProperty, 30, true},
        {"DisplayMode", kProperty, 31, false},     {"FindString", kProperty, 32, true},
        {"LineNumber", kProperty, 33, true},       {"ScrollBars", kProperty, 34, false},
        {"SelStart", kProperty, 35, false},        {"SelLength", kProperty, 36, false},
        {"SelText", kProperty, 37, false},         {"TopLineNumber", kProperty, 38, true},
        {"TopByteOffset", kProperty, 40, true},    {"Caption", kProperty, 41, false},
        {"hWnd", kProperty, 42, false},            {"slot 43", kProperty, 43, false},
        {"ExpandTabs", kProperty, 44, true},       {"SearchHelp", kProperty, 52, true},
        {"past the list", kProperty, 53, false},   {"Name", kProperty, 0, false},
        {"Width", kProperty, 21, false},           {"Click", kEvent, 0, false},
        {"KeyUp", kEvent, 7, false},               {"LoadComplete", kEvent, 8, true},
        {"LoadStart", kEvent, 9, true},            {"LostFocus", kEvent, 10, false},
        {"MouseUp", kEvent, 13, false},            {"SearchComplete", kEvent, 14, true},
        {"SearchHelp event", kEvent, 15, true},    {"SearchRequest", kEvent, 16, true},
        {"TopIndexChange", kEvent, 17, true},      {"past the events", kEvent, 18, false},
        {"the control", kControl, 0, true},        {"the control, any index", kControl, 99, true},
        {"kind 0", 0, 22, false},                  {"kind 4", 4, 22, false},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.label);
        ClearRecordedHelpCalls();
        host.calls.clear();
        // BevelSize, kind 1 and index 22, becomes 0x1601.
        const WORD request = WORD(c.kind | (c.index << 8));
        const LONG result = host.Send(control, VBM_HELP, request, LONG(kClassKey));
        // The result is 0 on both routes, so it cannot tell them apart; only the two records can.
        EXPECT_EQ(result, 0);
        if (c.toHelpFunction) {
            ASSERT_EQ(RecordedHelpCalls().size(), 1u);
            EXPECT_EQ(RecordedHelpCalls()[0].request, request);
            EXPECT_EQ(RecordedHelpCalls()[0].classKey, kClassKey);
            EXPECT_EQ(RecordedHelpCalls()[0].file, "qdx300.hlp");
            EXPECT_TRUE(DefaultCalls(VBM_HELP).empty());
        } else {
            EXPECT_TRUE(RecordedHelpCalls().empty());
            const std::vector<Call> passed = DefaultCalls(VBM_HELP);
            ASSERT_EQ(passed.size(), 1u);
            EXPECT_EQ(passed[0].args[3], request);
            EXPECT_EQ(passed[0].args[4], kClassKey);
        }
    }
}

// At design time the right double-click asks for help on the control with
// the host's key and then goes to the host; at run time it does nothing.
TEST_F(DesignHelp, RightDoubleClick) {
    host.helpKey = 0xCAFE0042;
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    // Creating the window makes host calls of its own, which must not be counted with those of the
    // double-click.
    host.calls.clear();
    host.Send(control, WM_RBUTTONDBLCLK, 0, 0);
    ASSERT_EQ(RecordedHelpCalls().size(), 1u);
    // The bare kind, which is a request for the control with index 0.
    EXPECT_EQ(RecordedHelpCalls()[0].request, kControl);
    EXPECT_EQ(RecordedHelpCalls()[0].classKey, 0xCAFE0042u);
    EXPECT_EQ(RecordedHelpCalls()[0].file, "qdx300.hlp");
    EXPECT_EQ(DefaultCalls(WM_RBUTTONDBLCLK).size(), 1u);

    ClearRecordedHelpCalls();
    host.calls.clear();
    // The control and its window stay the same and only the mode changes, so the control has to
    // ask for the mode when the message arrives and cannot rely on what it was at creation.
    host.mode = HOST_MODE_RUN;
    EXPECT_EQ(host.Send(control, WM_RBUTTONDBLCLK, 0, 0), 0);
    EXPECT_TRUE(RecordedHelpCalls().empty());
    EXPECT_TRUE(DefaultCalls(WM_RBUTTONDBLCLK).empty());
}

// Without a window there is nothing to double-click: no help, no host.
TEST_F(DesignHelp, RightDoubleClickWithoutAWindow) {
    // The fixture only makes the control and leaves the window out. The mode is still design, so
    // the absent window is the only reason for the silence.
    host.calls.clear();
    EXPECT_EQ(host.Send(control, WM_RBUTTONDBLCLK, 0, 0), 0);
    EXPECT_TRUE(RecordedHelpCalls().empty());
    EXPECT_TRUE(DefaultCalls(WM_RBUTTONDBLCLK).empty());
}

}  // namespace
