#pragma once
// A fresh folder for one test of the file built-ins, removed afterwards, with the work folder and the
// process's current folder put back as they were.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/settings/preferences.h"
#include "tests/test_folder.h"

namespace kq {

class TFileSandbox {
public:
    explicit TFileSandbox(const std::string& prefix)
        : Folder(TestFolderPath(prefix)),
          savedWorkDirectory_(gPreferences.WorkDirectory), savedCurrent_(std::filesystem::current_path()) {
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    ~TFileSandbox() {
        std::filesystem::current_path(savedCurrent_);
        gPreferences.WorkDirectory = savedWorkDirectory_;
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    TFileSandbox(const TFileSandbox&) = delete;
    TFileSandbox& operator=(const TFileSandbox&) = delete;

    std::string PathOf(const std::string& name) const { return (Folder / name).string(); }
    // The path as a text constant of script.
    std::string Q(const std::string& name) const { return "[" + PathOf(name) + "]"; }
    std::string Contents(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string& name, const std::string& contents) const {
        std::ofstream(PathOf(name), std::ios::binary) << contents;
    }

    const std::filesystem::path Folder;

private:
    std::string savedWorkDirectory_;
    std::filesystem::path savedCurrent_;
};

} // namespace kq
