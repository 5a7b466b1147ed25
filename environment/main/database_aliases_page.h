#pragma once
// The options dialog's page of database aliases: the aliases of the settings in a list, one of them
// in the fields beside it, with its password typed into a masked field and kept in the secret store,
// never in the settings file. Changes are written when the dialog's "&Ok" writes the settings.

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "kernel/settings/database_aliases.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace kq {

class SettingsServices;

class TDatabaseAliasesPage : public QWidget {
public:
    TDatabaseAliasesPage();

    // The aliases as the settings keep them; edits not yet written are dropped.
    void Fill(SettingsServices& settings);
    // Writes the aliases that were added, changed or deleted. False when a password typed here is
    // kept for this session only (no secret store runs).
    bool Write(SettingsServices& settings);

    // "New alias...": asks for a name; a name that is empty, holds "\" or is taken is refused.
    void cmdNewClick();
    void cmdDeleteClick();
    QListWidget* Names() const { return Names_; }
    QLineEdit* Field(const std::string& name) const;
    QComboBox* Driver() const { return Driver_; }
    QSpinBox* Port() const { return Port_; }

private:
    struct TEntry {
        std::string Name;
        TDatabaseAlias Alias;
        std::optional<TDatabaseAlias> Stored; // as the settings hold it; nothing for a new alias
        std::optional<std::string> Password;  // typed here; nothing when left as it was
    };

    TEntry* Selected();
    void ShowSelected();
    // The fields into the selected entry.
    void KeepFields();

    std::vector<TEntry> Entries_;
    std::vector<std::string> Deleted_;
    int Shown_ = -1;

    QListWidget* Names_;
    QComboBox* Driver_;
    QSpinBox* Port_;
    std::vector<std::pair<std::string, QLineEdit*>> Fields_;
};

} // namespace kq
