// Property messages and lifecycle through the control procedure, as a
// host sends them.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "fake_vb_host.h"
#include "kv16/testing.h"

using namespace fakehost;

namespace {

// Drives the control procedure with the messages a host sends and checks the result, the
// ControlRecord behind the control and the service calls the FakeHost recorded. The fixture makes
// a control without a window; tests that need one call CreateWindowFor, and LoadLines then gives
// it a file of known size. From there the tests follow creation, window recreation and
// destruction, the range rules for property values, and the split between messages the control
// answers itself and those it passes on. Derived fixtures add parameters or a prepared state.
class Control : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Module(), nullptr);
        control = host.NewControl();
    }
    // The path stays empty in tests that load no file, so nothing is removed for them.
    void TearDown() override {
        if (!path.empty()) std::remove(path.c_str());
    }
    // A file of `lines` lines of ten bytes each.
    void LoadLines(int lines) {
        // The process number keeps test programs that run side by side from writing to the same
        // file.
        path = ::testing::TempDir() + "kvfd_props_" + std::to_string(getpid());
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < lines; ++i) out << "123456789\n";
        // Setting FileName makes the control read the file at once, so the buffered text has to be
        // on disk before that.
        out.close();
        ASSERT_EQ(host.SetStringProperty(control, PROP_FileName, path), 0);
    }
    // A reference to the live record: values read through it change with the next message, so a
    // test that compares before and after has to copy first.
    ControlRecord& Record() { return host.Record(control); }
    FakeHost host;
    HCTL control = 0;
    std::string path;
};

// NewControl alone has to bring about these values, as no window exists yet. Fields whose resting
// value is not zero matter most: FileHandle uses -1 for no open file, and the recreation test
// relies on that.
TEST_F(Control, InitialiseSetsTheDefaults) {
    const ControlRecord& r = Record();
    EXPECT_EQ(DWORD(r.FillColor), 0x8000000Fu);
    EXPECT_EQ(DWORD(r.TextColor), 0x80000008u);
    EXPECT_EQ(DWORD(r.LightColor), 0x80000005u);
    EXPECT_EQ(DWORD(r.ShadowColor), 0x80000010u);
    EXPECT_EQ(DWORD(r.BorderColor), 0x80000006u);
    EXPECT_EQ(r.BorderStyle, 1);
    EXPECT_EQ(LONG(r.ShownTopLine), -1);
    EXPECT_EQ(r.VScrollScale, 1);
    EXPECT_EQ(r.TopLineNumber, 1);
    EXPECT_EQ(r.SetRedraw, -1);
    EXPECT_EQ(r.FileHandle, -1);
    EXPECT_EQ(r.Created, 0);
}

struct ModeCase {
    WORD mode;
    bool buffer;
};

class Created : public Control, public ::testing::WithParamInterface<ModeCase> {};

// Window creation succeeds in both modes, but at design time no read buffer exists, and both its
// handle and its pointer must stay 0.
TEST_P(Created, AllocatesTheReadBufferAtRunTimeOnly) {
    host.mode = GetParam().mode;
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    EXPECT_EQ(Record().Created, -1);
    EXPECT_EQ(Record().ReadBufferHandle != 0, GetParam().buffer);
    if (GetParam().buffer) {
        EXPECT_EQ(GlobalSize(Record().ReadBufferHandle), 65534u);
        const auto* bytes = static_cast<const BYTE*>(FarToNative(FARPTR(Record().ReadBuffer)));
        ASSERT_NE(bytes, nullptr);
        // The whole buffer must start out as zeros, not just its first bytes.
        EXPECT_EQ(std::count(bytes, bytes + 65534, 0), 65534);
    } else {
        EXPECT_EQ(FARPTR(Record().ReadBuffer), 0u);
    }
    // The fill colour went to the host's BackColor.
    bool mirrored = false;
    // Searches all calls, since creation makes others too. Argument 1 is the property slot, where
    // 2 is BackColor, and argument 2 is the default FillColor.
    for (const Call& c : host.calls)
        mirrored |= c.service == HS_SetPropertyThroughHost && c.args[1] == 2 && c.args[2] == 0x8000000Fu;
    EXPECT_TRUE(mirrored);
}

