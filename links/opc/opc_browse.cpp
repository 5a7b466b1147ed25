/*
 * Shows one OPC server's groups and items in a window and turns menu commands into calls on
 * Server_. Selecting a group subscribes it and lists its items; its data changes then come back
 * through GroupDataChanged into the item lines. Lines hold slot numbers, not pointers, and
 * SelectedGroup_ is shared by both group lists. Nearly all server calls run inside Guarded, which
 * shows errors and may put a new server in place of a lost one. Lines and selection therefore go
 * before the groups they lead to. The server is made when the window is shown and dropped when it
 * closes.
 */
#include "links/opc/opc_browse.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/models/model_writer.h"
#include "kernel/simulation/simulator.h"
#include "links/opc/ini_file.h"
#include "links/opc/opc_dialogs.h"
#include "links/opc/opc_texts.h"

namespace kq::links::opc {

namespace {

const char* BoolToText(bool value) {
    return value ? "True" : "False";
}

// Column 0 of a group or item line keeps its slot number under this role. GroupOfLine and
// ItemOfLine look the object up by it each time.
constexpr int kSlotRole = Qt::UserRole;

// Set while a command shows its progress and events arrive meanwhile; the window does not close then.
struct TBusy {
    explicit TBusy(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
    // Restores the former value rather than false: when one TBusy runs inside another, only the
    // end of the outer one lowers the flag.
    ~TBusy() { Flag = Was; }
    bool& Flag;
    bool Was;
};

QTreeWidget* MakeList(QWidget* parent, const QStringList& columns, bool multiSelect) {
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // With this policy Qt builds the popup from the list's own actions, which MakeMenus adds.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    return list;
}

// A popup entry under a text of its own that acts like its main-menu twin and follows its enabled state.
QAction* PopupTwin(QAction* twin, const char* text) {
    auto* action = new QAction(text, twin->parent());
    action->setEnabled(twin->isEnabled());
    // The twin's enabled state is copied at each change. The new action is the context object, so
    // the connection ends with it.
    QObject::connect(twin, &QAction::changed, action, [action, twin] { action->setEnabled(twin->isEnabled()); });
    QObject::connect(action, &QAction::triggered, twin, &QAction::trigger);
    return action;
}

} // namespace

TOPCBrowse::TOPCBrowse(QWidget* owner) : QMainWindow(owner) {
    setWindowTitle("OPC Browser.");
    const QStringList groupColumns{"Name", "Active", "Connection Type"};
    lvGroups = MakeList(nullptr, groupColumns, true);
    lvPublicGroups = MakeList(nullptr, groupColumns, false);
    // ListItems, UpdateItemLine and the commands that set the active state address these columns
    // by number, 2 being Value, 3 Active and 7 Timestamp. A change of order here must be followed
    // there.
    lvItems = MakeList(nullptr, {"Item Name", "Type", "Value", "Active", "Quality", "Rights", "Read Result", "Timestamp"},
                       true);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel("Private Groups"));
    leftLayout->addWidget(lvGroups);
    leftLayout->addWidget(new QLabel("Public Groups"));
    leftLayout->addWidget(lvPublicGroups);
    auto* main = new QSplitter(Qt::Horizontal);
    main->addWidget(left);
    main->addWidget(lvItems);
    main->setStretchFactor(1, 2);
    setCentralWidget(main);
    // Needs the three lists, since it hangs the popup entries on them and connects to the item
    // list.
    MakeMenus();
    connect(lvGroups, &QTreeWidget::itemSelectionChanged, this, [this] { GroupSelectionChanged(lvGroups); });
    connect(lvPublicGroups, &QTreeWidget::itemSelectionChanged, this,
            [this] { GroupSelectionChanged(lvPublicGroups); });
    StatusText = new QLabel;
    statusBar()->addWidget(StatusText, 1);
    resize(900, 520);
}

TOPCBrowse::~TOPCBrowse() {
    // The server's groups call back into this window: they go before it.
    Server_.reset();
}

void TOPCBrowse::MakeMenus() {
    // The flag gives the state at the start. Entries that need a connection are switched later by
    // ShowConnectionState, those for a group by FollowGroupSelection, and those for items by the
    // selection handler at the end or by FollowGroupSelection.
    const auto add = [this](QMenu* menu, const char* text, bool enabled, auto slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    acNew = add(file, "&New Configuration", true, [this] { NewConfiguration(); });
    acOpen = add(file, "Open Configuration", true, [this] { OpenConfigurationFile(); });
    acSave = add(file, "Save Configuration", false, [this] { SaveConfiguration(); });
    acSaveAs = add(file, "Save Configuration as..", false, [this] { SaveConfigurationAs(); });
    acCreateAtom = add(file, "Create OPC Atom", false, [this] { CreateOPCAtom(); });
    acExit = add(file, "&Exit", true, [this] { close(); });
    QMenu* server = menuBar()->addMenu("&Server");
    acConnect = add(server, "&Connect To..", true, [this] { ConnectTo(); });
    acDisconnect = add(server, "&Disconnect", false, [this] { DisconnectServer(); });
    acStatus = add(server, "&Status", false, [this] { ShowStatus(); });
    QMenu* group = menuBar()->addMenu("&Group");
    acAddGroup = add(group, "&Add Group", false, [this] { AddGroup(); });
    acRemoveGroup = add(group, "Remove Group", false, [this] { RemoveGroup(); });
    acMoveToPublic = add(group, "Move to Public", false, [this] { MoveToPublic(); });
    acGroupProperties = add(group, "Properties", false, [this] { GroupProperties(); });
    QMenu* item = menuBar()->addMenu("&Item");
    acAddItem = add(item, "&Add Item", false, [this] { AddItem(); });
    acRemoveItem = add(item, "&Remove Item", false, [this] { RemoveItem(); });
    acSetItemValue = add(item, "Set Item Value", false, [this] { SetItemValue(); });
    QMenu* active = item->addMenu("Set Active State");
    acActiveTrue = add(active, "True", false, [this] { SetActiveStateOfSelected(true); });
    acActiveFalse = add(active, "False", false, [this] { SetActiveStateOfSelected(false); });
    acItemProperties = add(item, "Properties", false, [this] { ItemProperties(); });
    // The popup menus act like their main-menu twins; their entries have no access keys.
    QAction* popupAddGroup = PopupTwin(acAddGroup, "Add Group");
    // Both lists carry the same action objects, so one setEnabled reaches the main menu and both
    // popups.
    for (QTreeWidget* list : {lvGroups, lvPublicGroups})
        list->addActions({popupAddGroup, acRemoveGroup, acMoveToPublic, acGroupProperties});
    lvItems->addActions({PopupTwin(acAddItem, "Add Item"), PopupTwin(acRemoveItem, "Remove Item"), acSetItemValue,
                         active->menuAction(), acItemProperties});
    connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !lvItems->selectedItems().isEmpty();
        // Items leave private groups only, as RemoveItem checks again. Values and active states
        // may be set in public groups too.
        acRemoveItem->setEnabled(any && SelectedGroup_ != nullptr && !SelectedGroup_->Fields().IsPublic);
        acSetItemValue->setEnabled(any);
        acActiveTrue->setEnabled(any);
        acActiveFalse->setEnabled(any);
        acItemProperties->setEnabled(any);
    });
}

