/*
 * ResolvePath turns a path written with backslashes and in any letter case into the name found on
 * disk. It goes part by part, and from the first part without a match it keeps the rest as
 * written, apart from the separators. The tests build a small folder tree and need a file system
 * that tells upper from lower case.
 */
#include "kernel/settings/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kq {
namespace {

namespace fs = std::filesystem;

// A temporary folder holding Models/Line One/Source.MOD and media/a.bmp.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart; tests within one process share the name, so
        // TearDown has to clear it.
        root_ = fs::temp_directory_path() / ("kq_paths_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Models" / "Line One");
        fs::create_directories(root_ / "media");
        std::ofstream(root_ / "Models" / "Line One" / "Source.MOD") << "x";
        std::ofstream(root_ / "media" / "a.bmp") << "x";
        base_ = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string base_;
};

TEST_F(PathsTest, ResolvesBackslashesAndCase) {
    struct Case {
        std::string written;
        std::string resolved;
    };
    // Dot, dot-dot and empty parts pass through unchanged, while the parts after them are still
    // matched.
    const Case cases[] = {
        {"Models/Line One/Source.MOD", "Models/Line One/Source.MOD"},
        {"Models\\Line One\\Source.MOD", "Models/Line One/Source.MOD"},
        {"MODELS\\line one\\source.mod", "Models/Line One/Source.MOD"},
        {"media\\A.BMP", "media/a.bmp"},
        {"models/LINE ONE/", "Models/Line One/"},
        {"models\\New.mod", "Models/New.mod"},              // a file still to be written
        {"Missing\\Sub\\File.txt", "Missing/Sub/File.txt"}, // kept from the first miss on
        {"models/nothing/SOURCE.MOD", "Models/nothing/SOURCE.MOD"},
        {"models/./line one/../Line One/source.mod", "Models/./Line One/../Line One/Source.MOD"},
        {"MEDIA//a.bmp", "media//a.bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(base_ + c.written), base_ + c.resolved) << c.written;
}

TEST_F(PathsTest, EmptyAndRelativePaths) {
    EXPECT_EQ(ResolvePath(""), "");
    // The current folder belongs to the whole process, so it is put back before TearDown removes
    // the one in use.
    fs::path previous = fs::current_path();
    fs::current_path(root_);
    EXPECT_EQ(ResolvePath("MEDIA\\A.bmp"), "media/a.bmp");
    EXPECT_EQ(ResolvePath("x\\y"), "x/y");
    fs::current_path(previous);
}

TEST_F(PathsTest, PrefersTheExactNameAndOtherwiseTheFirstInNameOrder) {
    std::ofstream(root_ / "media" / "B.txt") << "x";
    std::ofstream(root_ / "media" / "b.TXT") << "x";
    std::ofstream(root_ / "media" / "b.txt") << "x";
    EXPECT_EQ(ResolvePath(base_ + "media/b.TXT"), base_ + "media/b.TXT");
    // Three names match without regard to case; B.txt sorts first because capitals come before
    // small letters.
    EXPECT_EQ(ResolvePath(base_ + "media/B.TXT"), base_ + "media/B.txt");
}

} // namespace
} // namespace kq
