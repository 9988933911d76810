// At exit the heap forgets the blocks that nobody freed, so that under the
// leak checker such a block is reported with the stack of its GlobalAlloc,
// and a program that frees everything ends clean.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "kv16/kernel.h"

namespace {

bool LeakCheckerOn() {
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    return options && std::strstr(options, "detect_leaks=1");
#else
    return false;
#endif
}

void AllocateAndExit(bool freeIt) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4321);
    if (freeIt) GlobalFree(block);
    std::exit(0);
}

TEST(KernelExitLeakDeathTest, ABlockNobodyFreedIsReportedWithItsAllocation) {
    if (!LeakCheckerOn()) GTEST_SKIP() << "needs the sanitizer build with detect_leaks=1";
    const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(AllocateAndExit(false), failed, "leak of [0-9]+ byte.*in GlobalAlloc.*in AllocateAndExit");
    EXPECT_EXIT(AllocateAndExit(true), ::testing::ExitedWithCode(0), "");
}

}  // namespace
