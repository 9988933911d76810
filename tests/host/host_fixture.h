// A running host with one form, for the host's tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "kvhost/host.h"

// Tests call StartHost themselves, since version and design mode must be chosen before the host
// starts. A derived TearDown has to call this one, or the host keeps running into the next test.
class HostTest : public ::testing::Test {
protected:
    void StartHost(uint16_t version = 0x0300, bool design = false) {
        kvhost::HostConfig config;
        config.hostVersion = version;
        config.designMode = design;
        std::string error;
        // A failed ASSERT leaves only this function. Called from SetUp, it also keeps the test
        // body from running.
        ASSERT_TRUE(host().Start(config, &error)) << error;
        form_ = host().CreateForm(400, 300);
        ASSERT_NE(form_, nullptr);
    }
    void TearDown() override { host().Stop(); }

    static kvhost::Host& host() { return kvhost::Host::Instance(); }
    kvhost::Control* NewControl(const std::string& name = "fd1") {
        kvhost::PropError err;
        kvhost::Control* c = form_->CreateControl(name, 10, 10, 200, 120, {}, &err);
        EXPECT_TRUE(err.Ok()) << err.number << " " << err.text;
        return c;
    }
    // A failed Get is recorded but does not end the test; the number returned is then whatever v
    // holds.
    int32_t Number(kvhost::Control* c, const char* property) {
        kvhost::Value v;
        const auto e = c->Get(property, &v);
        EXPECT_TRUE(e.Ok()) << property << ": " << e.text;
        return v.number;
    }
    std::string Text(kvhost::Control* c, const char* property) {
        kvhost::Value v;
        const auto e = c->Get(property, &v);
        EXPECT_TRUE(e.Ok()) << property << ": " << e.text;
        return v.text;
    }

    kvhost::Form* form_ = nullptr;
};
