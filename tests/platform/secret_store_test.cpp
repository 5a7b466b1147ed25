#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "kernel/services/trace.h"
#include "platform/secret_store.h"

namespace kq {
namespace {

// Without a session bus there is no secret store: secrets live in memory and the tracer says so once.
TEST(SecretStore, KeepsSecretsInMemoryWithOneNoticeWhenNoStoreRuns) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::vector<std::string> lines;
    TraceSink previous = SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });

    StoreSecret("test/Password", "s3cret");
    StoreSecret("test/Other", "two");
    EXPECT_EQ(ReadSecret("test/Password"), "s3cret");
    EXPECT_EQ(ReadSecret("test/Other"), "two");
    DeleteSecret("test/Password");
    EXPECT_EQ(ReadSecret("test/Password"), std::nullopt);
    SetTraceSink(previous);

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("No secret store runs"), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

} // namespace
} // namespace kq
