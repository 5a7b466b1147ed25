// The program's current file as a save uses it (open, clear, write, close), in processes that are
// killed in the middle, that save one file at once, or that meet a full disk: the saved file stays
// whole with the mode it had, and a failed save leaves no file where there was none.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/models/model_file.h"
#include "tests/file_test_support.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

using test::FileBytes;
using test::FileMode;
using test::TFileSizeLimit;

// The lines of a save of version N: more than the buffer holds, so that they move beside the file.
constexpr int kSaveLines = 1500;
std::string SavedLine(int n) {
    return std::string(1000, static_cast<char>('a' + n));
}

// Opens Target, clears it and writes a save of version N without closing it.
void BeginSave(TFile& file, const fs::path& target, int n) {
    file.OpenFile(target.string());
    file.ClearFile("save");
    for (int i = 0; i < kSaveLines; ++i) file.WriteText(SavedLine(n));
}

bool IsWholeSave(const std::string& text) {
    if (text.empty()) return false;
    std::string expected;
    for (int i = 0; i < kSaveLines; ++i) expected += SavedLine(text[0] - 'a') + "\r\n";
    return text == expected;
}

class ModelFileProcesses : public testing::Test {
protected:
    test::TScratchFolder Scratch{TestFolderPath("kq_model_file_")};
    const fs::path& Folder = Scratch.Path;
};

// A process killed in the middle of a save, its lines partly moved beside the file: the saved file
// keeps its old content under its name, and a save under a new name leaves no file.
TEST_F(ModelFileProcesses, ASaveKilledHalfwayLeavesTheSavedFileWhole) {
    const fs::path saved = Folder / "model.mod";
    std::ofstream(saved, std::ios::binary) << "the model\r\n";
    const fs::path fresh = Folder / "new.mod";
    for (const fs::path& target : {saved, fresh}) {
        const pid_t child = ::fork();
        if (child == 0) {
            TFile file;
            BeginSave(file, target, 0);
            ::raise(SIGKILL);
        }
        ASSERT_EQ(test::WaitForProcess(child), 128 + SIGKILL);
    }
    EXPECT_EQ(FileBytes(saved), "the model\r\n");
    EXPECT_FALSE(fs::exists(fresh));
}

// Two processes saving one file over and over: it is always one whole save, with the mode it had.
TEST_F(ModelFileProcesses, SavesOfTwoProcessesAtOnceKeepTheFileWholeWithItsMode) {
    const fs::path target = Folder / "shared.mod";
    std::ofstream(target, std::ios::binary) << "first\r\n";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    pid_t children[2];
    for (int n = 0; n < 2; ++n) {
        children[n] = ::fork();
        if (children[n] == 0) {
            for (int i = 0; i < 15; ++i) {
                TFile file;
                BeginSave(file, target, n);
                file.CloseFile();
            }
            ::_exit(0);
        }
    }
    for (const pid_t child : children) EXPECT_EQ(test::WaitForProcess(child), 0);
    EXPECT_TRUE(IsWholeSave(FileBytes(target)));
    EXPECT_EQ(FileMode(target), 0640u);
}

// A save that the disk cannot take: the file that was there stays, and none is left where there was
// none, whether the file was cleared first or not.
TEST_F(ModelFileProcesses, ASaveThatFailsOnAFullDiskLeavesNoNewFile) {
    const fs::path kept = Folder / "kept.mod";
    std::ofstream(kept, std::ios::binary) << "kept\r\n";
    for (const bool clear : {false, true}) {
        for (const fs::path& target : {kept, Folder / "fresh.mod"}) {
            SCOPED_TRACE(target.string() + (clear ? ", cleared" : ""));
            TFile file;
            file.OpenFile(target.string());
            if (clear) file.ClearFile("save");
            file.WriteText(std::string(64, 'n'));
            const TFileSizeLimit limit(16);
            EXPECT_THROW(file.CloseFile(), EInOutError);
        }
        EXPECT_EQ(FileBytes(kept), "kept\r\n");
        EXPECT_FALSE(fs::exists(Folder / "fresh.mod"));
    }
}

} // namespace
} // namespace kq
