#pragma once
// The scratch folder of the running test in the system's temporary folder, named after the process
// and the test, so that tests running at once, in one test command or in two, never share one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kq {

inline std::filesystem::path TestFolderPath(const std::string& prefix) {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test is named "Test/Parameter": one folder, not a folder in a folder that
    // removing the test's folder would leave behind.
    std::replace(test.begin(), test.end(), '/', '_');
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + test);
}

// A file of the running process in the system's temporary folder.
inline std::string TestFilePath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kq_" + std::to_string(::getpid()) + "_" + name)).string();
}

} // namespace kq
