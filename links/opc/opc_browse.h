#pragma once
// The OPC browser window: connects to a server interactively, builds its groups and items, shows
// their values live, writes values, saves the connection as a configuration file and turns that
// file into an OPC atom of the model. It works on one server object of its own, made on every show
// and freed on every close.

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <string>

#include "links/opc/opc_client.h"

namespace kq::links::opc {

class TOPCBrowse : public QMainWindow {
public:
    explicit TOPCBrowse(QWidget* owner);
    ~TOPCBrowse() override;

    void LoadConfiguration(const std::string& fileName);
    void OpenConfiguration(const std::string& fileName, const std::string& computer, const std::string& progID);
    // Shows the window modally; true when it closed with OK.
    bool ShowModal();
    const std::string& ConfigurationFileName() const { return FileName_; }
    TOPCServer* Server() const { return Server_.get(); }
    TOPCGroup* SelectedGroup() const { return SelectedGroup_; }

    // The commands, as the menus run them.
    void ConnectTo();
    void DisconnectServer();
    void ShowStatus();
    void AddGroup();
    void RemoveGroup();
    void MoveToPublic();
    void GroupProperties();
    void AddItem();
    void RemoveItem();
    void SetItemValue();
    void SetActiveStateOfSelected(bool active);
    void ItemProperties();
    void SaveConfiguration();
    void SaveConfigurationAs();
    void OpenConfigurationFile();
    void NewConfiguration();
    void CreateOPCAtom();

    QTreeWidget* lvGroups;
    QTreeWidget* lvPublicGroups;
    QTreeWidget* lvItems;
    QAction *acNew, *acOpen, *acSave, *acSaveAs, *acCreateAtom, *acExit;
    QAction *acConnect, *acDisconnect, *acStatus;
    QAction *acAddGroup, *acRemoveGroup, *acMoveToPublic, *acGroupProperties;
    QAction *acAddItem, *acRemoveItem, *acSetItemValue, *acActiveTrue, *acActiveFalse, *acItemProperties;
    // The status line's one text. A label of the status bar, not a passing message: the hints of a
    // menu that opens would clear a passing message for good.
    QLabel* StatusText;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TOPCServer> Server_;
    TOPCGroup* SelectedGroup_ = nullptr;
    std::string FileName_, ComputerName_, ProgID_;
    // The configuration the window held when its file failed to load (none after a load that worked).
    std::optional<std::string> HeldAfterFailedLoad_;
    bool Modal_ = false;
    bool ClosedWithOK_ = false;
    bool Loading_ = false;

    void MakeMenus();
    void BeginWait();
    void EndWait();
    void ShowError(const std::exception& error);
    void ShowConnectionState(bool connected, const std::string& computer, const std::string& progID);
    void OpenRemembered();
    void ListGroup(TOPCGroup& group);
    void UpdateGroupLine(QTreeWidgetItem* line, TOPCGroup& group);
    void ListPrivateGroups();
    void ListPublicGroups();
    void AttachPublicGroups();
    void GroupSelectionChanged(QTreeWidget* list);
    void ListItems();
    void GroupDataChanged(::kq::TOPCGroup& group);
    void UpdateItemLine(QTreeWidgetItem* line, const TOPCItem& item);
    TOPCGroup* GroupOfLine(QTreeWidget* list, QTreeWidgetItem* line) const;
    TOPCItem* ItemOfLine(QTreeWidgetItem* line) const;
    void SaveTo(const std::string& fileName);
    void FollowGroupSelection();
    // Runs Command under the wait cursor; an exception of it is shown.
    template <typename F>
    void Guarded(F command);
};

} // namespace kq::links::opc
