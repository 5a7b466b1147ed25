#pragma once
// The options dialog over preferences of its own, stored in a settings file in the test's folder.

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

#include "environment/main/options_dialog.h"
#include "kernel/settings/preferences_store.h"
#include "platform/qsettings_store.h"
#include "tests/environment/answering_environment.h"

namespace kq {

class OptionsDialogTest : public AnsweringEnvironmentTest {
protected:
    void SetUp() override {
        AnsweringEnvironmentTest::SetUp();
        SettingsFile = QDir(Folder.path()).filePath("settings.ini");
        Store = std::make_unique<TQSettingsStore>(SettingsFile);
        ReadSettings(*Store, Prefs, Scheme);
        Dialog = std::make_unique<TformOptions>(Prefs, Scheme, *Store, [] {
            TScreenModes modes;
            modes.Add(800, 600, 32, 60);
            modes.Add(1024, 768, 16, 60);
            modes.Add(1024, 768, 32, 60);
            modes.Add(1024, 768, 32, 85);
            return modes;
        });
        Dialog->show();
    }

    // The stored preferences, as the next program start reads them.
    TPreferences Stored() {
        Store->Sync();
        TQSettingsStore store(SettingsFile);
        TPreferences prefs;
        TAppScheme scheme;
        LoadPreferences(store, prefs, scheme);
        return prefs;
    }

    // The settings file as it stands on the disk.
    std::string FileText() {
        Store->Sync();
        QFile file(SettingsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
    }

    QString SettingsFile;
    std::unique_ptr<TQSettingsStore> Store;
    TPreferences Prefs;
    TAppScheme Scheme;
    std::unique_ptr<TformOptions> Dialog;
};

} // namespace kq
