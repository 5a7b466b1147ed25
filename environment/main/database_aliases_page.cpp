/*
 * Edits a working copy of the aliases: Fill loads it from the settings, the fields show one entry
 * of it, and Write puts the differences back. Entries_ and the rows of Names_ run in parallel, so
 * a row number is also an entry's index. Shown_ is the entry whose values the fields hold.
 * KeepFields saves the fields to it, and ShowSelected then loads the current row and moves Shown_
 * there.
 */
#include "environment/main/database_aliases_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kernel/base/text_routines.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/qt_text.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kMaxPort = 65535;
constexpr int kListWidth = 140;
const char* const kDrivers[] = {"SQLite", "PostgreSQL"};

// The text fields of an alias, in the order of the page.
struct TAliasField {
    const char* Name;
    std::string TDatabaseAlias::*Value; // nil: the password
    const char* Hint;
};

const TAliasField kAliasFields[] = {
    {"Database", &TDatabaseAlias::Database, "SQLite: the path of the file; PostgreSQL: the name of the database"},
    {"Host", &TDatabaseAlias::Host, "PostgreSQL: the server's host name or address"},
    {"User", &TDatabaseAlias::User, "The user name of the login"},
    {"Password", nullptr, "Kept in the desktop's secret store, never in the settings file"},
    {"Parameter line 1", &TDatabaseAlias::ParamLine1,
     "NAME=value: USER NAME, HOST, PORT, DATABASE NAME or a connect option of the driver"},
    {"Parameter line 2", &TDatabaseAlias::ParamLine2,
     "NAME=value: USER NAME, HOST, PORT, DATABASE NAME or a connect option of the driver"},
};

// Must equal the Name of the password row in kAliasFields: the constructor uses Field's result
// directly, and that is null for an unknown name.
constexpr char kAliasPasswordField[] = "Password";

} // namespace