INSTANTIATE_TEST_SUITE_P(Modes, Created, ::testing::Values(ModeCase{HOST_MODE_RUN, true}, ModeCase{HOST_MODE_DESIGN, false}));

TEST_F(Control, NoReadBufferMeansOutOfMemoryAndNoDefault) {
    FaultFailAllocation(1, true);
    const LONG result = host.CreateWindowFor(control);
    // Switched off before the checks, so that the injected failure cannot reach anything that runs
    // after the creation under test.
    FaultReset();
    EXPECT_EQ(result, ERR_OUT_OF_MEMORY);
    EXPECT_EQ(FARPTR(Record().ReadBuffer), 0u);
}

struct StyleCase {
    WORD scrollBars;
    DWORD bars;
};

class WindowStyle : public Control, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(WindowStyle, ScrollBarsGiveTheWindowItsBars) {
    // Set before the window exists, because the value is turned into window styles at creation.
    // Value 1 gives the horizontal bar, 2 the vertical one and 3 both.
    host.SetProperty(control, PROP_ScrollBars, GetParam().scrollBars);
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    const DWORD style = DWORD(GetWindowLong(host.Window(control), GWL_STYLE));
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), GetParam().bars);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER), 0u);
}

INSTANTIATE_TEST_SUITE_P(Bars, WindowStyle,
                         ::testing::Values(StyleCase{0, 0}, StyleCase{1, WS_HSCROLL}, StyleCase{2, WS_VSCROLL},
                                           StyleCase{3, WS_HSCROLL | WS_VSCROLL}));

TEST_F(Control, ChangingScrollBarsRecreatesTheWindowKeepingTheFile) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    LoadLines(5);
    // Remembered to show that the line table survives as the same block. A table released and
    // built again could get a different handle.
    const HGLOBAL table = Record().LineTableHandle;
    EXPECT_EQ(host.SetProperty(control, PROP_ScrollBars, 0), 0);
    EXPECT_EQ(host.CountCalls(HS_RecreateWindow), 0u) << "same value: no new window";
    // A window's bars follow from its creation styles, so a real change from 0 to 2 needs a new
    // window. The old one is destroyed on the way, and that destruction must not release the file
    // or its table as a final one does.
    EXPECT_EQ(host.SetProperty(control, PROP_ScrollBars, 2), 0);
    EXPECT_EQ(host.CountCalls(HS_RecreateWindow), 1u);
    EXPECT_EQ(Record().LineTableHandle, table) << "destruction under recreation keeps everything";
    EXPECT_NE(Record().FileHandle, -1);
    EXPECT_EQ(DWORD(GetWindowLong(host.Window(control), GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), WS_VSCROLL);
}

TEST_F(Control, DestructionReleasesWhatExists) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    LoadLines(3);
    // Both counts are taken after loading, so the differences below belong to the destruction
    // alone: one file closed and one string freed.
    const size_t files = OpenFileCount();
    const size_t strings = host.LiveStrings();
    host.DestroyControlWindow(control);
    // The record outlives the window and can still be read. Its handles must be back at 0, so that
    // nothing refers to the released blocks.
    EXPECT_EQ(Record().LineTableHandle, 0);
    EXPECT_EQ(Record().ReadBufferHandle, 0);
    EXPECT_EQ(OpenFileCount(), files - 1);
    EXPECT_EQ(host.LiveStrings(), strings - 1) << "the FileName string";
}

TEST_F(Control, FontsAndColours) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    // The control only stores the handle and gives it back for WM_GETFONT, so a number that
    // belongs to no real font will do.
    EXPECT_EQ(host.Send(control, WM_SETFONT, 0x1234, 1), 0);
    EXPECT_EQ(Record().FontHandle, 0x1234);
    EXPECT_EQ(host.Send(control, WM_GETFONT, 0, 0), 0x1234);
    EXPECT_EQ(host.Send(control, VBN_CTLCOLOR, 0, 0), 0) << "the control has no brush of its own";
}

struct PopupCase {
    WORD index;
    bool borrowed;
};

