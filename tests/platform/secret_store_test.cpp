#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/services/trace.h"
#include "platform/secret_store.h"

namespace kq {
namespace {

// Without a session bus there is no secret store: secrets live in memory and standard error (not the
// tracer, whose lines a run without a display prints on standard output) says so once, when the
// first is kept. The notice is once per process, so the check runs in a fresh one; it exits with 0 when
// everything held.
[[noreturn]] void CheckMemoryFallback() {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::vector<std::string> lines;
    SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });
    // Reading where no store runs finds nothing and says nothing: a run that keeps no secret is quiet.
    bool held = !ReadSecret("test/Password").has_value() && lines.empty();
    StoreSecret("test/Password", "s3cret");
    StoreSecret("test/Other", "two");
    held = held && ReadSecret("test/Password") == "s3cret" && ReadSecret("test/Other") == "two";
    DeleteSecret("test/Password");
    held = held && !ReadSecret("test/Password").has_value();
    held = held && lines.empty();
    std::_Exit(held ? 0 : 1);
}

TEST(SecretStoreDeathTest, KeepsSecretsInMemoryWithOneNoticeWhenNoStoreRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckMemoryFallback(), ::testing::ExitedWithCode(0),
                "^No secret store runs \\([^)]*\\): passwords typed in the program are kept in memory for this run "
                "only; a password written into the settings file stays there, readable by whoever can read that "
                "file.\n$");
}

} // namespace
} // namespace kq
