// The way a modeller keeps the password of a database alias: typed into the options dialog's alias
// page, it goes to the desktop's secret store, and a new run of kq reaches the PostgreSQL server of
// the fixture through the alias while the settings file holds no password. The test command runs
// this alone, with the keyring of the secret-service tests on their private session bus.

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QComboBox>
#include <QSpinBox>

#include <cstdlib>
#include <string>

#include "environment/main/database_aliases_page.h"
#include "environment/main/options_dialog.h"
#include "kernel/settings/preferences_store.h"
#include "platform/qsettings_store.h"
#include "tests/environment/answering_environment.h"
#include "tests/links/database/database_fixture.h"

namespace kq::links {
namespace {

class AliasPasswordJourney : public DatabaseFixture<AnsweringEnvironmentTest> {
protected:
    // Where kq keeps its settings file when XDG_CONFIG_HOME is the test's folder.
    QString SettingsFile() const {
        return QDir(Folder.path()).filePath("Brelmont Korvantile Velastro/Korvantile Velastro 6.0.ini");
    }
    std::string FileText() const {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    }
    // A new kq on Script, with this folder as its configuration folder; its output.
    std::string RunKq(const std::string& script) {
        const QString app = QDir(Folder.path()).filePath("journey.app");
        QFile file(app);
        if (!file.open(QIODevice::WriteOnly)) return "";
        file.write(script.c_str());
        file.close();
        QProcess kq;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", Folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        kq.setProcessEnvironment(environment);
        kq.setProcessChannelMode(QProcess::MergedChannels);
        kq.start(KQ_PROGRAM, {app, Folder.path()});
        if (!kq.waitForFinished(120000)) kq.kill();
        return kq.readAll().toStdString();
    }
};

TEST_P(AliasPasswordJourney, AnAliasStoredThroughTheOptionsReachesTheServerFromANewRun) {
    if (std::getenv("KQ_KEYRING_FOR_TESTS") == nullptr) GTEST_SKIP() << "needs the keyring of the test command";
    TQSettingsStore store(SettingsFile());
    TPreferences prefs;
    TAppScheme scheme;
    ReadSettings(store, prefs, scheme);
    TformOptions dialog(prefs, scheme, store, [] { return FixedScreenModes(); });
    dialog.SelectPage("Database aliases");
    TDatabaseAliasesPage& page = dialog.Aliases();
    Env->Inputs.push_back("Plant");
    page.cmdNewClick();
    page.Driver()->setCurrentText("PostgreSQL");
    page.Field("Database")->setText("kqtest");
    page.Field("Host")->setText("127.0.0.1");
    page.Port()->setValue(PostgresPort());
    page.Field("User")->setText("kq");
    page.Field("Password")->setText(QString::fromStdString(PostgresPassword()));
    page.Field("Password")->setModified(true);
    dialog.cmdOkClick();
    EXPECT_TRUE(Env->Informations.empty()) << "the keyring keeps the password beyond this run";
    ASSERT_NE(FileText().find("kqtest"), std::string::npos) << "the alias is in the settings file";

    const std::string output = RunKq("Trace(Concat([connected ], String(DbConnect([plant], [parts], []), 0, 0)));\n"
                                     "Trace(Concat([records ], String(DbRecords, 0, 0)));\nExit;\n");
    EXPECT_NE(output.find("connected 1"), std::string::npos) << output;
    EXPECT_NE(output.find("records 10"), std::string::npos) << output;
    EXPECT_EQ(FileText().find(PostgresPassword()), std::string::npos) << "the password stands in the settings file";
    DeleteDatabaseAlias(store, "Plant");
}

INSTANTIATE_TEST_SUITE_P(Server, AliasPasswordJourney, ::testing::Values(TBackend::PostgreSQL), BackendName);

} // namespace
} // namespace kq::links
