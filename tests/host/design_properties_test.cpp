// At design time the run-time-only properties are refused, and the reason
// says so rather than calling them unknown.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

class DesignProperties : public HostTest {
protected:
    void SetUp() override { StartHost(0x0300, /*design=*/true); }
};

TEST_F(DesignProperties, RefusalsNameTheReason) {
    struct Case {
        const char* name;
        const char* text;
    };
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
        const kvhost::PropError get = fd->Get(c.name, &v);
        EXPECT_EQ(get.number, kvhost::kUnknownProperty);
        EXPECT_EQ(get.text, c.text);
        const kvhost::PropError set = fd->Set(c.name, 1);
        EXPECT_EQ(set.number, kvhost::kUnknownProperty);
        EXPECT_EQ(set.text, c.text);
    }
    EXPECT_TRUE(fd->Set("BevelSize", 2).Ok()) << "saved properties stay open";
}

}  // namespace
