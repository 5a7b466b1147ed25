/*
 * Builds the Qt dialogs that browse OPC services, connect to a server, add or edit a group, pick
 * items, show status and properties, set a value and name an atom. Dialogs based on TOPCDialog
 * read their server data in Fill, which showEvent runs at the first show; when it returns false, a
 * timer closes the dialog. The OK handlers check the input and store what was entered before they
 * accept, so a caller reads the results after Run has returned true. Message boxes, file pickers
 * and nested dialogs go through one shared table of functions, OPCPrompts. The item picker also
 * depends on the browse position kept by the server, which has to stand on a branch before its
 * contents are listed.
 */
#include "links/opc/opc_dialogs.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/opc/opc_backends.h"
#include "links/opc/opc_discovery_dialog.h"
#include "links/opc/opc_texts.h"

namespace kq::links::opc {

namespace {

// "Ini files|*.ini" as Qt writes filters: "Ini files (*.ini)".
QString QtFilter(const std::string& filter) {
    // Just the first bar splits the text: what stands before it is the label, and what follows
    // goes into the brackets. A filter without a bar is handed to Qt unchanged.
    const std::size_t bar = filter.find('|');
    if (bar == std::string::npos) return Q(filter);
    return Q(filter.substr(0, bar) + " (" + filter.substr(bar + 1) + ")");
}

// An empty name is what Qt returns when the file dialog is cancelled. It has to stay empty,
// because callers test for it; with the extension added, a cancel would look like a file called
// ".ini".
QString WithExtension(QString name, const std::string& extension) {
    if (!name.isEmpty() && !name.contains('.')) name += "." + Q(extension);
    return name;
}

} // namespace

// OK runs confirm and does not close the dialog by itself, so a handler can refuse bad input by
// returning without accept(). Cancel goes straight to reject(), and a null cancel text leaves that
// button out. The returned row has no parent yet; the caller must add it to a layout, which then
// owns it.
QHBoxLayout* Buttons(QDialog* dialog, const char* ok, const char* cancel, const std::function<void()>& confirm) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = new QPushButton(ok, dialog);
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, dialog, confirm);
    row->addWidget(okButton);
    if (cancel != nullptr) {
        auto* cancelButton = new QPushButton(cancel, dialog);
        QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
        row->addWidget(cancelButton);
    }
    return row;
}

namespace {

// A two-column list without headers.
QTreeWidget* NameValueList(QWidget* parent, const std::vector<const char*>& rows) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // The value column starts empty and is filled later by row number through SetValueColumn, so
    // the order of the names passed in fixes which value belongs in which row.
    for (const char* row : rows) new QTreeWidgetItem(list, QStringList{row, ""});
    return list;
}

// The row must exist, since the item at that index is used directly.
void SetValueColumn(QTreeWidget* list, int row, const std::string& text) {
    list->topLevelItem(row)->setText(1, Q(text));
}

// Accepts whole numbers only. The character test comes first because ReadNumber yields a
// floating-point number: "1.5" and "1e3" are refused for their "." and "e", while "-20" passes and
// gives -20. On failure value keeps what the caller put there.
bool ReadWhole(const std::string& text, long long& value) {
    long double number = 0;
    if (text.empty() || text.find_first_not_of("+-0123456789") != std::string::npos || !ReadNumber(text, number))
        return false;
    value = static_cast<long long>(number);
    return true;
}

// Has to differ from 0. The placeholder child of an unlisted branch carries no role data and
// therefore reads as 0, which must not be taken for a branch.
constexpr int kBranchImage = 1;
constexpr int kLeafImage = 0;
// Holds the kind of a node, branch or leaf. The code decides by this role; the icon is for
// display.
constexpr int kImageRole = Qt::UserRole;
// The fully qualified ID of a node's branch or item, as the server gave it when the node was listed.
constexpr int kIdRole = Qt::UserRole + 1;
// How many names are requested from the server's enumerator in one call.
constexpr std::size_t kBrowseBatch = 96;
// Upper bound for the steps towards the root in TOPCAddItem::Fill, so that a server which keeps
// answering S_OK cannot hold the loop forever.
constexpr int kMaxBrowseUp = 500;

} // namespace

