/*
 * Tests the settings store on ini files in a temporary folder. Values are written through one
 * store and read through another on the same file, or the ini text is written by hand first to see
 * how the store reads it. The later tests add the layer above, which saves and loads the
 * preferences as a whole and keeps the mail password out of the ini file by handing it to the
 * secret store.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "kernel/services/trace.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_store.h"
#include "platform/qsettings_store.h"
#include "tests/kernel/settings/settings_round_trip.h"

namespace kq {
namespace {

// Each test gets a fixture of its own and with it a new folder, deleted at the end, so no ini file
// is carried from one test to the next.
class QSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder_.isValid()); }
    QString IniFile() const { return Folder_.filePath("settings.ini"); }
    // A file that cannot be opened reads as an empty text, just as an empty file does.
    std::string IniText() const {
        QFile file(IniFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // The file is closed when this returns, so a store opened afterwards finds the whole text.
    // Call it before creating the store.
    void WriteIniText(const std::string& text) {
        QFile file(IniFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

private:
    QTemporaryDir Folder_;
};

TEST_F(QSettingsStoreTest, NamesWithSeparatorsStayWholeAcrossSessions) {
    {
        TQSettingsStore store(IniFile());
        // Only the backslash divides a key path. The slash belongs to the name here, although
        // QSettings itself takes it as the divider between groups.
        store.WriteValue("\\Errors/Tracer", "Fit Method", "true");
        store.WriteValue("\\Appearances\\Default\\2D\\Channel box plus/min", "Width", "12");
        // This name holds both dividers and something that looks like an escape: if %2F were
        // decoded once too often, the name would come back ending in "c/".
        store.WriteValue("\\Odd", "a/b\\c%2F", "1");
        store.WriteValue("\\General", "Updates", "28");
        ASSERT_TRUE(store.Sync());
    }
    TQSettingsStore store(IniFile());
    EXPECT_EQ(store.ReadValue("\\Errors/Tracer", "Fit Method"), "true");
    // "Errors/Tracer" is one name, so a key "Errors" has neither values nor, as checked further
    // down, subkeys.
    EXPECT_TRUE(store.ValueNames("\\Errors").empty());
    EXPECT_EQ(store.ReadValue("\\Errors", "Tracer/Fit Method"), std::nullopt);
    EXPECT_EQ(store.ReadValue("\\Appearances\\Default\\2D\\Channel box plus/min", "Width"), "12");
    EXPECT_EQ(store.ValueNames("\\Odd"), std::vector<std::string>{"a/b\\c%2F"});
    // The backslash at the start of a path is optional: this is the key written as "\\General"
    // above.
    EXPECT_EQ(store.ReadValue("General", "Updates"), "28");
    // Just the next level is listed, even though the only value lies one level deeper, under the
    // channel box.
    EXPECT_EQ(store.SubkeyNames("\\Appearances\\Default"), std::vector<std::string>{"2D"});
    EXPECT_EQ(store.SubkeyNames("\\Appearances\\Default\\2D"), std::vector<std::string>{"Channel box plus/min"});
    EXPECT_EQ(store.SubkeyNames("\\Errors"), std::vector<std::string>{});
    store.DeleteValue("\\Odd", "a/b\\c%2F");
    EXPECT_EQ(store.ReadValue("\\Odd", "a/b\\c%2F"), std::nullopt);
}

// The way people write a named group by hand: one section header naming the whole path.
TEST_F(QSettingsStoreTest, GroupsOfNestedSectionHeadersAreListed) {
    WriteIniText("[OPC UA\\Servers\\Plant]\nEndpoint=opc.tcp://127.0.0.1:4840\nUser Name=operator\n"
                 "[OPC UA\\Servers\\Line 2\\Extra]\nA=1\n[General]\nUpdates=28\n");
    TQSettingsStore store(IniFile());
    EXPECT_EQ(store.SubkeyNames("OPC UA\\Servers"), (std::vector<std::string>{"Line 2", "Plant"}));
    EXPECT_EQ(store.SubkeyNames("OPC UA"), std::vector<std::string>{"Servers"});
    // The General section is missing from the list of groups: QSettings reads it as the values
    // that stand outside any group.
    EXPECT_EQ(store.SubkeyNames(""), (std::vector<std::string>{"OPC UA"}));
    EXPECT_EQ(store.ValueNames("OPC UA\\Servers\\Plant"), (std::vector<std::string>{"Endpoint", "User Name"}));
    EXPECT_EQ(store.ReadValue("OPC UA\\Servers\\Plant", "User Name"), "operator");
}

TEST_F(QSettingsStoreTest, TextsKeepTheirExactCharacters) {
    // Most of these would be changed if written raw: QSettings splits an unquoted text at commas
    // and gives a leading @ a meaning of its own, a semicolon starts a comment, a backslash starts
    // an escape, and outer spaces are dropped.
    const std::string texts[] = {"",           " padded ",    "a, b",       "@at",    "\"quoted\"",
                                 "semi;colon", "line\nbreak", "C:\\Work\\", "ünïcode"};
    for (const std::string& text : texts) {
        {
            // Nothing calls Sync here: the end of the scope destroys the store, and that has to be
            // enough to save the value for the next one.
            TQSettingsStore store(IniFile());
            store.WriteValue("\\General", "Work Directory", text);
        }
        EXPECT_EQ(TQSettingsStore(IniFile()).ReadValue("\\General", "Work Directory"), text);
    }
}

TEST_F(QSettingsStoreTest, EveryPreferenceSurvivesTheIniFile) {
    testing::TRecordingSettings defaults;
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    SavePreferences(defaults, prefs, DefaultAppScheme());
    // The values have to differ from the defaults: prefs still holds those, so a preference that
    // loading missed would keep its default and show up in the last comparison.
    testing::TStoredValues changed = testing::ChangedValues(defaults.Written);
    {
        TQSettingsStore store(IniFile());
        for (const auto& [key, text] : changed)
            store.WriteValue(key.first, key.second, text);
    }
    TQSettingsStore store(IniFile());
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    // Saving into a second recorder compares all preferences by their stored texts, with no list
    // of fields to keep up to date here.
    testing::TRecordingSettings saved;
    SavePreferences(saved, prefs, scheme);
    EXPECT_EQ(saved.Written, changed);
}

TEST_F(QSettingsStoreTest, DamagedValueFallsBackToItsDefaultWithAReport) {
    // QSettings writes a space in a name as %20, so the first line is the value "Max FPS", with a
    // text where a number belongs.
    WriteIniText("[2D]\nMax%20FPS=fast\nArcQuality=90\n");
    std::vector<std::string> errors;
    TraceSink previous = SetTraceSink([&](const std::string& text, bool isError) {
        if (isError) errors.push_back(text);
    });
    TQSettingsStore store(IniFile());
    // Proves that the file was read, so that the 35 below comes from the damaged value and not
    // from a missing file.
    ASSERT_EQ(store.ReadValue("\\2D", "ArcQuality"), "90");
    TPreferences prefs;
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    SetTraceSink(std::move(previous));
    EXPECT_EQ(prefs.MaxFPS, 35);
    EXPECT_EQ(prefs.ArcQuality, 90);
    ASSERT_EQ(errors.size(), 1u);
    // The one report names the value by its full path, quotes the text found and gives the default
    // used instead.
    EXPECT_NE(errors[0].find("\\2D\\Max FPS"), std::string::npos);
    EXPECT_NE(errors[0].find("\"fast\""), std::string::npos);
    EXPECT_NE(errors[0].find("35"), std::string::npos);
}

TEST_F(QSettingsStoreTest, PasswordNeverReachesTheIniFile) {
    TPreferences prefs;
    SetDefaultPreferences(prefs);
    prefs.Password = "pa55-Word";
    TQSettingsStore store(IniFile());
    ASSERT_TRUE(SavePreferences(store, prefs, DefaultAppScheme()).Written);
    EXPECT_EQ(IniText().find("pa55-Word"), std::string::npos);
    // The user name is found in the same text, so the password is absent from a file that really
    // was written and read.
    EXPECT_NE(IniText().find("myuserid"), std::string::npos);

    // Loading leaves it in the secret store; it is read when a mail link asks for it.
    TPreferences again;
    TAppScheme scheme;
    LoadPreferences(store, again, scheme);
    EXPECT_EQ(again.Password, std::nullopt);
    EXPECT_EQ(ReadMailPassword(store), "pa55-Word");
    // A later session of the same settings file finds it in the secret store.
    TQSettingsStore nextSession(IniFile());
    EXPECT_EQ(ReadMailPassword(nextSession), "pa55-Word");
}

TEST_F(QSettingsStoreTest, PlainPasswordOfAnOlderFileIsReadThenRemovedOnSave) {
    WriteIniText("[Internet]\nPassword=old-plain\n");
    TQSettingsStore store(IniFile());
    TPreferences prefs;
    TAppScheme scheme;
    LoadPreferences(store, prefs, scheme);
    // Loading does not fetch the password, so it is put into prefs by hand; the save then has it
    // to move from the ini file to the secret store.
    prefs.Password = ReadMailPassword(store);
    EXPECT_EQ(prefs.Password, "old-plain");
    ASSERT_TRUE(SavePreferences(store, prefs, scheme).Written);
    EXPECT_EQ(IniText().find("old-plain"), std::string::npos);
    // Removal alone would lose the password, so it must also have arrived in the secret store.
    EXPECT_EQ(store.ReadSecret("\\Internet", "Password"), "old-plain");
}

// The store only names its file: nothing is written into the user's folder. Qt fixes that folder at
// the process's first store of the user's scope, so QStandardPaths' test mode could not move it here.
TEST(QSettingsStore, DefaultFileLiesInTheUsersConfigurationFolder) {
    TQSettingsStore store;
    // This is the folder shared by all programs, without organization or application name, so the
    // store's own folder and file name are checked as the ending.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(store.FileName().startsWith(folder)) << store.FileName().toStdString();
    EXPECT_TRUE(store.FileName().endsWith("Brelmont Korvantile Velastro/Korvantile Velastro 6.0.ini"));
}

} // namespace
} // namespace kq
