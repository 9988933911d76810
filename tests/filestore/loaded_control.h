// A run-time control with both scroll bars in the test host, and files to
// load into it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_vb_host.h"
#include "kv16/testing.h"
#include "test_temp_path.h"

namespace filestoretest {

class LoadedControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fakehost::Module(), nullptr);
        FaultReset();
        control = host.NewControl();
        host.SetProperty(control, PROP_ScrollBars, 3);
        ASSERT_EQ(host.CreateWindowFor(control), 0);
        // Taken before any load, so tests can expect exactly this count after a close and one more
        // while a file is loaded.
        openFilesBefore = OpenFileCount();
    }
    void TearDown() override {
        FaultReset();
        // Faults and the read hook outlive the fixture, and a hook may point to a local of the
        // finished test, so both are cleared here even when a test stopped early.
        SetReadHook(nullptr, nullptr);
        for (const std::string& p : paths) std::remove(p.c_str());
    }
    LONG Load(const std::string& bytes, const std::string& name = "file") {
        // The path is noted before the load, so the file is removed even if the load fails.
        paths.push_back(WriteTestTempFile(name, bytes));
        return host.SetStringProperty(control, PROP_FileName, paths.back());
    }
    ControlRecord& Record() { return host.Record(control); }
    // The table's entries 0 .. TotalLines + 1 and everything behind them.
    std::vector<LONG> Table() {
        const ControlRecord& r = Record();
        if (r.LineTableHandle == 0) return {};
        const auto* entries = static_cast<const LONG*>(FarToNative(r.LineTable));
        // The length comes from the block's size at 4 bytes an entry, not from TotalLines, so
        // unused entries at the end are seen too.
        return std::vector<LONG>(entries, entries + GlobalSize(r.LineTableHandle) / 4);
    }
    std::pair<int, int> Range(int bar) {
        // Values no test expects, so a call that stores nothing shows up.
        int16_t low = -99, high = -99;
        GetScrollRange(host.Window(control), bar, &low, &high);
        return {low, high};
    }
    // Tables must never decrease and must close with the byte total.
    void ExpectConsistentTable() {
        const std::vector<LONG> t = Table();
        // Even an empty file has three entries; the check also guards the accesses below.
        ASSERT_GE(t.size(), 3u);
        for (size_t k = 1; k < t.size(); ++k) EXPECT_LE(t[k - 1], t[k]) << "entry " << k;
        // The entry after the last line is where that line ends. For "abc\n" the table is 0, 0, 4,
        // 4, and both entry 2 and the last one must be 4.
        EXPECT_EQ(t[size_t(Record().TotalLines) + 1], Record().TotalBytes);
        EXPECT_EQ(t.back(), Record().TotalBytes);
    }

    fakehost::FakeHost host;
    HCTL control = 0;
    size_t openFilesBefore = 0;
    std::vector<std::string> paths;
};

}  // namespace filestoretest
