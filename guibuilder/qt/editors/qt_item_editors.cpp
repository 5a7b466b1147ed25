/*
 * Edits two kinds of item text, each parsed, changed in a dialog and written back as text. The
 * tree editor has the tree widget itself as its working copy: Fill shows the current item in the
 * fields and ApplyFields writes them back to it. The status bar editor works on Panels_, whose
 * indexes match the list's rows, and ShowSelected and WriteSelected make the same exchange there.
 * Filling_ holds off writing back while fields are being filled. The windows are reused, so
 * FormShow must load the new text before a result is read.
 */
#include "guibuilder/qt/editors/qt_item_editors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>

#include "environment/main/dialog_buttons.h"
#include "guibuilder/core/instances/tree_model.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace {

// Item data kept in the roles of a tree widget item.
enum TRole : int { kName = Qt::UserRole, kDeselect, kSelect, kDelete };

// The name and the scripts sit in column 0 under the TRole roles, where the tree does not display
// them. A role that was never set, as on a new item, reads as an empty text.
std::string Role(const QTreeWidgetItem* item, int role) {
    return FromQt(item->data(0, role).toString());
}

// Parent is also the context of the connection, so Action, which holds a pointer to the dialog, is
// no longer called once Parent is gone.
QPushButton* Button(const QString& caption, int number, QWidget* parent, std::function<void()> action) {
    auto* button = new QPushButton(caption, parent);
    SetHelpContext(*button, number);
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

// The children of Item, or the top-level items, as the list a move works on.
int ChildCount(QTreeWidget& tree, QTreeWidgetItem* parent) {
    return parent != nullptr ? parent->childCount() : tree.topLevelItemCount();
}
// Takes Item out with its sub items and without deleting it; the caller then owns it. A top-level
// item has no parent item, so the tree itself must give it up.
QTreeWidgetItem* TakeItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    return parent != nullptr ? parent->takeChild(parent->indexOfChild(item))
                             : tree.takeTopLevelItem(tree.indexOfTopLevelItem(item));
}
void InsertAt(QTreeWidget& tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* item) {
    if (parent != nullptr)
        parent->insertChild(index, item);
    else
        tree.insertTopLevelItem(index, item);
}

} // namespace

// --- tree view editor ---

TTreeEditor::TTreeEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Treeview Editor");
    resize(555, 386);
    auto* items = new QGroupBox("Items", this);
    Tree = new QTreeWidget(items);
    Tree->setHeaderHidden(true);
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(Button("New Item", 11406, items, [this] { NewItem(); }));
    itemButtons->addWidget(Button("New Sub Item", 11408, items, [this] { NewSubItem(); }));
    itemButtons->addWidget(Button("Delete Item", 11410, items, [this] { DeleteItem(); }));
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(Tree);
    itemsLayout->addLayout(itemButtons);
    auto* properties = new QGroupBox("Properties", this);
    auto* fields = new QFormLayout(properties);
    TextBox = new QLineEdit(properties);
    NameBox = new QLineEdit(properties);
    DeselectCode = new TShadowEdit(properties);
    SelectCode = new TShadowEdit(properties);
    DeleteCode = new TShadowEdit(properties);
    fields->addRow(LabelWithTag("Text", 11414), TextBox);
    fields->addRow(LabelWithTag("Name", 11416), NameBox);
    fields->addRow(LabelWithTag("OnDeselect", 11418), DeselectCode);
    fields->addRow(LabelWithTag("OnSelect", 11420), SelectCode);
    fields->addRow(LabelWithTag("OnDelete", 11422), DeleteCode);
    // textChanged fires for text set by code as well as for typing, which is why Fill needs
    // Filling_ around its setText calls.
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{TextBox, NameBox, DeselectCode, SelectCode, DeleteCode})
        connect(edit, &QLineEdit::textChanged, this, [this] { ApplyFields(); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { Fill(); });
    Tree->installEventFilter(this);
    TextBox->installEventFilter(this);
    // The modeller shares the width between the two groups with a splitter.
    auto* splitter = new QSplitter(this);
    splitter->addWidget(items);
    splitter->addWidget(properties);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(splitter);
    NumberTexts({{this, 11402}, {items, 11404}, {properties, 11412}});
    SetRowBuddies(*this);
    TranslateForm(this);
}

