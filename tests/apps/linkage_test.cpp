// The drawing kit lives in one shared library that the module and kvfd both
// use, so a process that holds the two (kvfd gallery beside a loaded module)
// has one kit and one transparent colour, not a copy in each.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

// Out-of-line functions and the state of the kit. (Inline helpers of its
// headers, such as the FrameParams overload of PaintFrame3D, may be emitted
// wherever they are used.)
const char* const kKitPieces[] = {"DrawText3D(", "DrawBitmapInRect(", "SetTransparentColor(",
                                  "SetBitmapTransparency(", "ResolveColor(", "(anonymous namespace)::transparentColor"};

struct Binary {
    const char* file;  // in the build's bin folder
    bool holdsTheKit;
    const char* usesFromTheKit;  // a kit function it must take from the library; null: none
};

TEST(Linkage, OnlyTheKitsLibraryDefinesTheKit) {
    if (!OnPath("nm")) GTEST_SKIP() << "no nm on PATH";
    const Binary binaries[] = {
        {"libkvfd_drawkit.so", true, nullptr},
        {"KVFDVW.so", false, "DrawText3D("},
        {"kvfd", false, "DrawText3D("},
    };
    for (const Binary& b : binaries) {
        SCOPED_TRACE(b.file);
        const std::string path = ShellQuote(std::string(KVFD_BIN_DIR) + "/" + b.file);
        const CommandResult defined = RunCommand("nm -C --defined-only " + path);
        ASSERT_EQ(defined.status, 0);
        for (const char* piece : kKitPieces)
            EXPECT_EQ(defined.out.find(std::string(" ") + piece) != std::string::npos, b.holdsTheKit) << piece;
        if (!b.usesFromTheKit) continue;
        const CommandResult imported = RunCommand("nm -C -D --undefined-only " + path);
        ASSERT_EQ(imported.status, 0);
        EXPECT_NE(imported.out.find(std::string(" ") + b.usesFromTheKit), std::string::npos);
    }
}

}  // namespace