void TOPCBrowse::BeginWait() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Override cursors stack in Qt, so this pops until none is left. A further call does nothing,
// which lets ShowError end the wait before its message and Guarded end it once more.
void TOPCBrowse::EndWait() {
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void TOPCBrowse::ShowError(const std::exception& error) {
    EndWait();
    OPCPrompts().Message(this, error.what(), TOPCPrompts::kError);
    // Only an EOPCResult with RPC_SERVER_UNAVAILABLE counts as a lost server. After any other
    // error the connection and the lines stay as they are.
    const auto* result = dynamic_cast<const EOPCResult*>(&error);
    if (result != nullptr && result->Result == RPC_SERVER_UNAVAILABLE) {
        // The lines and the selection go first, because the next assignment destroys the old
        // server. A group or item pointer fetched before a failing command must not be used after
        // it.
        ShowConnectionState(false, "", "");
        SelectedGroup_ = nullptr;
        Server_ = std::make_unique<TOPCServer>(true, 1);
    }
}

// Runs a command under the wait cursor and shows a std::exception as a message, so that it does
// not leave the slot. The command ends where it threw, but the code after the Guarded call still
// runs and must allow for a failure.
template <typename F>
void TOPCBrowse::Guarded(F command) {
    BeginWait();
    try {
        command();
    } catch (const std::exception& error) {
        ShowError(error);
    }
    EndWait();
}

void TOPCBrowse::ShowConnectionState(bool connected, const std::string& computer, const std::string& progID) {
    ComputerName_ = computer;
    ProgID_ = progID;
    if (connected) {
        StatusText->setText(Q("Connected to " + ServerPathText(computer, progID) + "."));
        setWindowTitle(Q("OPC Browser. Connected to " + ServerPathText(computer, progID) + "."));
    } else {
        setWindowTitle("OPC Browser.");
        StatusText->clear();
        // Cleared before the lists: clearing a list with a selected line runs
        // GroupSelectionChanged, which would otherwise call Unsubscribe on this group. With no
        // group selected, that handler just disables the group commands.
        SelectedGroup_ = nullptr;
        lvGroups->clear();
        lvPublicGroups->clear();
        lvItems->clear();
    }
    for (QAction* action : {acDisconnect, acAddGroup, acStatus, acSave, acSaveAs}) action->setEnabled(connected);
    // Not offered in the modal window, which is closed with a question about an atom that is
    // already there.
    acCreateAtom->setEnabled(connected && !Modal_);
    // Lets the window repaint before a blocking server call that may follow. User input stays
    // queued, so no second command starts from here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TOPCBrowse::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window that is shown again while it still has its server keeps it. Closing drops the
    // server, so the next showing makes a new one and reads the remembered file again.
    if (Server_ != nullptr) return;
    Server_ = std::make_unique<TOPCServer>(true, 1);
    if (!FileName_.empty()) OpenRemembered();
}

void TOPCBrowse::closeEvent(QCloseEvent* event) {
    // The window shows its loading as it goes, so events arrive meanwhile: it stays until it is done.
    if (Loading_) {
        event->ignore();
        return;
    }
    if (Modal_) {
        // The answer is also what ShowModal returns. Saving must come before the server is dropped
        // below, since the text to write comes from it.
        ClosedWithOK_ = OPCPrompts().AskYesNo(this, "Save changes to this Atom?");
        if (ClosedWithOK_) SaveConfiguration();
    } else {
        ShowConnectionState(false, "", "");
    }
    // Points into the server that the next line destroys.
    SelectedGroup_ = nullptr;
    Server_.reset();
    QMainWindow::closeEvent(event);
}

bool TOPCBrowse::ShowModal() {
    Modal_ = true;
    ClosedWithOK_ = false;
    setWindowModality(Qt::ApplicationModal);
    // The window must outlive its closing, because ShowModal still reads ClosedWithOK_ from it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    show();
    // Events are handled here until the window is no longer visible, so the caller is held up as
    // by a dialog.
    QEventLoop loop;
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    while (isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return ClosedWithOK_;
}

void TOPCBrowse::LoadConfiguration(const std::string& fileName) {
    OpenConfiguration(fileName, "", "");
}

void TOPCBrowse::OpenConfiguration(const std::string& fileName, const std::string& computer,
                                   const std::string& progID) {
    FileName_ = fileName;
    ComputerName_ = computer;
    ProgID_ = progID;
    // A window that is not yet shown only remembers the name, and showEvent loads the file. A
    // visible one loads at once, except for an empty name.
    if (isVisible() && Server_ != nullptr && !FileName_.empty()) OpenRemembered();
}

namespace {

// Answers by loading the file into a temporary object. An EOPCBase means no; any other exception
// goes on to the caller.
bool Readable(const std::string& file) {
    try {
        TIniFile().Load(file);
        return true;
    } catch (const EOPCBase&) {
        return false;
    }
}

} // namespace

// Loads FileName_ into the server and lists what came of it. The flag makes closeEvent refuse to
// close meanwhile, and the old lines go before the load.
void TOPCBrowse::OpenRemembered() {
    const TBusy busy(Loading_);
    ShowConnectionState(false, "", "");
    // The kept text belongs to an earlier load and must not hold back a save after this one.
    HeldAfterFailedLoad_.reset();
    BeginWait();
    try {
        Server_->LoadFromFile(FileName_, ComputerName_, ProgID_);
        // A load may end without a connection and without an error. The window then stays in its
        // disconnected state but still lists the private groups.
        if (Server_->Connected()) ShowConnectionState(true, Server_->ComputerName(), Server_->ProgID());
        ListPrivateGroups();
        AttachPublicGroups();
    } catch (const std::exception& error) {
        // Comes first because it may replace a lost server: the text kept below has to be that of
        // the server the window holds from now on.
        ShowError(error);
        // A file that was read stays the window's file whatever its server did, so that saving
        // (a modal close) goes back into it; what the window then holds is kept to tell a save
        // of changes from one that would overwrite the file with less than it holds.
        if (Readable(FileName_))
            HeldAfterFailedLoad_ = Server_->ConfigurationText();
        else
            FileName_.clear();
        ComputerName_.clear();
        ProgID_.clear();
    }
    EndWait();
}

// Failures end here, so a load or a connection goes on with an empty public list and without a
// message.
void TOPCBrowse::AttachPublicGroups() {
    try {
        Server_->GetPublicGroups(nullptr, kConnectionNone);
        ListPublicGroups();
    } catch (const std::exception&) {
        // The server may offer no public groups at all.
    }
}

void TOPCBrowse::UpdateGroupLine(QTreeWidgetItem* line, TOPCGroup& group) {
    line->setText(0, Q(group.Fields().Name));
    line->setText(1, BoolToText(group.Fields().Active));
    line->setText(2, Q(ConnectionTypeToText(group.ConnectionType())));
}

// Adds the line to the list that fits the group's present IsPublic, so a moved group must be
// listed after its move.
void TOPCBrowse::ListGroup(TOPCGroup& group) {
    auto* line = new QTreeWidgetItem(group.Fields().IsPublic ? lvPublicGroups : lvGroups);
    line->setData(0, kSlotRole, group.SlotIndex());
    // Each listed group reports to this window, and GroupDataChanged picks out the selected one.
    // The lambda holds a plain pointer to the window, so the groups must not outlive it.
    group.SetDataChangeMethod([this](::kq::TOPCGroup& changed) { GroupDataChanged(changed); });
    UpdateGroupLine(line, group);
}

void TOPCBrowse::ListPrivateGroups() {
    // Empty slots are skipped. Nothing is cleared here; the caller has emptied the list through
    // ShowConnectionState.
    for (int slot = 0; slot < Server_->GroupSlots(); ++slot)
        if (TOPCGroup* group = Server_->Group(slot)) ListGroup(*group);
}

void TOPCBrowse::ListPublicGroups() {
    // Cleared because ConnectTo lists the public groups twice, once through AttachPublicGroups and
    // again after showing the state. Without this each group would have two lines.
    lvPublicGroups->clear();
    for (int slot = 0; slot < Server_->PublicGroupSlots(); ++slot)
        if (TOPCGroup* group = Server_->PublicGroup(slot)) ListGroup(*group);
}

TOPCGroup* TOPCBrowse::GroupOfLine(QTreeWidget* list, QTreeWidgetItem* line) const {
    if (Server_ == nullptr || line == nullptr) return nullptr;
    const int slot = line->data(0, kSlotRole).toInt();
    // Private and public groups are numbered separately, so slot 0 can mean two groups and the
    // list decides between them.
    return list == lvPublicGroups ? Server_->PublicGroup(slot) : Server_->Group(slot);
}

TOPCItem* TOPCBrowse::ItemOfLine(QTreeWidgetItem* line) const {
    // An item slot means something only within its group, so lvItems must hold lines of
    // SelectedGroup_ alone.
    return SelectedGroup_ != nullptr && line != nullptr ? SelectedGroup_->Item(line->data(0, kSlotRole).toInt())
                                                        : nullptr;
}

void TOPCBrowse::FollowGroupSelection() {
    const bool any = SelectedGroup_ != nullptr;
    const bool isPrivate = any && !SelectedGroup_->Fields().IsPublic;
    acRemoveGroup->setEnabled(any);
    acGroupProperties->setEnabled(any);
    // A public group takes no new items and cannot be moved again, while removal and properties
    // are open to both kinds.
    acAddItem->setEnabled(isPrivate);
    acMoveToPublic->setEnabled(isPrivate);
}

void TOPCBrowse::GroupSelectionChanged(QTreeWidget* list) {
    QTreeWidgetItem* line = list->currentItem();
    // The current line can be unselected, for instance after a Ctrl-click on it; that counts as no
    // group.
    const bool selected = line != nullptr && line->isSelected();
    TOPCGroup* group = GroupOfLine(list, line);
    // The group is the same as before, so its subscription and item lines are left as they are.
    if (selected && group == SelectedGroup_) return;
    Guarded([&] {
        if (SelectedGroup_ != nullptr) {
            // The old group stops reporting before another takes its place, and its lines go while
            // SelectedGroup_ still matches them.
            SelectedGroup_->Unsubscribe();
            lvItems->clear();
        }
        SelectedGroup_ = selected ? group : nullptr;
        FollowGroupSelection();
        if (SelectedGroup_ == nullptr) return;
        // The lines must be there before data arrives, because GroupDataChanged updates existing
        // lines and adds none.
        ListItems();
        SelectedGroup_->Subscribe();
        // Asks for cached values at once instead of waiting for the next change. If the
        // asynchronous call fails, the synchronous one is tried, and its error reaches Guarded.
        try {
            SelectedGroup_->RefreshAsync(kSourceCache);
        } catch (const EOPCBase&) {
            SelectedGroup_->Refresh(kSourceCache);
        }
    });
}

void TOPCBrowse::ListItems() {
    lvItems->clear();
    if (SelectedGroup_ == nullptr) return;
    for (int slot = 0; slot < SelectedGroup_->ItemSlots(); ++slot)
        if (const TOPCItem* item = SelectedGroup_->Item(slot)) {
            const TOPCItem::TFields& f = item->Fields();
            // Value and Quality start blank, and the last two columns are missing; UpdateItemLine
            // fills them when the group reports data.
            auto* line = new QTreeWidgetItem(lvItems, QStringList{Q(f.ItemID), Q(VarTypeToText(f.CanonicalDataType)), "",
                                                                  BoolToText(f.Active), "",
                                                                  Q(AccessRightsToText(static_cast<std::uint32_t>(f.AccessRights)))});
            // Rows and slots drift apart: with slot 1 empty, the item of slot 2 stands in row 1.
            line->setData(0, kSlotRole, slot);
        }
    lvItems->resizeColumnToContents(0);
}

void TOPCBrowse::UpdateItemLine(QTreeWidgetItem* line, const TOPCItem& item) {
    const TOPCItem::TFields& f = item.Fields();
    try {
        // A value without a text form gets a fixed notice, and the quality, result and time after
        // it are still shown.
        line->setText(2, Q(VariantToString(f.Value)));
    } catch (const std::exception&) {
        line->setText(2, "Unable to convert to string.");
    }
    line->setText(4, Q(QualityToText(f.Quality)));
    line->setText(6, Q(ResultToText(f.Error)));
    line->setText(7, Q(FileTimeToText(f.TimeStamp)));
}

void TOPCBrowse::GroupDataChanged(::kq::TOPCGroup& group) {
    // Other listed groups may report as well, but only the selected one has item lines.
    if (&group != SelectedGroup_) return;
    for (int row = 0; row < lvItems->topLevelItemCount(); ++row) {
        QTreeWidgetItem* line = lvItems->topLevelItem(row);
        if (const TOPCItem* item = ItemOfLine(line)) UpdateItemLine(line, *item);
    }
}

// ---------------------------------------------------------------- server commands

void TOPCBrowse::ConnectTo() {
    TOPCConnectTo dialog(this);
    if (!OPCPrompts().Run(dialog)) return;
    const std::string computer = dialog.ComputerName();
    const std::string progID = dialog.ProgID();
    const TBusy busy(Loading_);
    // A new connection frees the groups of the old one: their lines go first.
    ShowConnectionState(false, "", "");
    // Set after ShowConnectionState, which empties the status line.
    StatusText->setText(Q("Connecting to " + ServerPathText(computer, progID) + "..."));
    Guarded([&] {
        Server_->Connect(computer, progID);
        AttachPublicGroups();
    });
    // Asked of Server_ after the guard, since a lost server has been replaced by a new one. If the
    // connection failed, this also clears the text set above.
    ShowConnectionState(Server_->Connected(), Server_->ComputerName(), Server_->ProgID());
    if (Server_->Connected()) ListPublicGroups();
}

void TOPCBrowse::DisconnectServer() {
    const TBusy busy(Loading_);
    ShowConnectionState(false, "", "");
    Guarded([&] { Server_->Disconnect(); });
}

void TOPCBrowse::ShowStatus() {
    if (!Server_->Connected()) return;
    TOPCServerStatus dialog(this, *Server_);
    OPCPrompts().Run(dialog);
}

// ---------------------------------------------------------------- group commands

void TOPCBrowse::AddGroup() {
    // No present settings are passed, as there is no group yet; GroupProperties passes those of
    // its group.
    TOPCAddGroup dialog(this, kAsyncRefresh, nullptr, *Server_);
    if (!OPCPrompts().Run(dialog)) return;
    const TOPCGroupSettings& r = dialog.Results();
    Guarded([&] {
        const int slot = Server_->AddGroup(r.Name, r.Active, r.UpdateRate, r.TimeBias, r.LCID, r.DeadBand,
                                           r.ConnectionType);
        // Only the new line is added, so the other lines and the selection stay. The slot just
        // returned is taken to hold a group.
        ListGroup(*Server_->Group(slot));
    });
}

void TOPCBrowse::RemoveGroup() {
    if (SelectedGroup_ == nullptr ||
        !OPCPrompts().AskYesNo(this, "Are you sure you want to remove this/these group(s)?"))
        return;
    const bool isPublic = SelectedGroup_->Fields().IsPublic;
    QTreeWidget* list = isPublic ? lvPublicGroups : lvGroups;
    // Deleting a selected line would run GroupSelectionChanged in mid-loop and could subscribe a
    // group that is about to go.
    const QSignalBlocker blocker(list);
    if (SelectedGroup_ != nullptr) SelectedGroup_->Unsubscribe();
    SelectedGroup_ = nullptr;
    lvItems->clear();
    // Goes from the bottom up because a deletion moves the lines below it. With rows 1 and 2
    // selected, going down would delete row 1, move row 2 into its place and pass over it.
    for (int row = list->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* line = list->topLevelItem(row);
        if (!line->isSelected()) continue;
        const int slot = line->data(0, kSlotRole).toInt();
        delete line;
        Guarded([&] { isPublic ? Server_->RemovePublicGroup(slot) : Server_->RemoveGroup(slot); });
    }
    // The list's signals were blocked, so the commands are brought in line with the empty
    // selection here.
    FollowGroupSelection();
}

void TOPCBrowse::MoveToPublic() {
    if (SelectedGroup_ == nullptr || SelectedGroup_->Fields().IsPublic) return;
    Guarded([&] {
        TOPCGroup* group = SelectedGroup_;
        group->MoveToPublic();
        // Keeps the deletion below from running GroupSelectionChanged while the old selection is
        // still set.
        const QSignalBlocker blocker(lvGroups);
        ListGroup(*group);
        // Relies on the current line being that of SelectedGroup_, which GroupSelectionChanged
        // took from there.
        delete lvGroups->currentItem();
        group->Unsubscribe();
        SelectedGroup_ = nullptr;
        lvItems->clear();
        FollowGroupSelection();
    });
}

void TOPCBrowse::GroupProperties() {
    if (SelectedGroup_ == nullptr) return;
    // The state is read outside the command's guard: a failure is shown as any error is, without
    // the lost-server handling, and ends the command. Let out of this slot it would end the program.
    try {
        SelectedGroup_->RefreshState();
    } catch (const std::exception& error) {
        OPCPrompts().Message(this, error.what(), TOPCPrompts::kError);
        return;
    }
    TOPCAddGroup dialog(this, SelectedGroup_->ConnectionType(), &SelectedGroup_->Fields(), *Server_);
    if (!OPCPrompts().Run(dialog)) return;
    const TOPCGroupSettings& r = dialog.Results();
    Guarded([&] {
        SelectedGroup_->SetConnectionType(r.ConnectionType);
        SelectedGroup_->SetState(r.Active, r.UpdateRate, r.TimeBias, r.LCID, r.DeadBand);
        QTreeWidget* list = SelectedGroup_->Fields().IsPublic ? lvPublicGroups : lvGroups;
        if (QTreeWidgetItem* line = list->currentItem()) UpdateGroupLine(line, *SelectedGroup_);
    });
}

// ---------------------------------------------------------------- item commands

void TOPCBrowse::AddItem() {
    if (SelectedGroup_ == nullptr || SelectedGroup_->Fields().IsPublic) return;
    TOPCAddItem dialog(this, SelectedGroup_->SlotIndex(), *Server_);
    if (!OPCPrompts().Run(dialog)) return;
    Guarded([&] {
        std::vector<TOPCGroup::TItemDefinition> definitions;
        // All items get the one active state chosen in the dialog.
        for (const std::string& id : dialog.ItemIDs()) definitions.push_back({id, dialog.Active()});
        if (definitions.empty()) return;
        std::vector<std::int32_t> errors;
        std::vector<int> itemSlots;
        try {
            SelectedGroup_->AddItems(definitions, errors, itemSlots);
        } catch (const EOPCBase&) {
            // The list is brought up to what the group now holds before Guarded shows the error.
            ListItems();
            throw;
        }
        // Result i belongs to definition i. A refused item gets its own message, and the others
        // still appear in the list.
        for (std::size_t i = 0; i < errors.size(); ++i)
            if (errors[i] != S_OK)
                OPCPrompts().Message(this,
                                     FormatResultMessage("Error while trying to add item '" + definitions[i].ItemID +
                                                             "'. Result 0x%x (%s)",
                                                         errors[i], Server_->GetErrorText(errors[i])),
                                     TOPCPrompts::kError);
        ListItems();
    });
}

void TOPCBrowse::RemoveItem() {
    if (SelectedGroup_ == nullptr || SelectedGroup_->Fields().IsPublic || lvItems->selectedItems().isEmpty() ||
        !OPCPrompts().AskYesNo(this, "Are you sure you want to remove this/these item(s)?"))
        return;
    for (int row = lvItems->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* line = lvItems->topLevelItem(row);
        if (!line->isSelected()) continue;
        // Read before the line is deleted. The remaining lines keep their numbers, so removing one
        // item must not renumber the others.
        const int slot = line->data(0, kSlotRole).toInt();
        delete line;
        Guarded([&] { SelectedGroup_->RemoveItem(slot); });
    }
}

void TOPCBrowse::SetItemValue() {
    QTreeWidgetItem* line = lvItems->currentItem();
    TOPCItem* item = ItemOfLine(line);
    if (item == nullptr) return;
    std::string current;
    try {
        current = VariantToString(item->Fields().Value);
    } catch (const std::exception&) {
        // The dialog then starts with an empty text instead of failing.
        current.clear();
    }
    TOPCSetItemVal dialog(this, current, item->Fields().ItemID);
    if (!OPCPrompts().Run(dialog)) return;
    Guarded([&] {
        const TOPCValue& value = item->Fields().Value;
        // The typed text takes the type of the present value. An item without a value yet takes
        // its canonical type instead.
        const auto type = static_cast<std::uint16_t>(value.IsEmpty() ? item->Fields().CanonicalDataType : value.Type());
        // The write calls below get only slot numbers, so the value has to be in the item first.
        // If the text does not convert, nothing is written.
        item->SetValueUnlessLocked(StringToVariant(dialog.Value(), type));
        const std::vector<int> itemSlots{item->SlotIndex()};
        // Three ways are tried in turn: synchronous, AsyncWrite2, then AsyncWrite. Only an error
        // of the last one reaches the user.
        try {
            SelectedGroup_->SyncWrite(&itemSlots);
        } catch (const EOPCBase&) {
            try {
                SelectedGroup_->AsyncWrite2(&itemSlots);
            } catch (const EOPCBase&) {
                SelectedGroup_->AsyncWrite(&itemSlots);
            }
        }
    });
}

void TOPCBrowse::SetActiveStateOfSelected(bool active) {
    for (int row = lvItems->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* line = lvItems->topLevelItem(row);
        TOPCItem* item = line->isSelected() ? ItemOfLine(line) : nullptr;
        if (item == nullptr) continue;
        Guarded([&] {
            item->SetActive(active);
            // Reached only when SetActive did not throw, so the column keeps its old text after a
            // refusal.
            line->setText(3, BoolToText(active));
        });
    }
}

void TOPCBrowse::ItemProperties() {
    QTreeWidgetItem* line = lvItems->currentItem();
    TOPCItem* item = ItemOfLine(line);
    if (item == nullptr) return;
    // Guarded returns nothing, so this flag tells whether Validate came through. After a failure
    // the server may have been replaced, and item must not be touched.
    bool valid = false;
    Guarded([&] {
        item->Validate();
        valid = true;
    });
    if (!valid) return;
    TOPCItemProperties dialog(this, item->Fields());
    // An unchanged state costs no call to the server.
    if (!OPCPrompts().Run(dialog) || dialog.Active() == item->Fields().Active) return;
    Guarded([&] {
        item->SetActive(dialog.Active());
        line->setText(3, BoolToText(dialog.Active()));
    });
}

// ---------------------------------------------------------------- files

void TOPCBrowse::SaveTo(const std::string& fileName) {
    const QString former = StatusText->text();
    StatusText->setText(Q("Saving configuration to " + fileName + ".."));
    Guarded([&] {
        Server_->SaveToFile(fileName);
        // Once the window's own file is written, it matches the window and the hold is lifted.
        // Saving a copy elsewhere, as CreateOPCAtom can, leaves the hold in place.
        if (fileName == FileName_) HeldAfterFailedLoad_.reset();
    });
    StatusText->setText(former);
}

void TOPCBrowse::SaveConfiguration() {
    if (FileName_.empty()) return SaveConfigurationAs();
    // The file holds groups and items that its failed load did not bring in: unchanged, it stays.
    if (HeldAfterFailedLoad_ && *HeldAfterFailedLoad_ == Server_->ConfigurationText()) return;
    // After a failed load this is reached only when the configuration has changed since; the file
    // then takes what the window holds.
    SaveTo(FileName_);
}

void TOPCBrowse::SaveConfigurationAs() {
    const std::string chosen = OPCPrompts().SaveFile(this, "ini", "Ini files|*.ini");
    if (chosen.empty()) return;
    FileName_ = chosen;
    // The user has just picked the target, so the text is written even if nothing changed since a
    // failed load.
    HeldAfterFailedLoad_.reset();
    SaveTo(FileName_);
}

void TOPCBrowse::OpenConfigurationFile() {
    const std::string chosen = OPCPrompts().OpenFile(this, "ini", "Ini Files|*.ini");
    // With an error code, exists does not throw out of the slot; a path that cannot be checked
    // counts as absent.
    std::error_code ignored;
    if (!chosen.empty() && std::filesystem::exists(chosen, ignored)) LoadConfiguration(chosen);
}

void TOPCBrowse::NewConfiguration() {
    // Saving needs both the file name and the server's contents, which are cleared below. A no
    // goes on without saving.
    if (OPCPrompts().AskYesNo(this, "Save changes?")) SaveConfiguration();
    FileName_.clear();
    HeldAfterFailedLoad_.reset();
    const TBusy busy(Loading_);
    ShowConnectionState(false, "", "");
    Guarded([&] { Server_->Clear(); });
}

void TOPCBrowse::CreateOPCAtom() {
    std::string text;
    // The library atom is looked up by its name directly: a script look-up of a missing atom would
    // also write an error line to the trace.
    TAtom* library = gSimulator != nullptr ? gSimulator->Handler.LibraryRoot : nullptr;
    // A search that returns the library root itself counts as a miss: the atom has to lie inside
    // it.
    if (gInterpreter == nullptr || library == nullptr || FindAtomByName(library, "V193-OPC-Client") == nullptr ||
        FindAtomByName(library, "V193-OPC-Client") == library) {
        OPCPrompts().Message(this, "The 'V193-OPC-Client' is not present in your library.", TOPCPrompts::kError);
        return;
    }
    TOPCCreateAtom dialog(this, FileName_);
    if (!OPCPrompts().Run(dialog)) return;
    // Written before the script gives the atom the file's name. FileName_ is unchanged, so later
    // saves go where they went before.
    SaveTo(dialog.FileName());
    // The names go into the script as text constants that yield them exactly: a bracket typed into
    // a name neither ends its constant nor runs as script.
    gInterpreter->ExecuteText("do( CreateAtom(AtomByName([V193-OPC-Client], Library), Model, " +
                                  ScriptTextConstant(dialog.AtomName()) + "), SetTextAtt(3, " +
                                  ScriptTextConstant(dialog.FileName()) + "))",
                              text);
}

} // namespace kq::links::opc
