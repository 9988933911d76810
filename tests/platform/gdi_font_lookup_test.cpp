// Face names looked up among the installed fonts (the DejaVu fonts are).
#include "gdi_fixture.h"
#include "kv16/testing.h"

namespace {

using FontLookup = GdiTest;

std::vector<COLORREF> Drawn(const char* face, const char* text) {
    TextCanvas c(120, 20, face, -13);
    RECT r{0, 0, 120, 20};
    DrawText(c.dc(), text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    return c.Colours();
}

TEST_F(FontLookup, InstalledClassicGenericAndUnknownNames) {
    struct Case {
        const char* face;
        bool installed;
    } cases[] = {
        {"Courier New", true},       {"MS Sans Serif", true},   {"DejaVu Sans Mono", true},
        {"dejavu sans mono", true},  {"DejaVuSansMono", true},  {"DejaVu Serif", true},
        {"monospace", true},         {"sans-serif", true},      {"", true},
        {"No Such Face 4711", false}, {"DejaVu Sans Mon", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFontInstalled(c.face), c.installed ? TRUE16 : FALSE16) << c.face;
    EXPECT_FALSE(IsFontInstalled(nullptr));
}

// An installed face is drawn with its own file, not with a stand-in.
TEST_F(FontLookup, InstalledFaceIsTheOneDrawn) {
    TextCanvas mono(10, 10, "DejaVu Sans Mono", -13);
    const TEXTMETRIC tm = mono.Metrics();
    EXPECT_EQ(tm.tmPitchAndFamily & 1, 0) << "fixed pitch";
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, 0x30);
    EXPECT_EQ(LOWORD(GetTextExtent(mono.dc(), "iiii", 4)), LOWORD(GetTextExtent(mono.dc(), "WWWW", 4)));
    EXPECT_EQ(Drawn("DejaVu Sans Mono", "Mono 123"), Drawn("Courier New", "Mono 123"));
    EXPECT_EQ(Drawn("monospace", "Mono 123"), Drawn("Courier New", "Mono 123"));
    EXPECT_NE(Drawn("DejaVu Serif", "Serif"), Drawn("DejaVu Sans", "Serif"));
}

TEST_F(FontLookup, UnknownFaceKeepsTheSansStandIn) {
    EXPECT_EQ(Drawn("No Such Face 4711", "Hello"), Drawn("Arial", "Hello"));
}

TEST_F(FontLookup, TestFontFolderIsNotLeftForTheInstalledFonts) {
    SetFontDirectoryForTests("/nonexistent-font-directory");
    EXPECT_FALSE(IsFontInstalled("DejaVu Sans Mono"));
    EXPECT_FALSE(IsFontInstalled("Courier New"));
    TextCanvas c(10, 10, "DejaVu Sans Mono", -13);
    EXPECT_EQ(c.Metrics().tmAveCharWidth, 8);  // the built-in font
}

// Without the lookup a generic name keeps its kind of face. (The DejaVu
// folder named another way holds the stand-ins but is a folder for tests.)
TEST_F(FontLookup, GenericNamesHaveStandInsOfTheirKind) {
    SetFontDirectoryForTests("/usr/share/fonts/truetype/dejavu/.");
    ASSERT_FALSE(IsFontInstalled("DejaVu Sans Mono"));
    EXPECT_EQ(Drawn("monospace", "Mono 123"), Drawn("Courier New", "Mono 123"));
    EXPECT_EQ(Drawn("serif", "Serif"), Drawn("Times New Roman", "Serif"));
}

}  // namespace
