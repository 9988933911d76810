// Saved properties: written to a form file and loaded back before the window exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "test_temp_path.h"
#include "kv16/user.h"

namespace {

class FormFile : public HostTest {
protected:
    void SetUp() override { StartHost(); }
    std::string Path(const char* name) { return TestTempPath(name); }
};

// Checks both halves apart: first the text that SaveFormFile writes, then the values that
// LoadFormFile makes of it. An error made the same way in writing and reading would pass a mere
// round trip.
TEST_F(FormFile, SavedPropertiesRoundTrip) {
    kvhost::Control* fd = NewControl("viewer");
    ASSERT_TRUE(fd->Set("BevelStyle", 1).Ok());
    ASSERT_TRUE(fd->Set("ScrollBars", 3).Ok());
    ASSERT_TRUE(fd->Set("TextColor", int32_t(0x00336699)).Ok());
    ASSERT_TRUE(fd->Set("[31]", 1).Ok());
    // A quote and a tab cannot stand as they are inside a quoted value, so this name forces the
    // escapes \" and \t that the check of the file text looks for.
    ASSERT_TRUE(fd->Set("FontName", "Courier \"New\"\t").Ok());
    // Given a value on purpose: were it left empty, its absence from the file would prove less.
    ASSERT_TRUE(fd->Set("FindString", "not saved").Ok());
    ASSERT_TRUE(fd->Set("Left", 33).Ok());
    const std::string path = Path("kvhost_form.kvf");
    std::string error;
    ASSERT_TRUE(form_->SaveFormFile(path, &error)) << error;

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Begin KvFileDisplay viewer\n"), std::string::npos);
    EXPECT_NE(text.str().find("  BevelStyle = 1\n"), std::string::npos);
    // Colours are written in hexadecimal with all eight digits, while the other numbers here are
    // decimal.
    EXPECT_NE(text.str().find("  TextColor = &H00336699\n"), std::string::npos);
    EXPECT_NE(text.str().find("  [31] = 1\n"), std::string::npos);
    EXPECT_NE(text.str().find("  FontName = \"Courier \\\"New\\\"\\t\"\n"), std::string::npos);
    EXPECT_EQ(text.str().find("FindString"), std::string::npos) << "only saved properties";

    // Loading goes into a second form because form_ still holds a control named viewer, and a file
    // that repeats a name already in the form is refused.
    kvhost::Form* loaded = host().CreateForm(400, 300);
    ASSERT_TRUE(loaded->LoadFormFile(path, &error)) << error;
    kvhost::Control* copy = loaded->Find("viewer");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Number(copy, "BevelStyle"), 1);
    EXPECT_EQ(Number(copy, "ScrollBars"), 3);
    EXPECT_EQ(Number(copy, "[31]"), 1);
    EXPECT_EQ(Number(copy, "Left"), 33);
    EXPECT_EQ(Text(copy, "FontName"), "Courier \"New\"\t");
    EXPECT_EQ(Text(copy, "FindString"), "");
    // ScrollBars came before the window: it was made with both bars at once.
    EXPECT_NE(DWORD(GetWindowLong(copy->Window(), GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL), 0);
}

TEST_F(FormFile, BadLinesAreReportedWithTheirNumber) {
    const std::string path = Path("kvhost_bad.kvf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFormFile reads it.
    std::ofstream(path) << "Begin KvFileDisplay a\n  BevelStyle = 9\nEnd\n";
    std::string error;
    EXPECT_FALSE(form_->LoadFormFile(path, &error));
    // A refused value is reported with line and control name; the line below that cannot be parsed
    // is reported with its line alone.
    EXPECT_NE(error.find(":2: a: Invalid property value"), std::string::npos) << error;
    std::ofstream(path) << "Begin KvFileDisplay b\n  BevelStyle 1\nEnd\n";
    EXPECT_FALSE(form_->LoadFormFile(path, &error));
    EXPECT_NE(error.find(":2: expected NAME = VALUE"), std::string::npos) << error;
}

// Every saved property of every control comes back as it was, odd texts included.
TEST_F(FormFile, TwoControlsComeBackWithEverySavedValue) {
    kvhost::Control* a = NewControl("a");
    kvhost::Control* b = NewControl("b");
    // Holds what a quoted text format can easily damage: a quote, a backslash, a control
    // character, bytes above 0x7F and a tab.
    const std::string odd = std::string("q\"uo\\te \x01 caf\xE4 \xFF") + "\t|";
    // The colour 0x80000008 has its top bit set, so it is a negative int32_t and must keep its
    // sign bit through the file.
    const std::pair<const char*, kvhost::Value> settingsA[] = {
        {"Caption", odd.c_str()}, {"FontName", "Courier New"}, {"FontSize", 12}, {"FontItalic", -1},
        {"TextColor", int32_t(0x80000008)}, {"FillColor", int32_t(0x00FFEEDD)}, {"BevelStyle", 2},
        {"BorderStyle", 1}, {"BevelSize", 4}, {"ScrollBars", 2}, {"[31]", 1}, {"Left", 7}, {"Top", 9},
    };
    // Mostly different properties from those of a, so values that land on the wrong control show
    // up in the comparison. The empty Caption must come back empty too.
    const std::pair<const char*, kvhost::Value> settingsB[] = {
        {"Caption", ""}, {"LightColor", int32_t(0x00010203)}, {"ShadowColor", int32_t(0x80000010)},
        {"BevelStyle", 1}, {"Width", 150}, {"Height", 60}, {"Enabled", 0},
    };
    for (const auto& [name, value] : settingsA) ASSERT_TRUE(a->Set(name, value).Ok()) << name;
    for (const auto& [name, value] : settingsB) ASSERT_TRUE(b->Set(name, value).Ok()) << name;
    const std::string path = Path("kvhost_two.kvf");
    std::string error;
    ASSERT_TRUE(form_->SaveFormFile(path, &error)) << error;

    kvhost::Form* loaded = host().CreateForm(400, 300);
    ASSERT_TRUE(loaded->LoadFormFile(path, &error)) << error;
    ASSERT_EQ(loaded->Controls().size(), 2u);
    int compared = 0;
    for (kvhost::Control* original : {a, b}) {
        kvhost::Control* copy = loaded->Find(original->Name());
        ASSERT_NE(copy, nullptr) << original->Name();
        for (const kvhost::PropertyInfo& p : host().Class().properties) {
            // Properties that are not saved may differ between original and copy. Standard entries
            // without a name are left out as well; other nameless ones are still compared.
            if (!p.Saved() || (p.standard && p.name.empty())) continue;
            kvhost::Value want, got;
            // Reading by index reaches properties that have no name to ask for.
            ASSERT_TRUE(original->GetIndex(p.index, &want).Ok()) << p.name;
            ASSERT_TRUE(copy->GetIndex(p.index, &got).Ok()) << p.name;
            EXPECT_EQ(got, want) << original->Name() << "." << p.name << " [" << p.index << "]";
            ++compared;
        }
    }
    // Guards against a loop that skips every property and so passes without comparing anything.
    EXPECT_GT(compared, 0);
    // The loop compares the copy with the original only. These checks use the values that were
    // set, so a value already wrong in the original would be noticed.
    EXPECT_EQ(Text(loaded->Find("a"), "Caption"), odd);
    EXPECT_EQ(Number(loaded->Find("a"), "[31]"), 1);
    EXPECT_EQ(Number(loaded->Find("b"), "ShadowColor"), int32_t(0x80000010));
}

// A file with an error names its line and leaves the form as it was.
TEST_F(FormFile, AFaultyFileMakesNothing) {
    const std::string good = "Begin KvFileDisplay ok\n  BevelSize = 2\nEnd\n";  // lines 1 to 3
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"unknown property", good + "Begin KvFileDisplay x\n  Colour = 1\nEnd\n", ":5: unknown property Colour"},
        {"value out of range", good + "Begin KvFileDisplay x\n  Left = 1\n  BevelStyle = 9\nEnd\n",
         ":6: x: Invalid property value"},
        {"text for a number", good + "Begin KvFileDisplay x\n  BevelSize = \"two\"\nEnd\n", ":5: x: Type mismatch"},
        {"bad number", good + "Begin KvFileDisplay x\n  BevelSize = 2x\nEnd\n", ":5: bad number 2x"},
        {"bad escape", good + "Begin KvFileDisplay x\n  Caption = \"a\\q\"\nEnd\n", ":5: "},
        {"missing End", good + "Begin KvFileDisplay x\n  BevelSize = 1\n", ":4: x has no End"},
        {"name used twice", good + "Begin KvFileDisplay ok\nEnd\n", ":4: a control named ok exists already"},
        {"other class", "Begin Label x\nEnd\n", ":1: expected Begin KvFileDisplay NAME"},
    };
    const std::string path = Path("kvhost_faulty.kvf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(form_->LoadFormFile(path, &error));
        // The expected text starts with the path, so the line number must follow it directly. For
        // the bad escape only the position is checked, not the wording.
        EXPECT_NE(error.find(path + c.error), std::string::npos) << error;
        // All cases load into the same form_, so a control left by one would make the next fail on
        // the name ok. The message calls front() only when the check fails, when the list is not
        // empty.
        EXPECT_TRUE(form_->Controls().empty()) << "left " << form_->Controls().front()->Name();
    }
}

}  // namespace
