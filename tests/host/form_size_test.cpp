// A form's client area has the size asked for, also when that is smaller
// than the frame and caption around it.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "kv16/user.h"

namespace {

class FormSize : public HostTest {
protected:
    void SetUp() override { StartHost(); }
};

TEST_F(FormSize, ClientAreaIsTheAskedSizeEvenBelowTheFramesOwnSize) {
    for (const auto& [w, h] : {std::pair{1, 1}, {5, 5}, {11, 11}, {12, 40}, {640, 400}, {3, 700}}) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        kvhost::Form* form = host().CreateForm(w, h);
        ASSERT_NE(form, nullptr);
        RECT client;
        GetClientRect(form->Window(), &client);
        EXPECT_EQ(client.right - client.left, w);
        EXPECT_EQ(client.bottom - client.top, h);
        host().DestroyForm(form);
    }
}

}  // namespace