TDatabaseAliasesPage::TDatabaseAliasesPage()
    : Names_(new QListWidget), Driver_(new QComboBox), Port_(new QSpinBox) {
    for (const char* driver : kDrivers)
        Driver_->addItem(driver);
    Names_->setFixedWidth(kListWidth);
    Port_->setRange(0, kMaxPort);
    // The special text replaces the minimum, so 0 reads as "Default"; KeepFields stores it as -1.
    Port_->setSpecialValueText("Default");
    auto* form = new QFormLayout;
    form->addRow("Driver:", Driver_);
    for (const TAliasField& field : kAliasFields) {
        auto* edit = new QLineEdit;
        edit->setObjectName(field.Name);
        edit->setToolTip(field.Hint);
        Fields_.emplace_back(field.Name, edit);
        form->addRow(QString(field.Name) + ":", edit);
        if (field.Value == &TDatabaseAlias::Host) form->addRow("Port:", Port_);
    }
    Field(kAliasPasswordField)->setEchoMode(QLineEdit::Password);
    Field(kAliasPasswordField)->setPlaceholderText("(unchanged)");

    auto* add = new QPushButton("&New alias...");
    auto* remove = new QPushButton("&Delete alias");
    NumberTexts({{add, 10464}, {remove, 10466}});
    connect(add, &QPushButton::clicked, this, [this] { cmdNewClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { cmdDeleteClick(); });
    // The fields must be saved to the entry shown so far before ShowSelected overwrites them with
    // the new row's values.
    connect(Names_, &QListWidget::currentRowChanged, this, [this] {
        KeepFields();
        ShowSelected();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto* list = new QVBoxLayout;
    list->addWidget(Names_, 1);
    list->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list);
    layout->addLayout(form, 1);
}

QLineEdit* TDatabaseAliasesPage::Field(const std::string& name) const {
    for (const auto& [fieldName, edit] : Fields_)
        if (fieldName == name) return edit;
    return nullptr;
}

void TDatabaseAliasesPage::Fill(SettingsServices& settings) {
    Entries_.clear();
    Deleted_.clear();
    Shown_ = -1;
    for (const std::string& name : DatabaseAliasNames(settings)) {
        const TDatabaseAlias alias = LoadDatabaseAlias(settings, name);
        Entries_.push_back({name, alias, alias, std::nullopt});
    }
    // Refilling the list would otherwise run the row-change handler part-way through; ShowSelected
    // is called by hand instead.
    const QSignalBlocker block(Names_);
    Names_->clear();
    for (const TEntry& entry : Entries_)
        Names_->addItem(Q(entry.Name));
    Names_->setCurrentRow(Entries_.empty() ? -1 : 0);
    ShowSelected();
}

// Deletions go before stores, so an alias that was deleted and then added again under the same
// name survives.
bool TDatabaseAliasesPage::Write(SettingsServices& settings) {
    KeepFields();
    for (const std::string& name : Deleted_)
        DeleteDatabaseAlias(settings, name);
    // Turns false once a store returns false; the call stands left of && so that the remaining
    // aliases are still stored.
    bool passwordsLast = true;
    // A new entry has no Stored, and an empty optional never equals a value, so it is written even
    // when its fields were left alone.
    for (const TEntry& entry : Entries_)
        if (entry.Stored != entry.Alias || entry.Password)
            passwordsLast = StoreDatabaseAlias(settings, entry.Name, entry.Alias, entry.Password) && passwordsLast;
    // Reading the settings back renews each Stored, clears Deleted_ and forgets the typed
    // passwords.
    Fill(settings);
    return passwordsLast;
}

void TDatabaseAliasesPage::cmdNewClick() {
    std::string name;
    if (!Environment().InputQuery("New Alias", "Enter the name of the new alias:", name) || name.empty()) return;
    if (name.find('\\') != std::string::npos) {
        Environment().ShowError("An alias name cannot hold \"\\\".");
        return;
    }
    for (const TEntry& entry : Entries_)
        if (SameTextAscii(entry.Name, name)) {
            Environment().ShowError("This alias name already exists!");
            return;
        }
    KeepFields();
    Entries_.push_back({name, TDatabaseAlias(), std::nullopt, std::nullopt});
    const QSignalBlocker block(Names_);
    Names_->addItem(Q(name));
    Names_->setCurrentRow(Names_->count() - 1);
    ShowSelected();
}

void TDatabaseAliasesPage::cmdDeleteClick() {
    const int row = Names_->currentRow();
    if (row < 0 || row >= static_cast<int>(Entries_.size())) return;
    if (Entries_[row].Stored) Deleted_.push_back(Entries_[row].Name);
    Entries_.erase(Entries_.begin() + row);
    const QSignalBlocker block(Names_);
    delete Names_->takeItem(row);
    // The fields still hold the deleted entry's values; with no entry shown they cannot be saved
    // into the one that took over its index.
    Shown_ = -1;
    ShowSelected();
}

TDatabaseAliasesPage::TEntry* TDatabaseAliasesPage::Selected() {
    const int row = Names_->currentRow();
    return row >= 0 && row < static_cast<int>(Entries_.size()) ? &Entries_[row] : nullptr;
}

void TDatabaseAliasesPage::ShowSelected() {
    const TEntry* entry = Selected();
    Shown_ = entry != nullptr ? Names_->currentRow() : -1;
    const TDatabaseAlias alias = entry != nullptr ? entry->Alias : TDatabaseAlias();
    Driver_->setEnabled(entry != nullptr);
    Port_->setEnabled(entry != nullptr);
    // MatchFixedString ignores case, so "sqlite" finds the SQLite item. A driver not in the list
    // is added, so that KeepFields can read it back.
    int driver = Driver_->findText(Q(alias.Driver), Qt::MatchFixedString);
    if (driver < 0) {
        Driver_->addItem(Q(alias.Driver));
        driver = Driver_->count() - 1;
    }
    Driver_->setCurrentIndex(driver);
    Port_->setValue(alias.Port > 0 ? alias.Port : 0);
    for (const TAliasField& field : kAliasFields) {
        QLineEdit* edit = Field(field.Name);
        edit->setEnabled(entry != nullptr);
        edit->setText(field.Value != nullptr ? Q(alias.*field.Value) : Q(entry ? entry->Password.value_or("") : ""));
        // setText clears the modified flag, by which KeepFields tells a typed password from an
        // untouched field, so it is raised again for an entry that already holds one.
        edit->setModified(field.Value == nullptr && entry != nullptr && entry->Password.has_value());
    }
}

void TDatabaseAliasesPage::KeepFields() {
    // Goes by Shown_, not the current row: when the user moves from row 0 to row 2, the handler
    // runs with the list already at 2 while the fields still belong to 0.
    if (Shown_ < 0 || Shown_ >= static_cast<int>(Entries_.size())) return;
    TEntry& entry = Entries_[Shown_];
    entry.Alias.Driver = S(Driver_->currentText());
    entry.Alias.Port = Port_->value() > 0 ? Port_->value() : -1;
    // A password field that was typed in and then emptied is still modified, so it gives an empty
    // password, not an unchanged one.
    for (const TAliasField& field : kAliasFields) {
        const QLineEdit* edit = Field(field.Name);
        if (field.Value != nullptr)
            entry.Alias.*field.Value = S(edit->text());
        else if (edit->isModified())
            entry.Password = S(edit->text());
    }
}

} // namespace kq