class ColourPopup : public Control, public ::testing::WithParamInterface<PopupCase> {};

// For its own colour properties the control passes the popup request on with BackColor's slot, 2,
// in place of their own, and remembers who asked. The host then reports the pick as a change of
// BackColor, which the control has to send on to the remembered property.
TEST_P(ColourPopup, OwnColoursBorrowTheBackColorPalette) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    host.calls.clear();
    host.Send(control, VBM_INITPROPPOPUP, GetParam().index, 77);
    size_t defaults = 0;
    for (const Call& c : host.calls)
        if (c.service == HS_DefaultProcedure && c.args[2] == VBM_INITPROPPOPUP) {
            ++defaults;
            EXPECT_EQ(c.args[3], GetParam().borrowed ? 2u : DWORD(GetParam().index));
            EXPECT_EQ(c.args[4], 77u);
        }
    EXPECT_EQ(defaults, 1u);
    // A pick of BackColor then goes to the borrowing property, once.
    host.calls.clear();
    host.SetProperty(control, PROP_BackColor, 0x00112233);
    std::vector<DWORD> redirectedTo;
    for (const Call& c : host.calls)
        if (c.service == HS_SetPropertyThroughHost) redirectedTo.push_back(c.args[1]);
    // Builds the expected redirections in order. Slot 24 gives {24} and slot 22 gives none. Slot
    // 26 gives {26, 2}, as the new FillColor is copied to BackColor. That second change must not
    // be redirected to 26 again, or the two would chase each other.
    std::vector<DWORD> expected;
    if (GetParam().borrowed) expected.push_back(GetParam().index);
    if (GetParam().index == PROP_FillColor) expected.push_back(2);  // FillColor mirrors itself into BackColor
    EXPECT_EQ(redirectedTo, expected);
}

INSTANTIATE_TEST_SUITE_P(Indices, ColourPopup,
                         ::testing::Values(PopupCase{24, true}, PopupCase{26, true}, PopupCase{27, true},
                                           PopupCase{28, true}, PopupCase{29, true}, PopupCase{22, false},
                                           PopupCase{23, false}, PopupCase{25, false}));

// ---- Range rules ------------------------------------------------------------
struct RangeCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    WORD index;
    LONG value;
    LONG result;
};

class RangeRules : public Control, public ::testing::WithParamInterface<RangeCase> {
protected:
    void SetUp() override {
        Control::SetUp();
        ASSERT_EQ(host.CreateWindowFor(control), 0);
        LoadLines(10);  // 100 bytes, 10 lines
        ASSERT_EQ(host.SetProperty(control, PROP_SelStart, 10), 0);
        ASSERT_EQ(host.SetProperty(control, PROP_TopLineNumber, 3), 0);
    }
};