// The message boxes carry the application title as their caption, as the program's other boxes do.
TOPCPrompts DefaultOPCPrompts() {
    TOPCPrompts prompts;
    prompts.Message = [](QWidget* parent, const std::string& text, TOPCPrompts::TBoxType type) {
        const QString caption = Q(Environment().ApplicationTitle());
        if (type == TOPCPrompts::kError)
            QMessageBox::critical(parent, caption, Q(text));
        else
            QMessageBox::information(parent, caption, Q(text));
    };
    prompts.AskYesNo = [](QWidget* parent, const std::string& text) {
        // Any answer other than Yes counts as no.
        return QMessageBox::information(parent, Q(Environment().ApplicationTitle()), Q(text),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.OpenFile = [](QWidget* parent, const std::string& extension, const std::string& filter) {
        return WithExtension(QFileDialog::getOpenFileName(parent, {}, {}, QtFilter(filter)), extension).toStdString();
    };
    prompts.SaveFile = [](QWidget* parent, const std::string& extension, const std::string& filter) {
        return WithExtension(QFileDialog::getSaveFileName(parent, {}, {}, QtFilter(filter)), extension).toStdString();
    };
    // The dialog is taken by reference and stays with the caller, which can still read its
    // results, such as ProgID(), after it has closed.
    prompts.Run = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    return prompts;
}

// The table is created on the first call and lives until the program ends. It is returned by
// reference, so an entry replaced by one caller takes effect for all the dialogs here.
TOPCPrompts& OPCPrompts() {
    static TOPCPrompts prompts = DefaultOPCPrompts();
    return prompts;
}

// ---------------------------------------------------------------- the self-closing base

TOPCDialog::TOPCDialog(QWidget* owner, int killMeInterval) : QDialog(owner), KillMeInterval_(killMeInterval) {}

void TOPCDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive further show events, for instance after being hidden and shown again.
    // The flag is set before Fill runs, so that a show event arriving while Fill has a message box
    // open does not start a second fill.
    if (Filled_) return;
    Filled_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool filled = Fill();
    QApplication::restoreOverrideCursor();
    if (filled) return;
    // Closing has to wait for the timer: a show event caused by exec() arrives before exec() has
    // entered its event loop, and done() called here would have no loop to end. Because the timer
    // is tied to this dialog, it does not fire once the dialog is destroyed.
    Killed_ = true;
    // KillMeTimer: the dialog closes itself right after it was shown.
    QTimer::singleShot(KillMeInterval_, this, [this] { done(KillResult); });
}

// Goes through the prompt table with this dialog as parent, so a replaced Message entry also
// receives what Fill reports.
void TOPCDialog::Error(const std::string& text) {
    OPCPrompts().Message(this, text, TOPCPrompts::kError);
}

void TOPCDialog::Information(const std::string& text) {
    OPCPrompts().Message(this, text, TOPCPrompts::kInformation);
}

// ---------------------------------------------------------------- Browse OPC services

TOPCBrowseServices::TOPCBrowseServices(QWidget* owner, const std::string& computer)
    : TOPCDialog(owner), Computer_(computer) {
    setWindowTitle(Q("Browse OPC services on " + computer + "."));
    lvServices = new QTreeWidget(this);
    lvServices->setHeaderLabels({"Service Name", "User Type", "Vendor ID"});
    lvServices->setRootIsDecorated(false);
    connect(lvServices, &QTreeWidget::itemDoubleClicked, this, [this] { ConfirmOK(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvServices);
    layout->addLayout(Buttons(this, "&OK", "&Cancel", [this] { ConfirmOK(); }));
    resize(520, 300);
}

// Lists the registered server classes of the computer, one row each. Both a failed query and an
// empty list return false after a message, so the user is not left with a list in which nothing
// can be chosen.
bool TOPCBrowseServices::Fill() {
    std::vector<TOPCServerClass> classes;
    const HRESULT result = OPCBackends().ServerClasses(Computer_, classes);
    // This tests for success rather than for S_OK, so a success code such as S_FALSE goes on to
    // the check for an empty list.
    if (!Succeeded(result)) {
        Error("Could not create OPCServerList object. " + SystemErrorText(result) + ".");
        return false;
    }
    if (classes.empty()) {
        Information(FormatResultMessage("There are no OPC services running on this system. Result 0x%x (%s).", S_FALSE,
                                        SystemErrorText(S_FALSE)));
        return false;
    }
    for (const TOPCServerClass& serverClass : classes)
        new QTreeWidgetItem(lvServices, QStringList{Q(serverClass.ProgID), Q(serverClass.UserType),
                                                    Q(serverClass.VersionIndependentProgID)});
    for (int column = 0; column < lvServices->columnCount(); ++column) lvServices->resizeColumnToContents(column);
    return true;
}

void TOPCBrowseServices::ConfirmOK() {
    QTreeWidgetItem* selected = lvServices->currentItem();
    // Qt tracks the current row and the selected rows separately: a row can have the focus without
    // being selected. Both tests are needed so that OK never takes a row that is not highlighted.
    if (selected == nullptr || !selected->isSelected()) {
        Information("You must select an OPC service first.");
        return;
    }
    // Column 0 holds the ProgID that Fill put there, so the column order of Fill and this line
    // belong together.
    ProgID_ = selected->text(0).toStdString();
    accept();
}

// ---------------------------------------------------------------- Open Connection

TOPCConnectTo::TOPCConnectTo(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Open Connection");
    edComputerName = new QLineEdit("Localhost", this);
    edServiceName = new QLineEdit(this);
    btBrowseComputer = new QPushButton("&Browse", this);
    btBrowseService = new QPushButton("B&rowse", this);
    connect(btBrowseComputer, &QPushButton::clicked, this, [this] { BrowseComputer(); });
    connect(btBrowseService, &QPushButton::clicked, this, [this] { BrowseService(); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Computer name or address:", this), 0, 0, 1, 2);
    grid->addWidget(edComputerName, 1, 0);
    grid->addWidget(btBrowseComputer, 1, 1);
    grid->addWidget(new QLabel("Service name (ProgID):", this), 2, 0, 1, 2);
    grid->addWidget(edServiceName, 3, 0);
    grid->addWidget(btBrowseService, 3, 1);
    grid->addLayout(Buttons(this, "&Connect", "C&ancel", [this] { accept(); }), 4, 0, 1, 2);
    resize(420, 180);
}

// The OPC UA servers of a computer; a chosen one is reached through its URL from this computer.
void TOPCConnectTo::BrowseComputer() {
    TOPCDiscoverServers servers(this, ComputerName());
    // Run shows the dialog, and after a cancel both fields keep their text.
    if (!OPCPrompts().Run(servers)) return;
    edComputerName->setText("Localhost");
    edServiceName->setText(Q(servers.Url()));
}

void TOPCConnectTo::BrowseService() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOPCBrowseServices services(this, ComputerName());
    QApplication::restoreOverrideCursor();
    // The services are read while Run shows the dialog, not when it is constructed. A failed or
    // empty listing ends like a cancel here unless its KillResult says otherwise, and then the
    // service name stays as typed.
    if (OPCPrompts().Run(services)) edServiceName->setText(Q(services.ProgID()));
}

// ---------------------------------------------------------------- Add or edit a group

TOPCAddGroup::TOPCAddGroup(QWidget* owner, int connectionType, const TOPCGroup::TFields* group, TOPCServer& server)
    : TOPCDialog(owner, 1000), Server_(server), Editing_(group != nullptr) {
    // A null group means that a new one is being added. The conditional evaluates just the chosen
    // side, so group->Name is not touched in that case.
    setWindowTitle(Q(Editing_ ? "Edit group '" + group->Name + "'."
                              : "Add Group to " + ServerPathText(server.ComputerName(), server.ProgID()) + "."));
    edName = new QLineEdit("Group#", this);
    chbActive = new QCheckBox("Active", this);
    chbActive->setChecked(true);
    cbUpdateRate = new QComboBox(this);
    cbUpdateRate->setEditable(true);
    // Offers 2000, 1900 and so on down to 100, then 50 and 0, with 2000 preselected. The box is
    // editable, so ConfirmOK must be ready for any text.
    for (int rate = 2000; rate >= 100; rate -= 100) cbUpdateRate->addItem(QString::number(rate));
    cbUpdateRate->addItem("50");
    cbUpdateRate->addItem("0");
    cbUpdateRate->setCurrentIndex(0);
    chbDefTimeBias = new QCheckBox("Default Time Bias", this);
    chbDefTimeBias->setChecked(true);
    edTimeBias = new QLineEdit("0", this);
    // The box above was ticked before its signal was connected, so the field has to be disabled by
    // hand once. From then on the toggled signal keeps the two opposite to each other.
    edTimeBias->setEnabled(false);
    connect(chbDefTimeBias, &QCheckBox::toggled, edTimeBias, [this](bool on) { edTimeBias->setEnabled(!on); });
    chbDefDeadband = new QCheckBox("Default Deadband", this);
    chbDefDeadband->setChecked(true);
    edDeadband = new QLineEdit("0.0", this);
    edDeadband->setEnabled(false);
    connect(chbDefDeadband, &QCheckBox::toggled, edDeadband, [this](bool on) { edDeadband->setEnabled(!on); });
    cbLCID = new QComboBox(this);
    auto* types = new QGroupBox("Connection Type", this);
    auto* typeLayout = new QVBoxLayout(types);
    // The position of a button in this list is the connection type number: "Asynchronous refresh"
    // is 0 and "None" is 3. Reordering the texts would change what ConfirmOK returns.
    for (const char* text : {"Asynchronous refresh", "Refresh manual", "Get values once", "None"}) {
        rgConnectionType.push_back(new QRadioButton(text, types));
        typeLayout->addWidget(rgConnectionType.back());
    }
    // A type outside 0 to 3 leaves all the buttons unchecked, and ConfirmOK then reports 0.
    if (connectionType >= 0 && connectionType < 4) rgConnectionType[static_cast<std::size_t>(connectionType)]->setChecked(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Name", this), 0, 0);
    grid->addWidget(edName, 0, 1, 1, 2);
    grid->addWidget(chbActive, 1, 1);
    grid->addWidget(new QLabel("Update rate", this), 2, 0);
    grid->addWidget(cbUpdateRate, 2, 1);
    grid->addWidget(new QLabel("msec", this), 2, 2);
    grid->addWidget(chbDefTimeBias, 3, 1);
    grid->addWidget(new QLabel("Time Bias", this), 4, 0);
    grid->addWidget(edTimeBias, 4, 1);
    grid->addWidget(new QLabel("(min) UTC", this), 4, 2);
    grid->addWidget(chbDefDeadband, 5, 1);
    grid->addWidget(new QLabel("Deadband", this), 6, 0);
    grid->addWidget(edDeadband, 6, 1);
    grid->addWidget(new QLabel("Percent (0-100)", this), 6, 2);
    grid->addWidget(new QLabel("Language ID", this), 7, 0);
    grid->addWidget(cbLCID, 7, 1, 1, 2);
    grid->addWidget(types, 0, 3, 8, 1);
    grid->addLayout(Buttons(this, "&OK", "&Cancel", [this] { ConfirmOK(); }), 8, 0, 1, 4);

    if (Editing_) {
        edName->setText(Q(group->Name));
        // The name identifies an existing group and cannot be changed while editing.
        edName->setReadOnly(true);
        chbActive->setChecked(group->Active);
        cbUpdateRate->setEditText(QString::number(group->UpdateRate));
        // A bias of 0 is shown as the default. For any other value, clearing the tick fires the
        // toggled signal, which also enables the field; the deadband below works the same way.
        if (group->TimeBias != 0) {
            chbDefTimeBias->setChecked(false);
            edTimeBias->setText(QString::number(group->TimeBias));
        }
        if (group->DeadBand != 0) {
            chbDefDeadband->setChecked(false);
            edDeadband->setText(Q(FormatShortest(group->DeadBand)));
        }
        // Kept for Fill, because the language list is empty until the server has been asked.
        GroupLCID_ = static_cast<std::uint32_t>(group->LCID);
    }
}

bool TOPCAddGroup::Fill() {
    IOPCServerObject* object = Server_.Object();
    std::vector<std::uint32_t> lcids;
    // Without a server object the result becomes E_NOINTERFACE, so the check below returns early
    // and the later calls through object never see a null pointer.
    HRESULT result = object != nullptr ? object->QueryAvailableLocaleIDs(lcids) : E_NOINTERFACE;
    if (result != S_OK) {
        Error(FormatResultMessage("Error while retreiving Language ID's from the OPC server. Result 0x%x (%s)", result,
                                  Server_.GetErrorText(result)));
        return false;
    }
    // When editing, the language of the group is to be preselected. When adding, GetLocaleID
    // overwrites this with the language the server currently uses.
    std::uint32_t selected = GroupLCID_;
    if (!Editing_) {
        result = object->GetLocaleID(selected);
        if (result != S_OK) {
            Error(FormatResultMessage("Error while retreiving the default Language ID from the OPC server. Result "
                                      "0x%x (%s)",
                                      result, Server_.GetErrorText(result)));
            return false;
        }
    }
    for (std::uint32_t lcid : lcids) {
        cbLCID->addItem(QString::number(lcid));
        if (lcid == selected) cbLCID->setCurrentIndex(cbLCID->count() - 1);
    }
    // Qt selects the first entry by itself when it is added to an empty combo box. Without this
    // line a language missing from the list would silently turn into the first one offered. With
    // index -1 the text is empty, and ConfirmOK reads it as 0.
    if (std::find(lcids.begin(), lcids.end(), selected) == lcids.end()) cbLCID->setCurrentIndex(-1);
    return true;
}

// Checks the fields from top to bottom and stops at the first bad one with a message, leaving the
// dialog open. Results_ is written only after every check has passed, so it never holds a
// half-checked group.
void TOPCAddGroup::ConfirmOK() {
    const std::string name = edName->text().toStdString();
    if (name.empty()) return Information("Group name must be specified.");
    long long rate = 0;
    if (!ReadWhole(cbUpdateRate->currentText().toStdString(), rate))
        return Information("Update rate has to be a numeric value.");
    if (rate < 0) return Information("Update rate has to be a postive value.");
    long long bias = 0;
    // A ticked default keeps the bias at 0 and skips the text, so leftover input in the disabled
    // field cannot block OK. The deadband follows the same rule.
    if (!chbDefTimeBias->isChecked()) {
        if (!ReadWhole(edTimeBias->text().toStdString(), bias)) return Information("Time Bias has to be a numeric value.");
        if (bias < 0) return Information("Time Bias has to be a postive value.");
    }
    long double deadBand = 0;
    if (!chbDefDeadband->isChecked()) {
        if (!ReadNumber(edDeadband->text().toStdString(), deadBand))
            return Information("Deadband has to be a (floatingpoint) numeric value.");
        // Both ends are allowed: 0 and 100 pass, 100.5 is refused.
        if (deadBand < 0 || deadBand > 100) return Information("Deadband has to be a value between 0 and 100.");
    }
    long long lcid = 0;
    // An empty language box is not an error; it gives 0.
    if (!ReadWhole(cbLCID->currentText().toStdString(), lcid)) lcid = 0;
    int type = 0;
    for (std::size_t i = 0; i < rgConnectionType.size(); ++i)
        if (rgConnectionType[i]->isChecked()) type = static_cast<int>(i);
    // The values are assigned by position, so their order must match the order of the fields in
    // the result type.
    Results_ = {name, chbActive->isChecked(), static_cast<int>(rate), static_cast<int>(bias),
                static_cast<float>(deadBand), static_cast<int>(lcid), type};
    accept();
}

// ---------------------------------------------------------------- Add items

TOPCAddItem::TOPCAddItem(QWidget* owner, int groupSlot, TOPCServer& server)
    : TOPCDialog(owner), Server_(server), Group_(*server.Group(groupSlot)) {
    // The constructor has already dereferenced server.Group(groupSlot), so the slot must belong to
    // an existing group.
    setWindowTitle(Q("Add Items to " + Group_.Fields().Name + "."));
    tvAllItems = new QTreeWidget(this);
    tvAllItems->setHeaderLabel("All Items");
    btAdd = new QPushButton("Add ->", this);
    btRemove = new QPushButton("<- Remove", this);
    btAdd->setEnabled(false);
    btRemove->setEnabled(false);
    lbSelItems = new QListWidget(this);
    lbSelItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* options = new QGroupBox("Item Options", this);
    chbActive = new QCheckBox("Active", options);
    chbActive->setChecked(true);
    (new QVBoxLayout(options))->addWidget(chbActive);
    connect(btAdd, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(btRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    // A double click acts like "Add ->", so on a branch it takes every leaf below it.
    connect(tvAllItems, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(tvAllItems, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { ExpandNode(node); });
    connect(tvAllItems, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(lbSelItems, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btAdd);
    middle->addWidget(btRemove);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Selected Items", this));
    right->addWidget(lbSelItems);
    right->addWidget(options);
    auto* row = new QHBoxLayout;
    row->addWidget(tvAllItems, 1);
    row->addLayout(middle);
    row->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(Buttons(this, "&OK", "&Cancel", [this] { accept(); }));
    resize(640, 420);
}

// Returns the IDs in the order of the list, from top to bottom. The row texts are themselves the
// IDs, as TakeLeaf stores them.
std::vector<std::string> TOPCAddItem::ItemIDs() const {
    std::vector<std::string> ids;
    for (int i = 0; i < lbSelItems->count(); ++i) ids.push_back(lbSelItems->item(i)->text().toStdString());
    return ids;
}

void TOPCAddItem::UpdateButtons() {
    btAdd->setEnabled(!tvAllItems->selectedItems().isEmpty());
    btRemove->setEnabled(!lbSelItems->selectedItems().isEmpty());
}

// A null parent puts the node at the top level. The id may be empty; MoveTo and TakeLeaf then fall
// back on the text.
QTreeWidgetItem* TOPCAddItem::MakeNode(QTreeWidgetItem* parent, const std::string& text, bool branch,
                                       const std::string& id) {
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvAllItems);
    node->setText(0, Q(text));
    node->setData(0, kImageRole, branch ? kBranchImage : kLeafImage);
    node->setData(0, kIdRole, Q(id));
    node->setIcon(0, style()->standardIcon(branch ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    // The child makes Qt draw the expand arrow before the server has been asked for the contents.
    // Its empty text is the mark by which ListNode and TakeLeaves recognise it.
    if (branch) new QTreeWidgetItem(node); // the empty placeholder until the branch is listed
    return node;
}

bool TOPCAddItem::Fill() {
    IOPCServerObject* object = Server_.Connected() ? Server_.Object() : nullptr;
    // Returns without a message of its own; the dialog just closes.
    if (object == nullptr) return false;
    if (!object->Supports(TOPCInterface::BrowseServerAddressSpace)) {
        Error(FormatResultMessage("Could not get IOPCBrowseServerAddressSpace interface from OPC server object. Result "
                                  "0x%x (%s)",
                                  E_NOINTERFACE, Server_.GetErrorText(E_NOINTERFACE)));
        return false;
    }
    // Steps up until the server refuses, so that listing starts from the root and not from
    // wherever an earlier browse stopped.
    for (int i = 0; i < kMaxBrowseUp && object->ChangeBrowsePosition(kBrowseUp, "") == S_OK; ++i) {
    }
    const HRESULT result = object->QueryOrganization(NamespaceType_);
    if (result != S_OK) {
        Error(FormatResultMessage("An error occurred while trying to retreive OPC server's organization type (flat or "
                                  "hierachical). Result 0x%x (%s)",
                                  result, Server_.GetErrorText(result)));
        return false;
    }
    // The namespace type read above is kept in a member because ExpandNode and TakeLeaf behave
    // differently for flat and hierarchical servers.
    if (NamespaceType_ == kNamespaceFlat) return ListFlat();
    if (NamespaceType_ == kNamespaceHierarchical) return ListNode(nullptr);
    Error("Unknown namespacetype found " + std::to_string(NamespaceType_) + " (not flat nor hierachial). ");
    return false;
}

// Reads all names of one kind at the current browse position. The error text is a format string
// and must have places for the result code and its description, in that order.
bool TOPCAddItem::ReadStrings(int browseType, std::uint32_t accessFilter, const char* error,
                              std::vector<std::string>& names) {
    std::unique_ptr<IOPCEnum<std::string>> strings;
    const HRESULT result = Server_.Object()->BrowseOPCItemIDs(browseType, "", kVtEmpty, accessFilter, strings);
    // S_FALSE means that there is nothing of this kind, which is normal for a branch without
    // leaves, so names stays as it was and the call succeeds.
    if (result == S_FALSE) return true;
    if (result != S_OK || strings == nullptr) {
        Error(FormatResultMessage(error, result, Server_.GetErrorText(result)));
        return false;
    }
    // All the work is in the condition. Next is called with the same vector each time and returns
    // S_OK for a full batch; a short batch ends the loop. With 200 names the batches are 96, 96
    // and 8, and the third call is the last.
    while (strings->Next(kBrowseBatch, names) == S_OK) {
    }
    return true;
}

bool TOPCAddItem::ListFlat() {
    std::vector<std::string> names;
    if (!ReadStrings(kBrowseFlat, 0, "An error occured while trying to retreive the items. Result 0x%x (%s)", names))
        return false;
    // Items already in the group are left out. The ID stays empty here, since TakeLeaf asks a flat
    // server for it when the item is chosen.
    for (const std::string& name : names)
        if (Group_.ItemIndexByID(name) < 0) MakeNode(nullptr, name, false, "");
    return true;
}

// GetItemID resolves a name relative to the current browse position, so this must be called while
// the position is on the branch that contains the name. A refusal or an empty answer gives the
// fallback.
std::string TOPCAddItem::QualifiedID(const std::string& name, const std::string& otherwise) {
    std::string id;
    return Server_.Object()->GetItemID(name, id) == S_OK && !id.empty() ? id : otherwise;
}

// The browse position moves to the branch by its fully qualified ID; where the server gave none, by
// its text, then by the texts of its ancestors and its own joined by ".". The prefix of its leaves'
// texts is that path and ".".
bool TOPCAddItem::MoveTo(QTreeWidgetItem* node, std::string& prefix) {
    IOPCServerObject* object = Server_.Object();
    const std::string text = node->text(0).toStdString();
    std::string path = text;
    for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent())
        path = up->text(0).toStdString() + "." + path;
    // For a branch "Line1" under "Plant" the attempts are its ID, "Line1" and "Plant.Line1". At
    // the top level the path equals the text, so it is not tried twice.
    std::vector<std::string> tries{node->data(0, kIdRole).toString().toStdString(), text};
    if (node->parent() != nullptr) tries.push_back(path);
    HRESULT result = E_FAIL;
    for (const std::string& to : tries) {
        // An empty target would mean the root, not this branch, so a missing ID is skipped.
        if (to.empty()) continue;
        result = object->ChangeBrowsePosition(kBrowseTo, to);
        if (result == S_OK) {
            // If the plain text "Line1" worked, the prefix is "Line1."; if the ID or the path did,
            // it is "Plant.Line1.".
            prefix = (to == text ? text : path) + ".";
            return true;
        }
    }
    Error(FormatResultMessage("An error occurred while trying to change the browse position. Result 0x%x (%s)", result,
                              Server_.GetErrorText(result)));
    return false;
}

// Lists one level, the root for a null node. False means that reading the names failed, and the
// callers close the dialog on it. A branch that cannot be entered still returns true: MoveTo has
// shown the error and the rest of the tree remains usable.
bool TOPCAddItem::ListNode(QTreeWidgetItem* node) {
    std::string prefix;
    if (node != nullptr) {
        // The order of the tests matters. A branch with no children was listed and found empty or
        // has been emptied, and a first child with text shows that it was listed before; neither
        // needs the server again. When MoveTo fails the placeholder stays, so the next expansion
        // tries once more.
        if (node->childCount() == 0 || !node->child(0)->text(0).isEmpty() || !MoveTo(node, prefix)) return true;
        delete node->child(0);
    } else {
        Server_.Object()->ChangeBrowsePosition(kBrowseTo, "");
    }
    std::vector<std::string> branches;
    if (!ReadStrings(kBrowseBranch, 0, "An error occured while trying to retreive the branches. Result 0x%x (%s)",
                     branches))
        return false;
    // The IDs are fetched now, while the browse position is on the parent. No fallback is given,
    // so an empty ID tells MoveTo to go by the text.
    for (const std::string& branch : branches) MakeNode(node, branch, true, QualifiedID(branch, ""));
    std::vector<std::string> leaves;
    if (!ReadStrings(kBrowseLeaf, 3, "An error occured while trying to retreive the leaves. Result 0x%x (%s)", leaves))
        return false;
    for (const std::string& leaf : leaves) {
        // A leaf without an ID from the server gets its prefixed text instead: "Speed" below the
        // prefix "Plant.Line1." becomes "Plant.Line1.Speed". The same ID is used to leave out
        // items the group already has.
        const std::string id = QualifiedID(leaf, prefix + leaf);
        if (Group_.ItemIndexByID(id) < 0) MakeNode(node, prefix + leaf, false, id);
    }
    return true;
}

void TOPCAddItem::ExpandNode(QTreeWidgetItem* node) {
    // Leaves, placeholders and flat servers pass through without a call to the server. Only a
    // failed listing ends the dialog.
    if (NamespaceType_ == kNamespaceHierarchical && node->data(0, kImageRole).toInt() == kBranchImage && !ListNode(node))
        reject();
}

// Moves one leaf from the tree to the selected list. The leaf is deleted at the end, so the caller
// must not use the pointer afterwards.
void TOPCAddItem::TakeLeaf(QTreeWidgetItem* leaf) {
    const std::string text = leaf->text(0).toStdString();
    std::string id = leaf->data(0, kIdRole).toString().toStdString();
    // Flat leaves were listed without an ID, so it is fetched now. If that fails, the leaf stays
    // in the tree and nothing is added.
    if (NamespaceType_ == kNamespaceFlat) {
        const HRESULT result = Server_.Object()->GetItemID(text, id);
        if (result != S_OK) {
            Error(FormatResultMessage("An error occurred while trying to retreive the fully qualified name of " + text +
                                          ". Result 0x%x (%s)",
                                      result, Server_.GetErrorText(result)));
            return;
        }
    }
    lbSelItems->addItem(Q(id.empty() ? text : id));
    // Must go together with the addItem above: entry n of Remembered_ describes row n of the list,
    // and RemoveSelected relies on that. The parent pointer stays valid because branches are not
    // deleted while the dialog lives; only leaves and placeholders are.
    Remembered_.push_back({text, leaf->data(0, kIdRole).toString().toStdString(), leaf->parent()});
    delete leaf;
}

// Takes every leaf below a branch, at any depth. Branches not opened yet are listed on the way, so
// a choice near the root can cause many server calls.
void TOPCAddItem::TakeLeaves(QTreeWidgetItem* node) {
    ExpandNode(node);
    // The index moves on only past nodes that stay. After TakeLeaf the next sibling has slid into
    // the same index. This ends because TakeLeaf keeps a leaf only on flat servers, which have no
    // branches and so never get here.
    for (int i = 0; i < node->childCount();) {
        QTreeWidgetItem* child = node->child(i);
        if (child->data(0, kImageRole).toInt() == kBranchImage) {
            TakeLeaves(child);
            ++i;
        } else if (!child->text(0).isEmpty()) {
            TakeLeaf(child);
        } else {
            ++i;
        }
    }
}

void TOPCAddItem::AddSelected() {
    QTreeWidgetItem* node = tvAllItems->currentItem();
    // An empty text is the placeholder of a branch, which is not an item.
    if (node == nullptr || node->text(0).isEmpty()) return;
    if (node->data(0, kImageRole).toInt() == kBranchImage)
        TakeLeaves(node);
    else
        TakeLeaf(node);
    UpdateButtons();
}

void TOPCAddItem::RemoveSelected() {
    // Goes from the bottom up so that removing a row does not shift those still to be visited.
    // With rows 1 and 3 selected, row 3 goes first and row 1 keeps its number in both the list and
    // Remembered_.
    for (int row = lbSelItems->count() - 1; row >= 0; --row) {
        if (!lbSelItems->item(row)->isSelected()) continue;
        // A copy is needed, since the entry is erased further down.
        const RRememberNode remembered = Remembered_[static_cast<std::size_t>(row)];
        QTreeWidgetItem* node = new QTreeWidgetItem;
        node->setText(0, Q(remembered.Text));
        node->setData(0, kImageRole, kLeafImage);
        node->setData(0, kIdRole, Q(remembered.ID));
        node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        // The node returns as the first child of its old branch, or at the end of the top level.
        // Having text, it also keeps the branch marked as listed for ListNode.
        if (remembered.Parent != nullptr)
            remembered.Parent->insertChild(0, node);
        else
            tvAllItems->addTopLevelItem(node);
        // takeItem hands the row over to the caller, so it has to be deleted here. The matching
        // entry goes right after it to keep both in step.
        delete lbSelItems->takeItem(row);
        Remembered_.erase(Remembered_.begin() + row);
    }
    UpdateButtons();
}

// ---------------------------------------------------------------- Server status

TOPCServerStatus::TOPCServerStatus(QWidget* owner, TOPCServer& server) : TOPCDialog(owner), Server_(server) {
    // If the status cannot be read, the dialog still ends as accepted. It has no Cancel button and
    // returns no input, so a failure is not reported as a cancel.
    KillResult = QDialog::Accepted;
    setWindowTitle("OPC Server status ");
    lvStatus = NameValueList(this, {"Start time", "Current time", "Last update", "Status", "Group count", "Bandwidth",
                                    "Major version", "Minor version", "Buildnumber", "Vendor info"});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvStatus);
    layout->addLayout(Buttons(this, "&OK", nullptr, [this] { accept(); }));
    resize(420, 300);
}

bool TOPCServerStatus::Fill() {
    IOPCServerObject* object = Server_.Object();
    if (object == nullptr || !object->Supports(TOPCInterface::Server)) {
        Error(FormatResultMessage("Could not get IOPCServer interface from OPCServer object. Result 0x%x (%s)",
                                  E_NOINTERFACE, Server_.GetErrorText(E_NOINTERFACE)));
        return false;
    }
    TOPCStatus status;
    const HRESULT result = object->GetStatus(status);
    if (result != S_OK) {
        Error(FormatResultMessage("Something went wrong while trying to retreive server status. Result 0x%x (%s)",
                                  result, Server_.GetErrorText(result)));
        return false;
    }
    // The ten values stand in the same order as the ten row names given in the constructor; a new
    // row has to be added at the same place in both.
    const std::vector<std::string> values = {
        FileTimeToText(status.StartTime),    FileTimeToText(status.CurrentTime),
        FileTimeToText(status.LastUpdateTime), ServerStateToText(status.ServerState),
        std::to_string(status.GroupCount),   std::to_string(status.BandWidth),
        std::to_string(status.MajorVersion), std::to_string(status.MinorVersion),
        std::to_string(status.BuildNumber),  status.VendorInfo.empty() ? "(none)" : status.VendorInfo};
    for (std::size_t row = 0; row < values.size(); ++row) SetValueColumn(lvStatus, static_cast<int>(row), values[row]);
    return true;
}

// ---------------------------------------------------------------- Item properties

TOPCItemProperties::TOPCItemProperties(QWidget* owner, const TOPCItem::TFields& item) : QDialog(owner) {
    setWindowTitle("OPCItemProperties");
    lvProperties = NameValueList(this, {"Name", "ClientHandle", "ServerHandle", "Data type"});
    SetValueColumn(lvProperties, 0, item.ItemID);
    // The handles are shown as unsigned 32-bit numbers, so one held as -1 reads 4294967295.
    SetValueColumn(lvProperties, 1, std::to_string(static_cast<std::uint32_t>(item.ClientHandle)));
    SetValueColumn(lvProperties, 2, std::to_string(static_cast<std::uint32_t>(item.ServerHandle)));
    SetValueColumn(lvProperties, 3, VarTypeToText(item.CanonicalDataType));
    chbActive = new QCheckBox("Active", this);
    // This box is the only part the user can change; the rows above are for information.
    chbActive->setChecked(item.Active);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvProperties);
    layout->addWidget(chbActive);
    layout->addLayout(Buttons(this, "&OK", "&Cancel", [this] { accept(); }));
    resize(380, 240);
}

// ---------------------------------------------------------------- Set item value

TOPCSetItemVal::TOPCSetItemVal(QWidget* owner, const std::string& value, const std::string& itemID) : QDialog(owner) {
    setWindowTitle("Set Item Value");
    edValue = new QLineEdit(Q(value), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q("Enter new value for " + itemID), this));
    layout->addWidget(edValue);
    layout->addLayout(Buttons(this, "&OK", "&Cancel", [this] { ConfirmOK(); }));
    resize(360, sizeHint().height());
    // Equal minimum and maximum heights fix the height, while the width can still be changed. The
    // layout must be complete before this, because sizeHint() is computed from it.
    setMinimumHeight(sizeHint().height());
    setMaximumHeight(sizeHint().height());
}

void TOPCSetItemVal::ConfirmOK() {
    // Only an empty text is refused. Whether the value suits the type of the item is not checked
    // here.
    if (edValue->text().isEmpty()) {
        OPCPrompts().Message(this, "You should at least enter something.", TOPCPrompts::kInformation);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- Create OPC atom

TOPCCreateAtom::TOPCCreateAtom(QWidget* owner, const std::string& fileName) : QDialog(owner) {
    setWindowTitle("Create OPC Atom");
    edAtomName = new QLineEdit(this);
    edFileName = new QLineEdit(Q(fileName), this);
    auto* browse = new QPushButton("&Browse", this);
    connect(browse, &QPushButton::clicked, this, [this] { BrowseFile(); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("OPC Atom name: ", this), 0, 0, 1, 2);
    grid->addWidget(edAtomName, 1, 0, 1, 2);
    grid->addWidget(new QLabel("OPC Configuration File:", this), 2, 0, 1, 2);
    grid->addWidget(edFileName, 3, 0);
    grid->addWidget(browse, 3, 1);
    grid->addLayout(Buttons(this, "&OK", "&Cancel", [this] { ConfirmOK(); }), 4, 0, 1, 2);
    resize(420, 180);
}

void TOPCCreateAtom::BrowseFile() {
    // A save dialog is used, so the name of a file that does not exist yet can be given. A cancel
    // returns an empty name and leaves the field alone.
    const std::string chosen = OPCPrompts().SaveFile(this, "ini", "Ini files|*.ini");
    if (!chosen.empty()) edFileName->setText(Q(chosen));
}

// Both texts must be filled in, and the name is checked first. Whether the file exists or can be
// written is not examined here.
void TOPCCreateAtom::ConfirmOK() {
    if (edAtomName->text().isEmpty())
        return OPCPrompts().Message(this, "You must specify an atom name.", TOPCPrompts::kError);
    if (edFileName->text().isEmpty())
        return OPCPrompts().Message(this, "You must specify an atom configuration filename.", TOPCPrompts::kError);
    accept();
}

} // namespace kq::links::opc
