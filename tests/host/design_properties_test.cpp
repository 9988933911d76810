// At design time the run-time-only properties are refused, and the reason
// says so rather than calling them unknown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>


#include "host_fixture.h"
#include "test_temp_path.h"

namespace {

// Each test gets a design-mode host of version 0x0300; the mode is what makes the run-time
// properties below refused.
class DesignProperties : public HostTest {
protected:
    void SetUp() override { StartHost(0x0300, /*design=*/true); }
};

TEST_F(DesignProperties, RefusalsNameTheReason) {
    struct Case {
        const char* name;
        const char* text;
    };
    // The expected text repeats the name as the caller spelled it: "seltext" is recognised as
    // SelText but reported in lower case.
    const Case cases[] = {
        {"TopLineNumber", "TopLineNumber is available at run time only"},
        {"seltext", "seltext is available at run time only"},
        {"TotalLines", "TotalLines is available at run time only"},
        {"NoSuchThing", "unknown property NoSuchThing"},
    };
    kvhost::Control* fd = NewControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvhost::Value v;
        // Get and Set must refuse alike. Both kinds of refusal carry the same number, so the text
        // alone tells a run-time property from an unknown one.
        const kvhost::PropError get = fd->Get(c.name, &v);
        EXPECT_EQ(get.number, kvhost::kUnknownProperty);
        EXPECT_EQ(get.text, c.text);
        // The name is judged before the value: SelText is a string property, yet the number 1 gets
        // the same refusal.
        const kvhost::PropError set = fd->Set(c.name, 1);
        EXPECT_EQ(set.number, kvhost::kUnknownProperty);
        EXPECT_EQ(set.text, c.text);
    }
    EXPECT_TRUE(fd->Set("BevelSize", 2).Ok()) << "saved properties stay open";
}

}  // namespace

namespace {

// A form opened and saved again in the design environment keeps its hidden
// saved properties: DisplayMode is saved, though no design-time property.
class DesignFormFile : public HostTest {
protected:
    std::string Path(const char* name) { return TestTempPath(name); }
    // Loads the text as a form file and returns what the form writes when saved straight away. The
    // host is started here because the tests need different versions.
    std::string Reload(uint16_t version, const std::string& text) {
        StartHost(version, /*design=*/true);
        const std::string in = Path("kvhost_design_in.kvf"), out = Path("kvhost_design_out.kvf");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // LoadFormFile opens the file.
        std::ofstream(in) << text;
        std::string error;
        EXPECT_TRUE(form_->LoadFormFile(in, &error)) << error;
        EXPECT_TRUE(form_->SaveFormFile(out, &error)) << error;
        std::ifstream saved(out);
        std::stringstream all;
        all << saved.rdbuf();
        return all.str();
    }
};

// [31] addresses a property by its slot, whose name in the class table is a single blank. The
// newline in the searched text keeps a value such as 10 from passing as 1.
TEST_F(DesignFormFile, HiddenSavedPropertiesSurviveADesignTimeReload) {
    const std::string text = Reload(0x0300, "Begin KvFileDisplay fd1\n  [31] = 1\n  BevelSize = 2\nEnd\n");
    EXPECT_NE(text.find("  [31] = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  BevelSize = 2\n"), std::string::npos) << text;
}

// Slot 43 is the class's own property only below version 0x0200, hence the 0x0100 host. Its value
// must come back as it was read.
TEST_F(DesignFormFile, TheVersionOnePlaceholderSurvivesToo) {
    const std::string text = Reload(0x0100, "Begin KvFileDisplay fd1\n  [43] = 77\n  [31] = 1\nEnd\n");
    EXPECT_NE(text.find("  [43] = 77\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  [31] = 1\n"), std::string::npos) << text;
}

// Reload is not used here, since it expects the load to succeed. The load must fail with the same
// reason that Set gives.
TEST_F(DesignFormFile, RunTimeOnlyPropertiesStayRefusedInAFormFile) {
    StartHost(0x0300, /*design=*/true);
    const std::string in = Path("kvhost_design_bad.kvf");
    std::ofstream(in) << "Begin KvFileDisplay fd1\n  TopLineNumber = 3\nEnd\n";
    std::string error;
    EXPECT_FALSE(form_->LoadFormFile(in, &error));
    EXPECT_NE(error.find("TopLineNumber is available at run time only"), std::string::npos) << error;
}

}  // namespace
