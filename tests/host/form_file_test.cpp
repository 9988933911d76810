// Saved properties: written to a form file and loaded back before the window exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "kv16/user.h"

namespace {

class FormFile : public HostTest {
protected:
    void SetUp() override { StartHost(); }
    std::string Path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }
};

TEST_F(FormFile, SavedPropertiesRoundTrip) {
    kvhost::Control* fd = NewControl("viewer");
    ASSERT_TRUE(fd->Set("BevelStyle", 1).Ok());
    ASSERT_TRUE(fd->Set("ScrollBars", 3).Ok());
    ASSERT_TRUE(fd->Set("TextColor", int32_t(0x00336699)).Ok());
    ASSERT_TRUE(fd->Set("[31]", 1).Ok());
    ASSERT_TRUE(fd->Set("FontName", "Courier \"New\"\t").Ok());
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
    EXPECT_NE(text.str().find("  TextColor = &H00336699\n"), std::string::npos);
    EXPECT_NE(text.str().find("  [31] = 1\n"), std::string::npos);
    EXPECT_NE(text.str().find("  FontName = \"Courier \\\"New\\\"\\t\"\n"), std::string::npos);
    EXPECT_EQ(text.str().find("FindString"), std::string::npos) << "only saved properties";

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
    std::ofstream(path) << "Begin KvFileDisplay a\n  BevelStyle = 9\nEnd\n";
    std::string error;
    EXPECT_FALSE(form_->LoadFormFile(path, &error));
    EXPECT_NE(error.find(":3: a: Invalid property value"), std::string::npos) << error;
    std::ofstream(path) << "Begin KvFileDisplay b\n  BevelStyle 1\nEnd\n";
    EXPECT_FALSE(form_->LoadFormFile(path, &error));
    EXPECT_NE(error.find(":2: expected NAME = VALUE"), std::string::npos) << error;
}

}  // namespace
