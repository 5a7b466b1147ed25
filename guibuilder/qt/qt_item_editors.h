#pragma once
// The editors of item texts: the menu designer ("Edit Mainmenu"), the "Treeview Editor" and
// "Edit Statusbar". Each edits a copy and gives the new text on OK; Cancel keeps the old one.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/status_panels.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq::gui {

class TMenuDesigner : public QDialog {
public:
    TMenuDesigner(const std::string& itemsText, bool popup, QWidget* parent = nullptr);
    std::string ItemsText() const;

    // The operations of an item's menu, on the selected item.
    void InsertItem(); // a new item behind it among its siblings
    void DeleteItem(); // after confirmation, with its sub-items
    void AddSubItem(); // a first sub-item, while it has none
    void MarkItem();
    void MoveMarkedHere(); // the marked item (with its sub-items) just before it
    void MoveUp();
    void MoveDown();

    QTreeWidget* Tree;
    QLineEdit *Caption, *Name, *Script, *Shortcut;
    QCheckBox *Checked, *Enabled, *Visible;

private:
    QTreeWidgetItem* NewItem();
    void Select(QTreeWidgetItem* item);
    void Fill();
    void ApplyEditor();
    void Move(int by);
    QTreeWidgetItem* Marked_ = nullptr;
    int ItemCounter_ = 0;
    bool Filling_ = false;
};

class TTreeEditor : public QDialog {
public:
    explicit TTreeEditor(const std::string& nodesText, QWidget* parent = nullptr);
    std::string NodesText() const;
    void NewItem();    // an empty last sibling of the selected node (top level without one)
    void NewSubItem(); // an empty last child of the selected node
    void DeleteItem();

    QTreeWidget* Tree;
    QLineEdit *TextBox, *NameBox, *DeselectCode, *SelectCode, *DeleteCode;

private:
    void Fill();
    void ApplyFields();
    bool Filling_ = false;
};

class TStatusBarEditor : public QDialog {
public:
    explicit TStatusBarEditor(std::vector<TStatusPanel> panels, QWidget* parent = nullptr);
    const std::vector<TStatusPanel>& Panels() const { return Panels_; }
    void AddPanel();
    void DeletePanel();

    QListWidget* List;
    QComboBox *Alignment, *Bevel;
    QLineEdit *TextBox, *WidthBox;

private:
    void ShowSelected();
    void WriteSelected();
    std::vector<TStatusPanel> Panels_;
    bool Filling_ = false;
};

// The modal editors; nothing when cancelled.
std::optional<std::string> EditMenuItems(const std::string& text, bool popup);
std::optional<std::string> EditTreeviewItems(const std::string& text);
std::optional<std::string> EditStatusBarPanels(const std::string& text);

} // namespace kq::gui
