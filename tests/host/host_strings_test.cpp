// Host strings through the service entry, as the module uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "kv16/kernel.h"
#include "kvhost/testing.h"

namespace {

using kvhost::testing::CallService;

// The blocks of caller texts live until TearDown, so a far pointer from CallerText is good for the
// whole test. They are freed before the host stops.
class HostStrings : public HostTest {
protected:
    void SetUp() override { StartHost(); }
    // A text in a block of the caller's, as the module passes it.
    FARPTR CallerText(const std::string& text) {
        // One byte more than the text, for the terminating zero that the copy below includes.
        const HGLOBAL block = GlobalAlloc(GHND, DWORD(text.size() + 1));
        blocks_.push_back(block);
        const FARPTR far = GlobalLock(block);
        std::memcpy(FarToNative(far), text.c_str(), text.size() + 1);
        return far;
    }
    void TearDown() override {
        for (HGLOBAL block : blocks_) GlobalFree(block);
        HostTest::TearDown();
    }
    static std::string TextOf(FARPTR far) {
        // A null pointer reads as "<null>", so a missing text cannot pass for an empty one.
        const char* p = static_cast<const char*>(FarToNative(far));
        return p ? p : "<null>";
    }
    std::vector<HGLOBAL> blocks_;
};

TEST_F(HostStrings, NewStringIsACopyOfTheCallersText) {
    const FARPTR text = CallerText("Hello");
    const HSZ hsz = CallService(HS_NewHostString, {1, text});
    ASSERT_NE(hsz, 0u);
    // Overwrites the five letters and leaves the terminator. Had the host kept the caller's
    // pointer, the text would now read "World".
    std::memcpy(FarToNative(text), "World", 5);  // the caller changes its buffer
    EXPECT_EQ(TextOf(CallService(HS_HostStringText, {hsz})), "Hello");
    EXPECT_NE(CallService(HS_HostStringText, {hsz}), text);
    CallService(HS_FreeHostString, {hsz});
}

TEST_F(HostStrings, LockedTextStaysInPlaceAndFreeReleasesIt) {
    // Counts are compared with this start value, since the running host and its control may hold
    // strings of their own.
    const size_t live = kvhost::testing::LiveHostStrings();
    const HSZ hsz = CallService(HS_NewHostString, {1, CallerText("abc")});
    const FARPTR locked = CallService(HS_LockHostString, {hsz});
    // An allocation between locking and reading gives the host a reason to move blocks; the locked
    // text must keep its address all the same.
    const HSZ other = CallService(HS_NewHostString, {1, CallerText("other")});  // a host allocation
    EXPECT_EQ(CallService(HS_HostStringText, {hsz}), locked);
    EXPECT_EQ(TextOf(locked), "abc");
    CallService(HS_UnlockHostString, {hsz});
    CallService(HS_FreeHostString, {hsz});
    CallService(HS_FreeHostString, {other});
    EXPECT_EQ(kvhost::testing::LiveHostStrings(), live);
    EXPECT_EQ(CallService(HS_HostStringText, {hsz}), 0u) << "a freed handle has no text";
}

TEST_F(HostStrings, EmptyAndHighBytesSurviveTheCopy) {
    // The empty text must come back as a real, empty string: a null would read as "<null>" and
    // fail.
    for (const std::string& text : {std::string(), std::string("\xE4\xF6\xFC\x01 tab\t", 8)}) {
        const HSZ hsz = CallService(HS_NewHostString, {1, CallerText(text)});
        EXPECT_EQ(TextOf(CallService(HS_HostStringText, {hsz})), text);
        CallService(HS_FreeHostString, {hsz});
    }
}

}  // namespace