void TTreeEditor::FormShow(const std::string& nodesText) {
    Tree->clear();
    TTreeModel model;
    model.SetNodesText(nodesText);
    // A std::function, so that the lambda can call itself. Each item is appended to its parent's
    // list before its own children are added, which keeps the model's order: A with child B, then
    // C, gives A, B under A, then C.
    std::function<void(QTreeWidgetItem*, const std::vector<std::unique_ptr<TTreeNodeData>>&)> add =
        [&](QTreeWidgetItem* parent, const std::vector<std::unique_ptr<TTreeNodeData>>& nodes) {
            for (const auto& node : nodes) {
                auto* item = new QTreeWidgetItem({ToQt(node->NodeText)});
                item->setData(0, kName, ToQt(node->NodeName));
                item->setData(0, kDeselect, ToQt(node->DeselectCode));
                item->setData(0, kSelect, ToQt(node->SelectCode));
                item->setData(0, kDelete, ToQt(node->DeleteCode));
                InsertAt(*Tree, parent, ChildCount(*Tree, parent), item);
                add(item, node->Children);
            }
        };
    add(nullptr, model.TopNodes());
    Tree->expandAll();
    // Called by hand, since adding items need not change the current item and the fields may still
    // show a node of the last use.
    Fill();
}

std::string TTreeEditor::NodesText() const {
    TTreeModel model;
    // Walks the widgets depth first and adds each item under the node made for its parent; null
    // stands for the top level on both sides. Add takes the scripts in the order delete, select,
    // deselect, which is not the order of the roles.
    std::function<void(QTreeWidgetItem*, TTreeNodeData*)> write = [&](QTreeWidgetItem* parent,
                                                                      TTreeNodeData* into) {
        for (int i = 0; i < ChildCount(*Tree, parent); ++i) {
            QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : Tree->topLevelItem(i);
            TTreeNodeData& node = model.Add(into, Role(item, kName), FromQt(item->text(0)),
                                            Role(item, kDelete), Role(item, kSelect), Role(item, kDeselect));
            write(item, &node);
        }
    };
    write(nullptr, nullptr);
    return model.NodesText();
}

void TTreeEditor::Fill() {
    QTreeWidgetItem* item = Tree->currentItem();
    // Without the flag the first setText would run ApplyFields, which would write the other
    // fields, still those of the node shown before, over the data of the new current item.
    Filling_ = true;
    TextBox->setText(item != nullptr ? item->text(0) : QString());
    NameBox->setText(item != nullptr ? item->data(0, kName).toString() : QString());
    DeselectCode->setText(item != nullptr ? item->data(0, kDeselect).toString() : QString());
    SelectCode->setText(item != nullptr ? item->data(0, kSelect).toString() : QString());
    DeleteCode->setText(item != nullptr ? item->data(0, kDelete).toString() : QString());
    Filling_ = false;
}

void TTreeEditor::ApplyFields() {
    QTreeWidgetItem* item = Tree->currentItem();
    if (item == nullptr || Filling_) return;
    item->setText(0, TextBox->text());
    item->setData(0, kName, NameBox->text());
    item->setData(0, kDeselect, DeselectCode->text());
    item->setData(0, kSelect, SelectCode->text());
    item->setData(0, kDelete, DeleteCode->text());
}

// The new node is selected, as a new sub node is: the text typed next is its caption, not a new
// caption of the node selected before, which would lose the caption that node had.
void TTreeEditor::NewItem() {
    QTreeWidgetItem* selected = Tree->currentItem();
    QTreeWidgetItem* parent = selected != nullptr ? selected->parent() : nullptr;
    auto* item = new QTreeWidgetItem;
    InsertAt(*Tree, parent, ChildCount(*Tree, parent), item);
    // This runs Fill, so the fields are empty before the focus goes to the caption.
    Tree->setCurrentItem(item);
    TextBox->setFocus();
}

