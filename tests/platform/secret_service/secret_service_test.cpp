// The secret store against a real Secret Service: the keyring that the fixture started and unlocked
// on the tests' private session bus. A stored password must be found again by a new process (so it
// lies in the keyring, not in this process's memory), and it must stand in the clear in no file of
// the build tree: the settings file holds none, the keyring's own file holds it encrypted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "kernel/services/trace.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_store.h"
#include "platform/qsettings_store.h"
#include "platform/secret_store.h"

namespace kq {
namespace secret_service_test {

namespace fs = std::filesystem;

const char* const kChildOption = "--check-mail-password";

// A password no file held before this run.
std::string FreshSecret() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string secret = "kq-pass-";
    for (int i = 0; i < 24; ++i) secret += kLetters[random() % (sizeof kLetters - 1)];
    return secret;
}

// In a new process: reads the mail password of Ini's preferences and compares it with the one given
// on standard input (never on the command line). Exit code 0: the same; 1: another; 2: none.
int CheckMailPassword(const char* ini) {
    std::string expected;
    std::getline(std::cin, expected);
    TQSettingsStore store(QString::fromLocal8Bit(ini));
    const std::string password = ReadMailPassword(store);
    if (password.empty()) return 2;
    return password == expected ? 0 : 1;
}

// The exit code of the check above in a new process of this program, -1 when it did not finish.
int MailPasswordInNewProcess(const QString& ini, const std::string& expected) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildOption), ini});
    if (!child.waitForStarted(10000)) return -1;
    child.write(QByteArray::fromStdString(expected + "\n"));
    child.closeWriteChannel();
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

bool FileHolds(const fs::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::size_t kept = 0; // the tail of the last block, so that a text across two blocks is found
    while (in) {
        in.read(block.data() + kept, static_cast<std::streamsize>(block.size() - kept));
        const std::size_t size = kept + static_cast<std::size_t>(in.gcount());
        if (memmem(block.data(), size, text.data(), text.size()) != nullptr) return true;
        kept = std::min(size, text.size() - 1);
        std::memmove(block.data(), block.data() + size - kept, kept);
    }
    return false;
}

// The files of the build tree that hold Text. The text is new in this run, so only files written
// since Since can hold it; the rest of the tree (gigabytes of objects) is passed over.
std::vector<std::string> FilesHolding(const std::string& text, fs::file_time_type since) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator at(KQ_BUILD_TREE, fs::directory_options::skip_permission_denied, error), end;
         at != end; at.increment(error)) {
        if (error) break;
        std::error_code fileError;
        if (!at->is_regular_file(fileError) || at->last_write_time(fileError) < since || fileError) continue;
        if (FileHolds(at->path(), text)) found.push_back(at->path().string());
    }
    return found;
}

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder_.isValid());
        Previous_ = SetTraceSink([this](const std::string& text, bool) { Traced_.push_back(text); });
    }
    void TearDown() override { SetTraceSink(std::move(Previous_)); }
    QString IniFile() const { return Folder_.filePath("settings.ini"); }

    std::vector<std::string> Traced_;

private:
    TraceSink Previous_;
    QTemporaryDir Folder_{QString::fromLatin1(KQ_KEYRING_DIR "/settings-XXXXXX")};
};

TEST_F(SecretServiceTest, KeepsTheMailPasswordInTheKeyringForTheNextRun) {
    const fs::path keyring = fs::path(KQ_KEYRING_DIR) / "data/keyrings/login.keyring";
    // File times are kept coarser than the clock on some file systems: a second earlier is safe.
    const fs::file_time_type since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    const std::string secret = FreshSecret();
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    prefs.Password = secret;
    TQSettingsStore store(IniFile());
    const TSavedPreferences saved = SavePreferences(store, prefs, DefaultAppScheme());
    ASSERT_TRUE(saved.Written);
    EXPECT_TRUE(saved.SecretsLast);
    EXPECT_TRUE(Traced_.empty()) << Traced_.front(); // nothing fell back to memory

    EXPECT_EQ(MailPasswordInNewProcess(IniFile(), secret), 0);
    ASSERT_TRUE(fs::exists(keyring));
    EXPECT_GE(fs::last_write_time(keyring), since); // the keyring wrote it to its file
    const std::vector<std::string> holders = FilesHolding(secret, since);
    EXPECT_TRUE(holders.empty()) << "in the clear in " << holders.front();
}

TEST_F(SecretServiceTest, ReplacesAndForgetsASecret) {
    const std::string key = IniFile().toStdString() + ":Replaced";
    const std::string first = FreshSecret(), second = FreshSecret();
    EXPECT_TRUE(StoreSecret(key, first));
    EXPECT_TRUE(StoreSecret(key, second));
    EXPECT_EQ(ReadSecret(key), second);
    DeleteSecret(key);
    EXPECT_EQ(ReadSecret(key), std::nullopt);
    EXPECT_TRUE(Traced_.empty()) << Traced_.front();

    // A password taken out of the preferences is gone for the next run too.
    TQSettingsStore store(IniFile());
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    prefs.Password = first;
    ASSERT_TRUE(SavePreferences(store, prefs, DefaultAppScheme()).Written);
    EXPECT_EQ(MailPasswordInNewProcess(IniFile(), first), 0);
    prefs.Password = std::string();
    ASSERT_TRUE(SavePreferences(store, prefs, DefaultAppScheme()).Written);
    EXPECT_EQ(MailPasswordInNewProcess(IniFile(), first), 2);
}

} // namespace secret_service_test
} // namespace kq

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kq::secret_service_test::kChildOption) == 0) {
        QCoreApplication app(argc, argv);
        return kq::secret_service_test::CheckMailPassword(argv[2]);
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
