// The relocation stress mode: a record pointer kept across a host string
// operation must fail loudly, not keep working by luck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host_fixture.h"
#include "kv16/kernel.h"
#include "kvhost/testing.h"

namespace {

using kvhost::testing::CallService;

// With relocation stress on, a host string operation moves a control's record to another block and
// leaves the old address unusable. Each test takes the record's address, makes a string service
// call, then looks at what became of that address: through the far pointer, through an observer
// callback, or by a read that must crash. The control is made afresh for every test, before stress
// is switched on.
class Relocation : public HostTest {
protected:
    void SetUp() override {
        StartHost();
        control_ = NewControl();
        kvhost::testing::SetRelocationStress(true);
    }
    void TearDown() override {
        // The observer goes first: its lambda refers to locals of a test body that has already
        // returned.
        kvhost::testing::SetRelocationObserver(nullptr);
        kvhost::testing::SetRelocationStress(false);
        HostTest::TearDown();
    }
    // The module's way to its record: the far pointer of LocateRecord.
    BYTE* LocatedRecord() {
        return static_cast<BYTE*>(FarToNative(CallService(HS_LocateRecord, {control_->Handle()})));
    }
    HSZ MakeString(const char* text) {
        // GHND zeroes the block; its 16 bytes take at most 15 characters and the terminator.
        const HGLOBAL h = GlobalAlloc(GHND, 16);
        const FARPTR far = GlobalLock(h);
        std::strcpy(static_cast<char*>(FarToNative(far)), text);
        const HSZ hsz = CallService(HS_NewHostString, {HIWORD(control_->Handle()), far});
        GlobalUnlock(h);
        GlobalFree(h);
        return hsz;
    }
    kvhost::Control* control_ = nullptr;
};

TEST_F(Relocation, RecordMovesAtHostStringOperationAndKeepsItsBytes) {
    const FARPTR before = CallService(HS_LocateRecord, {control_->Handle()});
    const auto bytes = control_->RecordBytes();
    const HSZ hsz = MakeString("x");
    const FARPTR after = CallService(HS_LocateRecord, {control_->Handle()});
    EXPECT_NE(after, before);
    EXPECT_EQ(FarToNative(before), nullptr) << "the old far pointer must be dead";
    EXPECT_EQ(control_->RecordBytes(), bytes);
    CallService(HS_FreeHostString, {hsz});
}

TEST_F(Relocation, StaleRecordPointerSeesPoisonBeforeTheOldBlockIsFreed) {
    BYTE* stale = LocatedRecord();
    ASSERT_NE(stale, nullptr);
    bool sawPoison = false;
    kvhost::testing::SetRelocationObserver([&](HCTL control, const uint8_t* old, size_t size) {
        // Other records may move too, so only this one counts. The poison is read inside the
        // callback, before the old block is freed.
        if (control != control_->Handle() || old != stale) return;
        sawPoison = size == 158 && std::all_of(stale, stale + size, [](BYTE b) { return b == kvhost::testing::kRecordPoison; });
    });
    CallService(HS_HostStringText, {0});  // any host string operation
    EXPECT_TRUE(sawPoison);
    EXPECT_NE(LocatedRecord(), stale);
}

#if defined(__SANITIZE_ADDRESS__)
#define KVFD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested, because a preprocessor without __has_feature could not parse the call in a shared
// condition.
#define KVFD_ASAN 1
#endif
#endif

#ifdef KVFD_ASAN
TEST_F(Relocation, StaleRecordPointerIsUseAfterFreeUnderTheSanitizer) {
    // This style runs the test again in a new process, which takes the crash.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile BYTE* stale = LocatedRecord();
            CallService(HS_HostStringText, {0});
            (void)stale[0];
        },
        "heap-use-after-free");
}
#endif

}  // namespace