TEST_P(RangeRules, RefusesOutOfRangeWith380AndChangesNothing) {
    const auto& c = GetParam();
    // A byte copy of the whole 158-byte record, so a refused value that touches any field is
    // caught, not just one that changes the property itself.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(&Record()), reinterpret_cast<BYTE*>(&Record()) + 158);
    EXPECT_EQ(host.SetProperty(control, c.index, c.value), c.result);
    const std::vector<BYTE> after(reinterpret_cast<BYTE*>(&Record()), reinterpret_cast<BYTE*>(&Record()) + 158);
    if (c.result != 0) {
        EXPECT_EQ(before, after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeRules,
    ::testing::Values(RangeCase{"SelStart0", PROP_SelStart, 0, 0}, RangeCase{"SelStartEnd", PROP_SelStart, 100, 0},
                      RangeCase{"SelStartPast", PROP_SelStart, 101, ERR_INVALID_PROPERTY_VALUE}, RangeCase{"SelStartNeg", PROP_SelStart, -1, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"SelLengthBack", PROP_SelLength, -10, 0}, RangeCase{"SelLengthToEnd", PROP_SelLength, 90, 0},
                      RangeCase{"SelLengthBeforeStart", PROP_SelLength, -11, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"SelLengthPastEnd", PROP_SelLength, 91, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"SelLengthHuge", PROP_SelLength, INT32_MAX, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"SelLengthHugeNeg", PROP_SelLength, INT32_MIN, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"Top0", PROP_TopLineNumber, 0, 0}, RangeCase{"TopLast", PROP_TopLineNumber, 10, 0},
                      RangeCase{"TopPast", PROP_TopLineNumber, 11, ERR_INVALID_PROPERTY_VALUE}, RangeCase{"TopNeg", PROP_TopLineNumber, -1, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"Max0", PROP_MaxLine, 0, 0}, RangeCase{"MaxAtTop", PROP_MaxLine, 3, 0},
                      RangeCase{"MaxBelowTop", PROP_MaxLine, 2, ERR_INVALID_PROPERTY_VALUE}, RangeCase{"MaxPast", PROP_MaxLine, 11, ERR_INVALID_PROPERTY_VALUE},
                      RangeCase{"Min0", PROP_MinLine, 0, 0}, RangeCase{"MinLast", PROP_MinLine, 10, 0},
                      RangeCase{"MinPast", PROP_MinLine, 11, ERR_INVALID_PROPERTY_VALUE}, RangeCase{"MinNeg", PROP_MinLine, -1, ERR_INVALID_PROPERTY_VALUE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, ViewLimitsPullTheTopLine) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    LoadLines(10);
    // Raising the top to 8 first matters: MaxLine 9 is accepted only because it is not below the
    // top line.
    ASSERT_EQ(host.SetProperty(control, PROP_TopLineNumber, 8), 0);
    ASSERT_EQ(host.SetProperty(control, PROP_MaxLine, 9), 0);
    EXPECT_EQ(Record().LastLine, 9);
    ASSERT_EQ(host.SetProperty(control, PROP_TopLineNumber, 9), 0);
    // Zero lifts the limit, so LastLine goes from 9 back to the file's 10 lines.
    ASSERT_EQ(host.SetProperty(control, PROP_MaxLine, 0), 0);
    EXPECT_EQ(Record().LastLine, 10);
    ASSERT_EQ(host.SetProperty(control, PROP_TopLineNumber, 2), 0);
    // The top line is 2, above the new minimum of 4, so it is moved to 4. Lifting the minimum
    // afterwards does not move it back.
    ASSERT_EQ(host.SetProperty(control, PROP_MinLine, 4), 0);
    EXPECT_EQ(Record().TopLineNumber, 4);
    ASSERT_EQ(host.SetProperty(control, PROP_MinLine, 0), 0);
    EXPECT_EQ(Record().MinLine, 1) << "MinLine 0 stores 1";
    EXPECT_EQ(Record().TopLineNumber, 4);
    // MaxLine below the top pulls the top down.
    ASSERT_EQ(host.SetProperty(control, PROP_TopLineNumber, 4), 0);
    // The lowest limit other than 0 that is accepted with the top at 4, so the top line stays
    // where it is.
    ASSERT_EQ(host.SetProperty(control, PROP_MaxLine, 4), 0);
    EXPECT_EQ(Record().TopLineNumber, 4);
}

struct CheckCase {
    const char* name;
    WORD index;
    LONG value;
    LONG result;
    INT16 storedTabs;  // ExpandTabs afterwards
};

class CheckRules : public Control, public ::testing::WithParamInterface<CheckCase> {};

// The check message has an effect of its own: an accepted ExpandTabs value is already in the
// record when it returns. Only the low 16 bits count, read as signed, so 0x00010008 stores 8 and
// 0x0000FFFF stores -1. A refused 257 leaves the initial 0, and checking another property does not
// touch the field.
TEST_P(CheckRules, ExpandTabsLimit) {
    const auto& c = GetParam();
    EXPECT_EQ(host.Send(control, VBM_CHECKPROPERTY, c.index, c.value), c.result);
    EXPECT_EQ(Record().ExpandTabs, c.storedTabs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckRules,
    ::testing::Values(CheckCase{"tabs256", PROP_ExpandTabs, 256, 0, 256}, CheckCase{"tabs257", PROP_ExpandTabs, 257, ERR_INVALID_PROPERTY_VALUE, 0},
                      CheckCase{"tabsMinus1", PROP_ExpandTabs, -1, 0, -1},
                      CheckCase{"tabsLow16Bits", PROP_ExpandTabs, 0x00010008, 0, 8},
                      CheckCase{"tabsLow16Negative", PROP_ExpandTabs, 0x0000FFFF, 0, -1},
                      CheckCase{"bevelSize", PROP_BevelSize, 5, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: 80 characters pass and 81 are refused.
TEST_F(Control, SearchDialogTextUpTo80Characters) {
    EXPECT_EQ(host.CheckStringProperty(control, PROP_SearchDialog, std::string(80, 'a')), 0);
    EXPECT_EQ(host.CheckStringProperty(control, PROP_SearchDialog, std::string(81, 'a')), ERR_INVALID_PROPERTY_VALUE);
    EXPECT_EQ(host.CheckStringProperty(control, PROP_SearchDialog, ""), 0);
}

TEST_F(Control, GetPropertyAnswersOnlyItsOwn) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    LoadLines(4);
    ASSERT_EQ(host.SetProperty(control, PROP_SelStart, 12), 0);
    // A negative length selects backwards from the start at 12 and must be returned with its sign.
    ASSERT_EQ(host.SetProperty(control, PROP_SelLength, -2), 0);
    LONG v = 0;
    EXPECT_EQ(host.GetProperty(control, PROP_SelStart, &v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(host.GetProperty(control, PROP_SelLength, &v), 0);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(host.GetProperty(control, PROP_SelText, &v), 0);
    EXPECT_EQ(host.StringText(HSZ(v)), "") << "a host string, empty until the selection text exists";
    // Emptied so that the count below covers only the TopLineNumber request. The selection
    // properties are answered by the control, while this one is passed on for the host to read.
    host.calls.clear();
    host.GetProperty(control, PROP_TopLineNumber, &v);
    EXPECT_EQ(host.CountCalls(HS_DefaultProcedure), 1u) << "the host reads that one itself";
}

TEST_F(Control, SetFillColorMirrorsIntoBackColor) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    host.calls.clear();
    EXPECT_EQ(host.SetProperty(control, PROP_FillColor, 0x00FF0000), 0);
    EXPECT_EQ(DWORD(Record().FillColor), 0x00FF0000u);
    ASSERT_EQ(host.CountCalls(HS_SetPropertyThroughHost), 1u);
    // The field is 16 bits wide, so only the low half of 0x00050004 is stored.
    EXPECT_EQ(host.SetProperty(control, PROP_BevelStyle, 0x00050004), 0);
    EXPECT_EQ(Record().BevelStyle, 4);
}

TEST_F(Control, UnhandledMessagesReachTheDefaultProcedure) {
    ASSERT_EQ(host.CreateWindowFor(control), 0);
    // Defaults for this very message (a press also passes on the WM_SETFOCUS it causes).
    auto defaultsFor = [&](UINT msg) {
        size_t n = 0;
        // The size is tested first because not every recorded call has a third argument. A match
        // adds 1 to the count.
        for (const Call& c : host.calls) n += c.service == HS_DefaultProcedure && c.args.size() > 2 && c.args[2] == msg;
        return n;
    };
    // Messages the control reacts to are in the list as well, and these too must be passed on
    // exactly once.
    for (UINT msg : {UINT(WM_KEYDOWN), UINT(WM_VSCROLL), UINT(WM_LBUTTONDOWN), UINT(0x1022), UINT(0x0400)}) {
        host.calls.clear();
        host.Send(control, msg, 1, 2);
        ASSERT_EQ(defaultsFor(msg), 1u) << msg;
    }
    // The paint and the erase are the control's own: they return 0 and stop there.
    for (UINT msg : {UINT(WM_PAINT), UINT(WM_ERASEBKGND)}) {
        host.calls.clear();
        EXPECT_EQ(host.Send(control, msg, 0, 0), 0) << msg;
        // No default processing of any kind may happen here, so the count is not limited to the
        // message sent.
        EXPECT_EQ(host.CountCalls(HS_DefaultProcedure), 0u) << msg;
    }
}

}  // namespace
