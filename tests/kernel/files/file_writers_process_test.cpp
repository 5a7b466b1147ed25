// The program's ways of writing a file, run by several processes at once and on a full disk: appends
// all arrive, a replaced file is always one whole version with the mode it had, and a failure leaves
// the file as it was.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/files/binary_filer.h"
#include "kernel/files/replacing_append.h"
#include "kernel/files/text_file.h"
#include "tests/file_test_support.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

using test::FileBytes;
using test::FileMode;
using test::TFileSizeLimit;

// Runs Work(n) in Count processes at once; true when every one ended with status 0.
bool RunInProcesses(int count, const std::function<bool(int n)>& work) {
    std::vector<pid_t> children;
    for (int n = 0; n < count; ++n) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(work(n) ? 0 : 1);
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) ok = test::WaitForProcess(child) == 0 && ok;
    return ok;
}

class FileWriters : public testing::Test {
protected:

    // The files beside the target that are not the target.
    std::vector<std::string> Others(const std::string& target) const {
        std::vector<std::string> others;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
            if (entry.path().filename() != target) others.push_back(entry.path().filename().string());
        return others;
    }

    test::TScratchFolder Scratch{TestFolderPath("kq_writers_")};
    const fs::path& Folder = Scratch.Path;
};

// Each process appends its lines one close at a time, a few of them in pieces fed before the close
// (as a long save does): every line arrives, whole.
TEST_F(FileWriters, ProcessesAppendingToOneFileAtOnceLoseNoLine) {
    constexpr int kProcesses = 4;
    constexpr int kAppends = 100;
    const std::string target = (Folder / "log.csv").string();
    std::ofstream(target, std::ios::binary) << "head\r\n";
    ASSERT_TRUE(RunInProcesses(kProcesses, [&](int n) {
        for (int i = 0; i < kAppends; ++i) {
            const std::string line = std::to_string(n) + "," + std::to_string(i) + "\r\n";
            TReplacingAppend append;
            if (i % 10 == 0) {
                if (!append.Start(target, false)) return false;
                append.Write(line);
                append.Finish(target, false, "");
            } else {
                append.Finish(target, false, line);
            }
        }
        return true;
    }));
    std::istringstream lines(FileBytes(target));
    std::set<std::string> seen;
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "head\r");
    while (std::getline(lines, line))
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kAppends));
    EXPECT_EQ(Others("log.csv"), std::vector<std::string>{});
}

// Processes replacing one file at once: the file is always one of the versions, whole, and keeps
// its mode; no process writes into another's temporary file.
TEST_F(FileWriters, ProcessesReplacingOneFileAtOnceLeaveOneWholeVersionWithItsMode) {
    constexpr int kProcesses = 4;
    const fs::path target = Folder / "model.mod";
    std::ofstream(target, std::ios::binary) << "first";
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    auto version = [](int n) { return std::string(200000 + n, static_cast<char>('a' + n)); };
    ASSERT_TRUE(RunInProcesses(kProcesses, [&](int n) {
        for (int i = 0; i < 20; ++i)
            if (!ReplaceFileWith(target.string(), version(n))) return false;
        return true;
    }));
    const std::string text = FileBytes(target);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, version(text[0] - 'a'));
    EXPECT_EQ(FileMode(target), 0640u);
    EXPECT_EQ(Others("model.mod"), std::vector<std::string>{});
}

// A temporary file that an ended process left under the writer's name is replaced, and the new file
// gets the mode of a new file, not the one the leftover had.
TEST_F(FileWriters, ATemporaryFileLeftByAnEndedProcessIsReplaced) {
    const fs::path target = Folder / "table.txt";
    const fs::path leftover = Folder / ".~$table.txt";
    std::ofstream(leftover, std::ios::binary) << "left over";
    ASSERT_EQ(::chmod(leftover.c_str(), 07777), 0);
    const mode_t mask = ::umask(022);
    const bool written = ReplaceFileWith(target.string(), "new");
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(FileBytes(target), "new");
    EXPECT_EQ(FileMode(target), 0644u);
    EXPECT_FALSE(fs::exists(leftover));
}

// An append that the disk cannot take whole cuts the file back to what it was, or leaves no file
// where there was none, and says why.
TEST_F(FileWriters, AnAppendThatFailsLeavesTheFileAsItWas) {
    const fs::path kept = Folder / "kept.txt";
    std::ofstream(kept, std::ios::binary) << "previous\r\n";
    const fs::path fresh = Folder / "fresh.txt";
    for (const bool spilled : {false, true}) {
        SCOPED_TRACE(spilled ? "fed before the close" : "at the close");
        for (const fs::path& target : {kept, fresh}) {
            TReplacingAppend append;
            if (spilled) {
                ASSERT_TRUE(append.Start(target.string(), false));
                append.Write(std::string(64, 'n') + "\r\n");
            }
            const TFileSizeLimit limit(16);
            try {
                append.Finish(target.string(), false, spilled ? "" : std::string(64, 'n') + "\r\n");
                ADD_FAILURE() << "no failure: " << target;
            } catch (const EInOutError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot write the file '" + target.string() + "': " + SystemErrorText(EFBIG));
            }
        }
        EXPECT_EQ(FileBytes(kept), "previous\r\n");
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(Others("kept.txt"), std::vector<std::string>{});
    }
}

} // namespace
} // namespace kq
