// The program itself, without a display: what it does with its command line and where it finds its
// own application script.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/app/run_kq.h"

namespace {

namespace fs = std::filesystem;
using kq::test::RunKq;
using kq::test::TRun;
using kq::test::WriteText;

TEST(KqStart, AFirstScriptThatCannotBeOpenedIsNamedAndEndsTheProgram) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* argument : {"missing.app", "--help"}) {
        const TRun run = RunKq(KQ_PROGRAM, {argument}, folder.path());
        ASSERT_TRUE(run.Ended) << argument << " kept kq running";
        EXPECT_NE(run.Status, 0) << argument;
        EXPECT_NE(run.Errors.find("Can not open file \"" + folder.path().toStdString() + "/" + argument + "\""),
                  std::string::npos)
            << argument << ": " << run.Errors;
    }
}

// A folder beside the program holds a link to it with an application script of its own; the
// folder the program is started in holds another one, which must not run.
TEST(KqStart, FoundThroughPathItRunsTheScriptOfItsOwnFolder) {
    const fs::path program(KQ_PROGRAM);
    // Beside the program, so that the link stays on its file system; gone with the test.
    struct TFolder {
        fs::path Path;
        ~TFolder() { fs::remove_all(Path); }
    } folder{program.parent_path() / ("kq_through_path_" + std::to_string(::getpid()))};
    const fs::path& programFolder = folder.Path;
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    fs::remove_all(programFolder);
    fs::create_directories(programFolder);
    std::error_code error;
    fs::create_hard_link(program, programFolder / "kq", error);
    ASSERT_FALSE(error) << error.message();
    WriteText(programFolder / "kq.app", "Trace([the program's own script]);\nExit;\n");
    WriteText(fs::path(start.path().toStdString()) / "kq.app", "Trace([the start folder's script]);\nExit;\n");

    const QString path = QString::fromStdString(programFolder.string()) + ":/usr/bin:/bin";
    const TRun run = RunKq("/bin/sh", {"-c", "exec kq"}, start.path(), path);
    ASSERT_TRUE(run.Ended) << run.Output << run.Errors;
    EXPECT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Output, "the program's own script\n") << run.Errors;
}

} // namespace
