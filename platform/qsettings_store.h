#pragma once
// The lasting settings store: an INI file in the user's configuration folder, read and written
// through QSettings. Subkey levels become groups; each level and each value name is escaped so
// that "/" and "\" inside it stay part of the name. Secrets go to the desktop's secret store (memory
// for the session where none runs) and never reach the file.

#include <QSettings>
#include <QString>

#include "kernel/services/settings_services.h"

namespace kq {

class TQSettingsStore : public SettingsServices {
public:
    // The program's INI file in the user's configuration folder.
    TQSettingsStore();
    // The INI file at FileName.
    explicit TQSettingsStore(const QString& fileName);

    std::optional<std::string> ReadValue(const std::string& subkey, const std::string& name) override;
    void WriteValue(const std::string& subkey, const std::string& name, const std::string& text) override;
    std::vector<std::string> ValueNames(const std::string& subkey) override;
    std::vector<std::string> SubkeyNames(const std::string& subkey) override;
    void DeleteValue(const std::string& subkey, const std::string& name) override;
    std::optional<std::string> ReadSecret(const std::string& subkey, const std::string& name) override;
    bool WriteSecret(const std::string& subkey, const std::string& name, const std::string& secret) override;
    bool Sync() override;
    std::string Location() const override { return FileName().toStdString(); }

    QString FileName() const { return Settings_.fileName(); }

private:
    std::string SecretKey(const std::string& subkey, const std::string& name) const;

    QSettings Settings_;
};

// The QSettings key of a value: the escaped subkey levels and name joined by "/".
QString SettingsKey(const std::string& subkey, const std::string& name);

} // namespace kq
