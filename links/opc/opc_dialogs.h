#pragma once
// The dialogs of the OPC browser: choosing a server on a computer, opening a connection, adding or
// editing a group, picking items from the server's address space, the server's status, an item's
// properties, a value to write and a new OPC atom. Each fills itself from the server when it is
// shown; every change to the server is made afterwards by the browser. The questions, message boxes
// and file dialogs go through TOPCPrompts, which tests answer in place of a person.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "links/opc/opc_client.h"

namespace kq::links::opc {

// How the OPC windows ask a person. Each hook has a default over Qt's standard dialogs.
struct TOPCPrompts {
    enum TBoxType { kError, kInformation };
    std::function<void(QWidget* parent, const std::string& text, TBoxType type)> Message;
    std::function<bool(QWidget* parent, const std::string& text)> AskYesNo;
    // File dialogs with a default extension ("ini") and a filter ("Ini files|*.ini"); "" when cancelled.
    std::function<std::string(QWidget* parent, const std::string& extension, const std::string& filter)> OpenFile;
    std::function<std::string(QWidget* parent, const std::string& extension, const std::string& filter)> SaveFile;
    // Shows a modal dialog; true when it closed with OK (the status dialog: always true).
    std::function<bool(QDialog& dialog)> Run;
};
// The prompts in use; the defaults until a test replaces them.
TOPCPrompts& OPCPrompts();
TOPCPrompts DefaultOPCPrompts();

// A row of OK and Cancel buttons with the given captions (no Cancel when it is null); OK runs
// Confirm instead of closing at once.
QHBoxLayout* Buttons(QDialog* dialog, const char* ok, const char* cancel, const std::function<void()>& confirm);

// The base of the dialogs that close themselves with a result when their show fails.
class TOPCDialog : public QDialog {
public:
    explicit TOPCDialog(QWidget* owner, int killMeInterval = 1);
    // Set when the show failed and the dialog closes itself.
    bool Killed() const { return Killed_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Fills the dialog; false makes it close with KillResult.
    virtual bool Fill() = 0;
    void Error(const std::string& text);
    void Information(const std::string& text);
    int KillResult = QDialog::Rejected;

private:
    int KillMeInterval_;
    bool Filled_ = false;
    bool Killed_ = false;
};

class TOPCBrowseServices : public TOPCDialog {
public:
    TOPCBrowseServices(QWidget* owner, const std::string& computer);
    std::string ProgID() const { return ProgID_; }
    QTreeWidget* lvServices;
    void ConfirmOK();

protected:
    bool Fill() override;

private:
    std::string Computer_, ProgID_;
};

class TOPCConnectTo : public QDialog {
public:
    explicit TOPCConnectTo(QWidget* owner);
    std::string ComputerName() const { return edComputerName->text().toStdString(); }
    std::string ProgID() const { return edServiceName->text().toStdString(); }
    QLineEdit* edComputerName;
    QLineEdit* edServiceName;
    QPushButton* btBrowseComputer;
    QPushButton* btBrowseService;
    void BrowseComputer();
    void BrowseService();
};

struct TOPCGroupSettings {
    std::string Name;
    bool Active = true;
    int UpdateRate = 0;
    int TimeBias = 0;
    float DeadBand = 0;
    int LCID = 0;
    int ConnectionType = 0;
};

class TOPCAddGroup : public TOPCDialog {
public:
    // Group nullptr: a new group.
    TOPCAddGroup(QWidget* owner, int connectionType, const TOPCGroup::TFields* group, TOPCServer& server);
    const TOPCGroupSettings& Results() const { return Results_; }
    void ConfirmOK();
    QLineEdit* edName;
    QCheckBox* chbActive;
    QComboBox* cbUpdateRate;
    QCheckBox* chbDefTimeBias;
    QLineEdit* edTimeBias;
    QCheckBox* chbDefDeadband;
    QLineEdit* edDeadband;
    QComboBox* cbLCID;
    std::vector<QRadioButton*> rgConnectionType;

protected:
    bool Fill() override;

private:
    TOPCServer& Server_;
    bool Editing_;
    std::uint32_t GroupLCID_ = 0;
    TOPCGroupSettings Results_;
};

class TOPCAddItem : public TOPCDialog {
public:
    TOPCAddItem(QWidget* owner, int groupSlot, TOPCServer& server);
    std::vector<std::string> ItemIDs() const;
    bool Active() const { return chbActive->isChecked(); }
    void AddSelected();
    void RemoveSelected();
    // Lists the branch Node when it was not listed yet.
    void ExpandNode(QTreeWidgetItem* node);
    QTreeWidget* tvAllItems;
    QPushButton* btAdd;
    QPushButton* btRemove;
    QListWidget* lbSelItems;
    QCheckBox* chbActive;

protected:
    bool Fill() override;

private:
    struct RRememberNode {
        std::string Text;
        std::string ID; // the item ID the server gave when the leaf was listed
        QTreeWidgetItem* Parent = nullptr;
    };
    TOPCServer& Server_;
    TOPCGroup& Group_;
    int NamespaceType_ = 0;
    std::vector<RRememberNode> Remembered_;

    bool ListFlat();
    bool ListNode(QTreeWidgetItem* node);
    bool MoveTo(QTreeWidgetItem* node, std::string& prefix);
    bool ReadStrings(int browseType, std::uint32_t accessFilter, const char* error, std::vector<std::string>& names);
    // The fully qualified ID of the branch or leaf Name at the browse position; Otherwise when the
    // server gives none.
    std::string QualifiedID(const std::string& name, const std::string& otherwise);
    QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const std::string& text, bool branch, const std::string& id);
    void TakeLeaves(QTreeWidgetItem* node);
    void TakeLeaf(QTreeWidgetItem* leaf);
    void UpdateButtons();
};

class TOPCServerStatus : public TOPCDialog {
public:
    TOPCServerStatus(QWidget* owner, TOPCServer& server);
    QTreeWidget* lvStatus;

protected:
    bool Fill() override;

private:
    TOPCServer& Server_;
};

class TOPCItemProperties : public QDialog {
public:
    TOPCItemProperties(QWidget* owner, const TOPCItem::TFields& item);
    bool Active() const { return chbActive->isChecked(); }
    QTreeWidget* lvProperties;
    QCheckBox* chbActive;
};

class TOPCSetItemVal : public QDialog {
public:
    TOPCSetItemVal(QWidget* owner, const std::string& value, const std::string& itemID);
    std::string Value() const { return edValue->text().toStdString(); }
    void ConfirmOK();
    QLineEdit* edValue;
};

class TOPCCreateAtom : public QDialog {
public:
    TOPCCreateAtom(QWidget* owner, const std::string& fileName);
    std::string AtomName() const { return edAtomName->text().toStdString(); }
    std::string FileName() const { return edFileName->text().toStdString(); }
    void ConfirmOK();
    void BrowseFile();
    QLineEdit* edAtomName;
    QLineEdit* edFileName;
};

} // namespace kq::links::opc