// Enter in the text field adds an empty last sibling of the selected node and goes on to the node
// after it in tree order (its first child, else the next node), so nodes are typed one per line.
// The Delete key in the tree deletes the selected node.
bool TTreeEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == TextBox && (key == Qt::Key_Return || key == Qt::Key_Enter))
        EnterInTextBox();
    else if (watched == Tree && key == Qt::Key_Delete)
        DeleteItem();
    else
        return false;
    // The key is used up here; passed on, Enter in the text field would reach the dialog, which
    // may press its default button.
    return true;
}

void TTreeEditor::EnterInTextBox() {
    QTreeWidgetItem* selected = Tree->currentItem();
    if (selected == nullptr) return;
    QTreeWidgetItem* parent = selected->parent();
    InsertAt(*Tree, parent, ChildCount(*Tree, parent), new QTreeWidgetItem);
    // The sibling just added makes sure that a node follows the selected one, so the iterator does
    // not run off the end. With childless A and B and A selected, the new item comes after B and B
    // becomes current; with B selected, the new item does.
    Tree->setCurrentItem(*++QTreeWidgetItemIterator(selected));
}

void TTreeEditor::NewSubItem() {
    QTreeWidgetItem* selected = Tree->currentItem();
    if (selected == nullptr) return;
    auto* item = new QTreeWidgetItem;
    selected->addChild(item);
    selected->setExpanded(true);
    Tree->setCurrentItem(item);
}

void TTreeEditor::DeleteItem() {
    // Deleting an item deletes its sub items too. The tree may then have another current item or
    // none, and Fill shows what is left.
    if (QTreeWidgetItem* selected = Tree->currentItem()) delete TakeItem(*Tree, selected);
    Fill();
}

// --- status bar editor ---

TStatusBarEditor::TStatusBarEditor(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit Statusbar");
    resize(270, 178);
    List = new QListWidget(this);
    Alignment = new QComboBox(this);
    Bevel = new QComboBox(this);
    // The entries follow the order of the name tables, since a panel stores the index of its
    // choice and not the name.
    for (const char* name : kPanelAlignmentNames)
        Alignment->addItem(name);
    for (const char* name : kBevelNames)
        Bevel->addItem(name);
    TextBox = new QLineEdit(this);
    WidthBox = new QLineEdit("50", this);
    auto* fields = new QFormLayout;
    fields->addRow(LabelWithTag("Alignment", 11444), Alignment);
    fields->addRow(LabelWithTag("Bevel", 11446), Bevel);
    fields->addRow(LabelWithTag("Text", 11414), TextBox);
    fields->addRow(LabelWithTag("Width", 11448), WidthBox);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button("Add", 11450, this, [this] { AddPanel(); }));
    buttons->addWidget(Button("Delete", 11452, this, [this] { DeletePanel(); }));
    auto* row = new QHBoxLayout;
    row->addWidget(List);
    row->addLayout(buttons);
    row->addLayout(fields);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(StandardOkCancelButtons(*this));
    NumberTexts({{this, 11442}});
    SetRowBuddies(*this);
    TranslateForm(this);
    connect(List, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    // activated and textEdited come only from the user's actions, so fields that ShowSelected sets
    // do not write themselves back.
    connect(Alignment, &QComboBox::activated, this, [this] { WriteSelected(); });
    connect(Bevel, &QComboBox::activated, this, [this] { WriteSelected(); });
    connect(TextBox, &QLineEdit::textEdited, this, [this] { WriteSelected(); });
    connect(WidthBox, &QLineEdit::textEdited, this, [this] { WriteSelected(); });
}

