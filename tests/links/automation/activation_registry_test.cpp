/*
 * Checks the lookup of a program's start command in D-Bus service files, and the list of folders
 * to search. The fixture creates two real folders, the tests write files into them, and
 * RegisteredServerCommand searches them in the order given by Folders(). The last test changes
 * environment variables, which belong to the whole process, so it saves them first and puts them
 * back.
 */
#include "links/com/activation_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "automation_test_support.h"

namespace kq::links {
namespace {

using test::TestFolder;
using test::WriteFile;

class ActivationRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = TestFolder();
        First_ = root + "/first";
        Second_ = root + "/second";
        std::filesystem::create_directories(First_);
        std::filesystem::create_directories(Second_);
    }
    // The last folder is never created, so a lookup also has to pass over a folder that does not
    // exist.
    std::vector<std::string> Folders() const { return {First_, Second_, First_ + "/missing"}; }

    std::string First_, Second_;
};

TEST_F(ActivationRegistryTest, AnswersTheCommandLineRegisteredForTheName) {
    WriteFile(Second_ + "/KQ.KQApp.service", "[D-BUS Service]\nName=KQ.KQApp\nExec=/opt/kq/bin/kq Embedding\n");
    // The file name differs from the registered name, so the lookup must go by the Name entry.
    WriteFile(Second_ + "/other.service", "[D-BUS Service]\nName=org.example.Other\nExec=/usr/bin/other\n");
    EXPECT_EQ(RegisteredServerCommand("KQ.KQApp", Folders()), "/opt/kq/bin/kq Embedding");
    EXPECT_EQ(RegisteredServerCommand("org.example.Other", Folders()), "/usr/bin/other");
}

// Names are compared exactly, as the bus compares them; other files and groups say nothing.
TEST_F(ActivationRegistryTest, UnknownNamesGiveAnEmptyText) {
    WriteFile(First_ + "/KQ.KQApp.service", "[D-BUS Service]\nName=KQ.KQApp\nExec=/opt/kq/bin/kq Embedding\n");
    WriteFile(First_ + "/notes.txt", "[D-BUS Service]\nName=Notes.Text\nExec=/usr/bin/notes\n");
    WriteFile(First_ + "/group.service", "[Other Group]\nName=Other.Group\nExec=/usr/bin/group\n");
    // In turn: wrong case, a mere prefix, a file without the .service ending, a different group,
    // and no name at all.
    for (const char* progID : {"kq.kqapp", "KQ", "Notes.Text", "Other.Group", ""})
        EXPECT_EQ(RegisteredServerCommand(progID, Folders()), "") << progID;
}

TEST_F(ActivationRegistryTest, AnEarlierFolderTakesPrecedence) {
    WriteFile(First_ + "/a.service", "# the user's own\n[D-BUS Service]\n Name = KQ.KQApp \nExec=/home/me/kq Embedding\n");
    WriteFile(Second_ + "/KQ.KQApp.service", "[D-BUS Service]\nName=KQ.KQApp\nExec=/usr/bin/kq Embedding\n");
    EXPECT_EQ(RegisteredServerCommand("KQ.KQApp", Folders()), "/home/me/kq Embedding");
}

// As a class without a local server gives its class id.
TEST_F(ActivationRegistryTest, ARegistrationWithoutCommandLineGivesTheName) {
    WriteFile(First_ + "/s.service", "[D-BUS Service]\nName=org.example.Systemd\nSystemdService=example.service\n");
    // The answer is not empty, so a registered name stays distinct from an unknown one.
    EXPECT_EQ(RegisteredServerCommand("org.example.Systemd", Folders()), "org.example.Systemd");
}

TEST(SessionServiceFoldersTest, FollowTheSessionBusOrder) {
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // tells a variable set to nothing from one that is not set.
        return std::pair<std::string, bool>(value != nullptr ? value : "", value != nullptr);
    };
    const auto runtime = keep("XDG_RUNTIME_DIR"), home = keep("XDG_DATA_HOME"), dirs = keep("XDG_DATA_DIRS");
    setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    setenv("XDG_DATA_HOME", "/home/me/.local/share", 1);
    // The empty entry between the two colons must give no folder.
    setenv("XDG_DATA_DIRS", "/opt/share::/usr/share", 1);
    EXPECT_EQ(SessionServiceFolders(),
              (std::vector<std::string>{"/run/user/7/dbus-1/services", "/home/me/.local/share/dbus-1/services",
                                        "/opt/share/dbus-1/services", "/usr/share/dbus-1/services"}));
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(SessionServiceFolders().back(), "/usr/share/dbus-1/services");
    // EXPECT failures do not leave the test, so this restore is still reached after them.
    for (const auto& [name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, {"XDG_DATA_HOME", home},
                                      {"XDG_DATA_DIRS", dirs}}) {
        if (value.second)
            setenv(name, value.first.c_str(), 1);
        else
            unsetenv(name);
    }
}

} // namespace
} // namespace kq::links
