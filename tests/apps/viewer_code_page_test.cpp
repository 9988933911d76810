// Patterns from every source on a file shown in Windows-1252: its own
// letters (Š Œ Ž Ÿ and their small forms, ÿ with Ÿ) fold in the search, n,
// the filter and the highlighting as À..Þ do, while an ISO-8859-1 file's
// controls there do not; the rules and the history, written in UTF-8, are
// read in the code page shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "byte_strings.h"
#include "kv16/gdi.h"
#include "search_history.h"
#include "viewer_session.h"

namespace {

using namespace viewer_session;

constexpr UINT kKeyA = 'A', kKeyR = 'R';

class ViewerCodePage : public ViewerSession {
protected:
    void SetUp() override {
        ViewerSession::SetUp();
        setenv("XDG_CONFIG_HOME", "/nonexistent/kvfd-test", 1);  // no rules file of the user's
    }
    std::string ResultsText() {
        program_->FinishResults();
        Pump();
        kvhost::Value name;
        if (!program_->Results()) {
            ADD_FAILURE() << "no results view";
            return {};
        }
        EXPECT_TRUE(program_->Results()->Get("FileName", &name).Ok());
        std::ifstream in(name.text, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The boxes of the main view's last paint in `colour`.
    size_t BoxesIn(logscan::Rgb colour) const {
        size_t n = 0;
        for (const HighlightBox& box : program_->MainHighlighter()->Boxes()) n += box.colour == colour;
        return n;
    }
};

std::string Escaped(unsigned char letter) { return std::string("x") + HexEscape(letter) + "y"; }

// Each pair on a file of "x<small>y" then "x<capital>y", in any case: the
// search for one finds the other first and n the next, the filter takes
// both lines, the other line's match is highlighted; on ISO-8859-1 (read
// through a UTF-8 spool, its 0x80-0x9F controls) only the line itself.
TEST_F(ViewerCodePage, Windows1252LettersFoldInEverySearchPath) {
    const struct {
        unsigned char capital, small;
    } pairs[] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0xC9, 0xE9}};
    const struct {
        const char* name;
        bool iso8859;
        bool literal;
        std::string (*pattern)(unsigned char letter);  // as typed in the code page shown
    } forms[] = {
        {"regex", false, false, [](unsigned char l) { return std::string("x") + Byte(l) + "y"; }},
        {"literal", false, true, [](unsigned char l) { return std::string("x") + Byte(l) + "y"; }},
        {"class", false, false, [](unsigned char l) { return std::string("x[") + Byte(l) + "]y"; }},
        {"escape", false, false, Escaped},
        {"iso-8859-1", true, false, Escaped},
    };
    for (const auto& form : forms) {
        for (const auto& [capital, small] : pairs) {
            if (form.iso8859 && capital >= 0xA0) continue;  // É folds in every code
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(capital));
            const std::string text = "first\nx" + Byte(small) + "y\nx" + Byte(capital) + "y\n";
            ViewOptions options;
            if (form.iso8859) options.transcodeFrom = "iso-8859-1";
            else options.encoding = Encoding::Latin1;
            ASSERT_NO_FATAL_FAILURE(Start(WriteFile("letters.log", text), options));
            program_->Source().WaitForEnd();
            Poll();
            Press(kKeyA, true);  // any case
            if (form.literal) Press(kKeyR, true);
            const std::string typed = form.pattern(capital);
            Type("/" + typed);
            Press(VK_RETURN);
            Pump();
            const bool folds = !form.iso8859;
            // The spool holds each control as two bytes of UTF-8.
            const long secondLine = form.iso8859 ? 11 : 10;
            EXPECT_EQ(Number("SelStart"), folds ? 6 : secondLine) << Status();
            EXPECT_EQ(BoxesIn(kMatchColour), folds ? 1u : 0u) << "the other line's match";
            if (folds) {
                Type("n");
                Pump();
                EXPECT_EQ(Number("SelStart"), secondLine) << Status();
            }
            Type("&");
            Press(kKeyA, true);
            if (form.literal) Press(kKeyR, true);
            Type(typed);
            Press(VK_RETURN);
            Pump();
            const std::string smallRow = "2: x" + (form.iso8859 ? "\xC2" + Byte(small) : Byte(small)) + "y\n";
            const std::string capitalRow = "3: x" + (form.iso8859 ? "\xC2" + Byte(capital) : Byte(capital)) + "y\n";
            EXPECT_EQ(ResultsText(), folds ? smallRow + capitalRow : capitalRow);
            program_->Stop();
            program_.reset();
        }
    }
}

// A rule written in UTF-8 (é, and Š with "(?i)") tints its lines on a
// UTF-8 file and on the Windows-1252 file opened after it.
TEST_F(ViewerCodePage, HighlightRulesAreReadInTheCodePageShown) {
    const logscan::Rgb green{0, 255, 0}, blue{0, 0, 255};
    ViewOptions options;
    options.highlights = {"caf\xC3\xA9=#00ff00", "(?i)\xC5\xA0TOP=#0000ff"};  // café, ŠTOP
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("utf8.log", "le caf\xC3\xA9 noir\n\xC5\xA1top\nplain\n"), options));
    ASSERT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(BoxesIn(green), 1u);
    EXPECT_EQ(BoxesIn(blue), 1u);
    // Long enough for the encoding guess to take it for Windows-1252.
    const std::string cp1252 = "le caf\xE9 est pr\xEAt, la cr\xE8me br\xFBl\xE9\x65 aussi: d\xE9j\xE0 servi\n"
                               "\x9Atop\nplain\n";
    program_->Open(WriteFile("cp1252.log", cp1252));
    Pump();
    ASSERT_EQ(GetACP(), kCodePageAnsi);
    EXPECT_EQ(BoxesIn(green), 1u) << "\xE9 is the byte the file holds";
    EXPECT_EQ(BoxesIn(blue), 1u) << "\x9A folds with \x8A";
}

// Up in the search question on a Windows-1252 file passes over what it
// cannot hold (the history is UTF-8) and gives the rest in its bytes.
TEST_F(ViewerCodePage, TheHistoryIsRecalledInTheCodePageShown) {
    const std::string file = std::string(std::getenv("XDG_STATE_HOME")) + "/kvfd/search_history";
    {
        logscan::SearchHistory before(file);
        before.Add("caf\xC3\xA9");
        before.Add("\xD0\xB2\xD0\xBE\xD1\x88\xD1\x91\xD0\xBB");  // вошёл
        ASSERT_TRUE(before.Save());
    }
    ViewOptions options;
    options.encoding = Encoding::Latin1;
    ASSERT_NO_FATAL_FAILURE(Start(WriteFile("cp1252.log", "first\nun caf\xE9\n"), options));
    Type("/");
    Press(VK_UP);
    Pump();
    EXPECT_EQ(Status(), "Search for (regular expression, match case): caf\xE9_   (Enter: go, Escape: cancel)");
    Press(VK_RETURN);
    Pump();
    EXPECT_EQ(Number("SelStart"), 9) << Status();
}

}  // namespace