void TStatusBarEditor::FormShow(std::vector<TStatusPanel> panels) {
    Panels_ = std::move(panels);
    // These values stay only when there is no panel; otherwise ShowSelected puts in those of the
    // first one.
    Alignment->setCurrentIndex(0);
    Bevel->setCurrentIndex(1);
    // Blocked while the list is rebuilt, as a change of the current row would run ShowSelected;
    // the one call at the end does that.
    const QSignalBlocker blocker(List);
    List->clear();
    for (std::size_t i = 0; i < Panels_.size(); ++i)
        List->addItem(QString::number(i));
    List->setCurrentRow(Panels_.empty() ? -1 : 0);
    ShowSelected();
}

void TStatusBarEditor::EnableFields() {
    for (QWidget* field : std::initializer_list<QWidget*>{Alignment, Bevel, TextBox, WidthBox})
        field->setEnabled(List->currentRow() >= 0);
}

void TStatusBarEditor::ShowSelected() {
    // Done before the row is checked, so that the fields are also disabled when nothing is
    // selected.
    EnableFields();
    const int row = List->currentRow();
    if (row < 0 || row >= static_cast<int>(Panels_.size())) return;
    const TStatusPanel& panel = Panels_[static_cast<std::size_t>(row)];
    Filling_ = true;
    Alignment->setCurrentIndex(panel.Alignment);
    Bevel->setCurrentIndex(panel.Bevel);
    TextBox->setText(ToQt(panel.Text));
    WidthBox->setText(QString::number(panel.Width));
    Filling_ = false;
}

// A width that is no whole number gives the panel's width back to the box.
void TStatusBarEditor::WriteSelected() {
    const int row = List->currentRow();
    if (Filling_ || row < 0 || row >= static_cast<int>(Panels_.size())) return;
    TStatusPanel& panel = Panels_[static_cast<std::size_t>(row)];
    panel.Alignment = Alignment->currentIndex();
    panel.Bevel = Bevel->currentIndex();
    panel.Text = FromQt(TextBox->text());
    bool whole = false;
    // toInt refuses an empty text too: with width 50, deleting the 0 stores 5, and deleting the 5
    // as well puts 5 back into the box. That setText does not emit textEdited, so this method is
    // not entered again.
    const int width = WidthBox->text().toInt(&whole);
    if (whole)
        panel.Width = width;
    else
        WidthBox->setText(QString::number(panel.Width));
}

// The new panel is selected; the fields keep what they showed.
void TStatusBarEditor::AddPanel() {
    TStatusPanel panel;
    panel.Width = 50;
    Panels_.push_back(panel);
    // Blocked so that selecting the new row does not run ShowSelected; EnableFields is then called
    // by hand, as this may be the first panel.
    const QSignalBlocker blocker(List);
    List->addItem(QString::number(Panels_.size() - 1));
    List->setCurrentRow(List->count() - 1);
    EnableFields();
}

// The numbers stay consecutive: the last entry goes and the panel at the selected number.
void TStatusBarEditor::DeletePanel() {
    const int row = List->currentRow();
    if (row < 0) return;
    // Worked out before the list shrinks. Of four panels, deleting number 1 drops entry 3, erases
    // Panels_[1] and selects row 0; deleting number 0 or 3 leaves nothing selected.
    const bool last = row == List->count() - 1;
    delete List->takeItem(List->count() - 1);
    Panels_.erase(Panels_.begin() + row);
    List->setCurrentRow(row == 0 || last ? -1 : row - 1);
    ShowSelected();
}

// --- the modal editors ---

std::string EditTreeviewItems(const std::string& text) {
    TTreeEditor& window = ReusedWindow<TTreeEditor>();
    window.FormShow(text);
    RunModal(window);
    // How the window was closed is not asked, so there is no way to drop the edits here.
    return window.NodesText();
}

// The window edits a copy of the panels, which OK hands back, so that a panel deleted by mistake
// (Delete asks nothing) comes back with Cancel.
std::optional<std::string> EditStatusBarPanels(const std::string& text) {
    TStatusBarEditor& window = ReusedWindow<TStatusBarEditor>();
    window.FormShow(LoadPanelsFromString(text));
    if (RunModal(window) != QDialog::Accepted) return std::nullopt;
    return ExportPanelsToString(window.Panels());
}

} // namespace kq::gui
