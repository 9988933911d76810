// Temporary file names of one test in one process: ctest runs tests side by
// side, so two tests must never share a file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

inline std::string TestTempPath(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : prefix)
        if (c == '/') c = '_';
    return (std::filesystem::temp_directory_path() / (prefix + "." + std::to_string(::getpid()) + "." + name))
        .string();
}

// Writes the bytes to this test's temporary file NAME and returns its path.
inline std::string WriteTestTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = TestTempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
