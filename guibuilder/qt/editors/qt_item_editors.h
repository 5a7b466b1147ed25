#pragma once
// The editors of item texts: the "Treeview Editor" and "Edit Statusbar", each made once and reused.
// Each edits a copy; the tree editor gives its text when it closes, the status bar editor on OK
// (Cancel, or closing it, keeps the panels as they were).

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/instances/status_panels.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kq::gui {

class TShadowEdit;

class TTreeEditor : public QDialog {
public:
    // Made once and reused: each use shows it a nodes text.
    explicit TTreeEditor(QWidget* parent = nullptr);
    void FormShow(const std::string& nodesText);
    std::string NodesText() const;
    void NewItem();    // an empty last sibling of the selected node (top level without one)
    void NewSubItem(); // an empty last child of the selected node
    void DeleteItem();

    QTreeWidget* Tree;
    QLineEdit *TextBox, *NameBox;
    TShadowEdit *DeselectCode, *SelectCode, *DeleteCode;
    void EnterInTextBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void ApplyFields();
    bool Filling_ = false;
};

class TStatusBarEditor : public QDialog {
public:
    explicit TStatusBarEditor(QWidget* parent = nullptr);
    // Shows Panels: the first selected, the combos at LeftJustify and Lowered.
    void FormShow(std::vector<TStatusPanel> panels);
    const std::vector<TStatusPanel>& Panels() const { return Panels_; }
    void AddPanel();
    void DeletePanel();

    QListWidget* List;
    QComboBox *Alignment, *Bevel;
    QLineEdit *TextBox, *WidthBox;

private:
    void EnableFields(); // while a panel is selected
    void ShowSelected();
    void WriteSelected();
    std::vector<TStatusPanel> Panels_;
    bool Filling_ = false;
};

// The modal editors: the tree editor has no Cancel; the status bar editor gives nothing when cancelled.
std::string EditTreeviewItems(const std::string& text);
std::optional<std::string> EditStatusBarPanels(const std::string& text);

} // namespace kq::gui
