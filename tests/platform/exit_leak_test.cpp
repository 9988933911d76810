// At exit the platform lets go of what nobody gave back: the heap forgets
// its blocks, the window tree its windows, and every GDI object carries a
// witness allocation. Under the leak checker each such thing is reported
// with the stack that made it, and a program that gives everything back
// ends clean.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "kv16/gdi.h"
#include "kv16/kernel.h"
#include "kv16/screen.h"
#include "kv16/user.h"

namespace {

bool LeakCheckerOn() {
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options && std::strstr(options, "detect_leaks=1");
#else
    return false;
#endif
}

struct Resource {
    const char* what;
    void (*makeAndExit)(bool giveBack);
    const char* maker;  // the frame that the report must name
};

void BlockAndExit(bool giveBack) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4321);
    if (giveBack) GlobalFree(block);
    std::exit(0);
}

void BrushAndExit(bool giveBack) {
    const HBRUSH brush = CreateSolidBrush(0x00123456);
    if (giveBack) DeleteObject(brush);
    std::exit(0);
}

void WindowAndExit(bool giveBack) {
    InitDesktop(640, 480);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "LeftOver";
    RegisterClass(&wc);
    const HWND window = CreateWindow("LeftOver", "left over", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    if (!window) std::exit(3);
    if (giveBack) DestroyWindow(window);
    std::exit(0);
}

const Resource kResources[] = {
    {"global block", &BlockAndExit, "GlobalAlloc"},
    {"GDI object", &BrushAndExit, "CreateSolidBrush"},
    {"window", &WindowAndExit, "CreateWindow"},
};

TEST(ExitLeakDeathTest, WhatNobodyGaveBackIsReportedWithItsMaker) {
    if (!LeakCheckerOn()) GTEST_SKIP() << "needs the sanitizer build with detect_leaks=1";
    const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    for (const Resource& r : kResources) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(r.makeAndExit(false), failed, std::string("leak of [0-9]+ byte.*in ") + r.maker);
        EXPECT_EXIT(r.makeAndExit(true), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
