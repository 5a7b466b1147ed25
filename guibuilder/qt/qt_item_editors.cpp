/*
 * Lets the user edit menu items, tree nodes and status bar panels in modal dialogs that take a
 * text and give a text back. The menu and tree editors load the text through a model into a tree
 * widget, whose items then hold the working data in their roles; on OK a fresh model is built from
 * the widget and turned into text. The status bar editor works on a vector of panels that runs
 * parallel to its list rows. In these dialogs a change of selection fills the fields and user
 * input writes them back, with Filling_ blocking the write while fields are being filled. Cancel
 * yields no value, so the caller's text stands.
 */
#include "guibuilder/qt/qt_item_editors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "guibuilder/core/menu_model.h"
#include "guibuilder/core/tree_model.h"
#include "guibuilder/qt/qt_text.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq::gui {

namespace {

// Item data kept in the roles of a tree widget item.
enum TRole : int {
    // Qt leaves the roles from UserRole upwards to the application, so these do not clash with the
    // item's text or look. The name role serves both tree-based editors; the next five belong to
    // menu items and the last three to tree nodes.
    kName = Qt::UserRole,
    kCode,
    kShortcut,
    kChecked,
    kEnabled,
    kVisible,
    kDeselect,
    kSelect,
    kDelete
};

// A role that was never set reads as an empty string, so new items need no default for their
// scripts.
std::string Role(const QTreeWidgetItem* item, int role) {
    return FromQt(item->data(0, role).toString());
}

QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Accepting makes exec return Accepted, the one result on which the Edit functions below hand
    // back a text.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

QPushButton* Button(const QString& caption, QWidget* parent, std::function<void()> action) {
    auto* button = new QPushButton(caption, parent);
    // With the parent as context, the connection ends when the parent is destroyed, and so does
    // the action's use of what it captured.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

// The children of Item, or the top-level items, as the list a move works on.
int ChildCount(QTreeWidget& tree, QTreeWidgetItem* parent) {
    // Throughout these helpers a null parent stands for the top level of the tree, which Qt
    // handles through separate calls.
    return parent != nullptr ? parent->childCount() : tree.topLevelItemCount();
}
// Detaches the item together with its children. It then belongs to no tree, so the caller must
// insert it again or delete it.
QTreeWidgetItem* TakeItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    return parent != nullptr ? parent->takeChild(parent->indexOfChild(item))
                             : tree.takeTopLevelItem(tree.indexOfTopLevelItem(item));
}
int IndexOf(QTreeWidget& tree, QTreeWidgetItem* item) {
    return item->parent() != nullptr ? item->parent()->indexOfChild(item) : tree.indexOfTopLevelItem(item);
}
void InsertAt(QTreeWidget& tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* item) {
    if (parent != nullptr)
        parent->insertChild(index, item);
    else
        tree.insertTopLevelItem(index, item);
}

// The item counts as inside itself, and a null item is inside nothing, so callers may pass a mark
// that is not set.
bool Inside(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (; item != nullptr; item = item->parent())
        if (item == ancestor) return true;
    return false;
}

template <class Visit> void EachItem(QTreeWidget& tree, QTreeWidgetItem* parent, Visit visit) {
    for (int i = 0; i < ChildCount(tree, parent); ++i) {
        QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : tree.topLevelItem(i);
        visit(item);
        EachItem(tree, item, visit);
    }
}

void AddMenuItems(QTreeWidget& tree, QTreeWidgetItem* parent,
                  const std::vector<std::unique_ptr<TMenuItemData>>& items,
                  const std::function<QTreeWidgetItem*()>& make) {
    for (const auto& data : items) {
        // The maker supplies an item with defaults, and the data of the loaded item overwrites its
        // caption, name and flags.
        QTreeWidgetItem* item = make();
        item->setText(0, ToQt(data->Caption));
        item->setData(0, kName, ToQt(data->ItemName));
        item->setData(0, kCode, ToQt(data->Code));
        item->setData(0, kShortcut, ToQt(data->ShortcutText));
        item->setData(0, kChecked, data->Checked);
        item->setData(0, kEnabled, data->Enabled);
        item->setData(0, kVisible, data->Visible);
        // Inserting at the current child count appends, which keeps the order of the model.
        InsertAt(tree, parent, ChildCount(tree, parent), item);
        AddMenuItems(tree, item, data->Children, make);
    }
}

// Walks the widget depth first and appends a record per item, so the model gets the order seen on
// the screen. A null parent and a null target together start at the top level.
void WriteMenuItems(QTreeWidget& tree, QTreeWidgetItem* parent, TMenuModel& menu, TMenuItemData* into) {
    for (int i = 0; i < ChildCount(tree, parent); ++i) {
        QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : tree.topLevelItem(i);
        TMenuItemData& data = menu.Append(into);
        data.Caption = FromQt(item->text(0));
        data.ItemName = Role(item, kName);
        data.Code = Role(item, kCode);
        data.ShortcutText = Role(item, kShortcut);
        data.Checked = item->data(0, kChecked).toBool();
        data.Enabled = item->data(0, kEnabled).toBool();
        data.Visible = item->data(0, kVisible).toBool();
        // The record just appended becomes the target for this item's children, which rebuilds the
        // nesting.
        WriteMenuItems(tree, item, menu, &data);
    }
}

} // namespace

// --- menu designer ---

TMenuDesigner::TMenuDesigner(const std::string& itemsText, bool popup, QWidget* parent) : QDialog(parent) {
    // The popup flag affects nothing but the title; the items are edited the same way for both
    // kinds of menu.
    setWindowTitle(ToQt(GetLangText(popup ? 9831 : 9829)));
    resize(413, 322);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* editor = new QGroupBox(this);
    editor->setFixedWidth(230);
    auto* fields = new QFormLayout(editor);
    Caption = new QLineEdit(editor);
    Name = new QLineEdit(editor);
    Script = new QLineEdit(editor);
    Checked = new QCheckBox("Checked", editor);
    Enabled = new QCheckBox("Enabled", editor);
    Visible = new QCheckBox("Visible", editor);
    Shortcut = new QLineEdit(editor);
    fields->addRow("Caption", Caption);
    fields->addRow("Name", Name);
    fields->addRow("Script", Script);
    fields->addRow(Checked);
    fields->addRow(Enabled);
    fields->addRow(Visible);
    fields->addRow("Shortcut", Shortcut);
    // The signal textEdited comes from typing and not from setText, so filling the fields does not
    // write back into the item. The same holds for clicked and setChecked below.
    for (QLineEdit* edit : {Caption, Name, Script, Shortcut})
        connect(edit, &QLineEdit::textEdited, this, [this] { ApplyEditor(); });
    for (QCheckBox* box : {Checked, Enabled, Visible})
        connect(box, &QCheckBox::clicked, this, [this] { ApplyEditor(); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { Fill(); });
    connect(Tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = Tree->itemAt(at);
        if (item == nullptr) return;
        // The actions work on the current item, so the item under the mouse must become current
        // before the menu opens.
        Tree->setCurrentItem(item);
        QMenu menu(this);
        menu.addAction(ToQt(GetLangText(9717)), QKeySequence("Ctrl+A"), this, [this] { InsertItem(); });
        menu.addAction(ToQt(GetLangText(9719)), QKeySequence("Del"), this, [this] { DeleteItem(); });
        // Offered for an item without children; further children are added beside the first one
        // with the insert action.
        menu.addAction(ToQt(GetLangText(9721)), QKeySequence("Ctrl+S"), this, [this] { AddSubItem(); })
            ->setEnabled(item->childCount() == 0);
        menu.addSeparator();
        menu.addAction(ToQt(GetLangText(9723)), QKeySequence("Ctrl+C"), this, [this] { MarkItem(); });
        // Moving a branch to a place within itself is impossible, so the action is off there, as
        // it is without a mark.
        menu.addAction(ToQt(GetLangText(9725)), QKeySequence("Ctrl+V"), this, [this] { MoveMarkedHere(); })
            ->setEnabled(Marked_ != nullptr && !Inside(item, Marked_));
        menu.addSeparator();
        menu.addAction(ToQt(GetLangText(9727)), QKeySequence("Ctrl+U"), this, [this] { MoveUp(); });
        menu.addAction(ToQt(GetLangText(9729)), QKeySequence("Ctrl+D"), this, [this] { MoveDown(); });
        menu.exec(Tree->viewport()->mapToGlobal(at));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(Tree);
    row->addWidget(editor);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(*this));

    TMenuModel menu;
    menu.SetItemsText(itemsText);
    // Loaded items pass through NewItem too, so the counter moves on by one for each: five loaded
    // items leave it five higher for the next new name.
    AddMenuItems(*Tree, nullptr, menu.TopItems(), [this] { return NewItem(); });
    // An empty menu starts with one item, since the context menu opens on items and would
    // otherwise have nothing to open on. With the counter at 0 this item is named Item0.
    if (Tree->topLevelItemCount() == 0) {
        ItemCounter_ = 0;
        Tree->addTopLevelItem(NewItem());
    }
    Tree->expandAll();
    Select(Tree->topLevelItem(0));
}

// A new item named and captioned "Item" and the counter, enabled and visible.
QTreeWidgetItem* TMenuDesigner::NewItem() {
    auto* item = new QTreeWidgetItem;
    // The number is used before it is raised: a counter of 3 gives Item3 and leaves 4. The name is
    // not compared with those in the tree.
    const QString name = QString("Item%1").arg(ItemCounter_++);
    item->setText(0, name);
    item->setData(0, kName, name);
    item->setData(0, kEnabled, true);
    item->setData(0, kVisible, true);
    item->setData(0, kChecked, false);
    return item;
}

std::string TMenuDesigner::ItemsText() const {
    // The model is built anew at each call, so the text reflects the tree as it stands and the
    // tree itself is not changed.
    TMenuModel menu;
    WriteMenuItems(*Tree, nullptr, menu, nullptr);
    return menu.ItemsText();
}

void TMenuDesigner::Select(QTreeWidgetItem* item) {
    Tree->setCurrentItem(item);
    // Qt sends no change signal when the item is already current, so the fields are filled here
    // explicitly.
    Fill();
}

void TMenuDesigner::Fill() {
    QTreeWidgetItem* item = Tree->currentItem();
    // While this is set ApplyEditor returns at once; otherwise a half-filled editor could
    // overwrite the item's data with values left from the previous item.
    Filling_ = true;
    for (QWidget* field :
         std::initializer_list<QWidget*>{Caption, Name, Script, Shortcut, Checked, Enabled, Visible})
        field->setEnabled(item != nullptr);
    Caption->setText(item != nullptr ? item->text(0) : QString());
    Name->setText(item != nullptr ? item->data(0, kName).toString() : QString());
    Script->setText(item != nullptr ? item->data(0, kCode).toString() : QString());
    Shortcut->setText(item != nullptr ? item->data(0, kShortcut).toString() : QString());
    Checked->setChecked(item != nullptr && item->data(0, kChecked).toBool());
    Enabled->setChecked(item != nullptr && item->data(0, kEnabled).toBool());
    Visible->setChecked(item != nullptr && item->data(0, kVisible).toBool());
    Filling_ = false;
}

void TMenuDesigner::ApplyEditor() {
    QTreeWidgetItem* item = Tree->currentItem();
    if (item == nullptr || Filling_) return;
    // The fields are written together whichever one changed, which is sound because Fill has
    // loaded them from this same item.
    item->setText(0, Caption->text());
    item->setData(0, kName, Name->text());
    item->setData(0, kCode, Script->text());
    item->setData(0, kShortcut, Shortcut->text());
    item->setData(0, kChecked, Checked->isChecked());
    item->setData(0, kEnabled, Enabled->isChecked());
    item->setData(0, kVisible, Visible->isChecked());
}

void TMenuDesigner::InsertItem() {
    QTreeWidgetItem* item = Tree->currentItem();
    QTreeWidgetItem* added = NewItem();
    if (item == nullptr)
        Tree->addTopLevelItem(added);
    else
        InsertAt(*Tree, item->parent(), IndexOf(*Tree, item) + 1, added);
    Select(added);
}

void TMenuDesigner::DeleteItem() {
    QTreeWidgetItem* item = Tree->currentItem();
    // The question is asked after the null check, so nothing is asked when no item is current.
    if (item == nullptr || !Environment().ConfirmOkCancel(GetLangText(9715))) return;
    // The mark may point to this item or to one below it, and both are about to be destroyed; the
    // mark must go first or it would dangle.
    if (Inside(Marked_, item)) Marked_ = nullptr;
    // Deleting a tree item deletes its children with it.
    delete TakeItem(*Tree, item);
    // Qt may pick a neighbour as current once the item is taken out; this leaves none, and Fill
    // then empties and disables the fields.
    Tree->setCurrentItem(nullptr);
    Fill();
}

void TMenuDesigner::AddSubItem() {
    QTreeWidgetItem* item = Tree->currentItem();
    // Repeats the condition of the context menu, so the method holds to it whoever calls it. As
    // there are no children yet, index 0 is the one possible place.
    if (item == nullptr || item->childCount() > 0) return;
    QTreeWidgetItem* added = NewItem();
    item->insertChild(0, added);
    item->setExpanded(true);
    Select(added);
}

void TMenuDesigner::MarkItem() {
    // Just remembers the item; nothing moves until MoveMarkedHere. The mark survives a move, so
    // the same item can be moved again.
    Marked_ = Tree->currentItem();
}

void TMenuDesigner::MoveMarkedHere() {
    QTreeWidgetItem* item = Tree->currentItem();
    // If the target lay inside the marked branch, it would leave the tree along with it and there
    // would be no place to insert at.
    if (item == nullptr || Marked_ == nullptr || Inside(item, Marked_)) return;
    QTreeWidgetItem* moved = TakeItem(*Tree, Marked_);
    // The index is read after the marked item has been taken out, so it fits the shortened list.
    // With A, B, C, D, A marked and C current, C is then at index 1, and inserting there gives B,
    // A, C, D.
    InsertAt(*Tree, item->parent(), IndexOf(*Tree, item), moved);
    // The view forgets the expansion of an item that is taken out, so the branch is opened again
    // at its new place.
    moved->setExpanded(true);
    Select(moved);
}

void TMenuDesigner::Move(int by) {
    QTreeWidgetItem* item = Tree->currentItem();
    if (item == nullptr) return;
    QTreeWidgetItem* parent = item->parent();
    const int index = IndexOf(*Tree, item);
    // Items stay among their siblings: the first cannot go up (0 - 1 is below 0), and the last of
    // three cannot go down (2 + 1 reaches the count 3).
    if (index + by < 0 || index + by >= ChildCount(*Tree, parent)) return;
    QTreeWidgetItem* taken = TakeItem(*Tree, item);
    // The target index needs no correction for the removal: moving B down in A, B, C leaves A, C,
    // and inserting at 1 + 1 gives A, C, B.
    InsertAt(*Tree, parent, index + by, taken);
    Select(taken);
}

void TMenuDesigner::MoveUp() {
    Move(-1);
}

void TMenuDesigner::MoveDown() {
    Move(1);
}

// --- tree view editor ---

TTreeEditor::TTreeEditor(const std::string& nodesText, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Treeview Editor");
    resize(555, 386);
    auto* items = new QGroupBox("Items", this);
    Tree = new QTreeWidget(items);
    Tree->setHeaderHidden(true);
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(Button("New Item", items, [this] { NewItem(); }));
    itemButtons->addWidget(Button("New Sub Item", items, [this] { NewSubItem(); }));
    itemButtons->addWidget(Button("Delete Item", items, [this] { DeleteItem(); }));
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(Tree);
    itemsLayout->addLayout(itemButtons);
    auto* properties = new QGroupBox("Properties", this);
    auto* fields = new QFormLayout(properties);
    TextBox = new QLineEdit(properties);
    NameBox = new QLineEdit(properties);
    DeselectCode = new QLineEdit(properties);
    SelectCode = new QLineEdit(properties);
    DeleteCode = new QLineEdit(properties);
    fields->addRow("Text", TextBox);
    fields->addRow("Name", NameBox);
    fields->addRow("OnDeselect", DeselectCode);
    fields->addRow("OnSelect", SelectCode);
    fields->addRow("OnDelete", DeleteCode);
    for (QLineEdit* edit : {TextBox, NameBox, DeselectCode, SelectCode, DeleteCode})
        connect(edit, &QLineEdit::textEdited, this, [this] { ApplyFields(); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { Fill(); });
    auto* row = new QHBoxLayout;
    row->addWidget(items);
    row->addWidget(properties);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(*this));

    TTreeModel model;
    model.SetNodesText(nodesText);
    // A lambda cannot name itself, so a std::function held in a variable carries the recursion. It
    // captures by reference and is used within the constructor alone.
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
    // Fills once by hand, since loading the nodes need not have made any item current.
    Fill();
}

std::string TTreeEditor::NodesText() const {
    TTreeModel model;
    std::function<void(QTreeWidgetItem*, TTreeNodeData*)> write = [&](QTreeWidgetItem* parent,
                                                                      TTreeNodeData* into) {
        for (int i = 0; i < ChildCount(*Tree, parent); ++i) {
            QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : Tree->topLevelItem(i);
            // The scripts are passed as delete, select, deselect, the reverse of their order in
            // the role list. They are plain strings, so the compiler would not notice a swap.
            TTreeNodeData& node = model.Add(into, Role(item, kName), FromQt(item->text(0)),
                                            Role(item, kDelete), Role(item, kSelect), Role(item, kDeselect));
            // The node just added receives the children of this item, as in WriteMenuItems.
            write(item, &node);
        }
    };
    write(nullptr, nullptr);
    return model.NodesText();
}

void TTreeEditor::Fill() {
    QTreeWidgetItem* item = Tree->currentItem();
    // Keeps ApplyFields from storing a mix of the new item's and the previous item's values.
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
    // Without a current item the typed text has nowhere to go and is dropped.
    if (item == nullptr || Filling_) return;
    item->setText(0, TextBox->text());
    item->setData(0, kName, NameBox->text());
    item->setData(0, kDeselect, DeselectCode->text());
    item->setData(0, kSelect, SelectCode->text());
    item->setData(0, kDelete, DeleteCode->text());
}

void TTreeEditor::NewItem() {
    QTreeWidgetItem* selected = Tree->currentItem();
    QTreeWidgetItem* parent = selected != nullptr ? selected->parent() : nullptr;
    auto* item = new QTreeWidgetItem;
    // The item goes to the end of the selected item's siblings, or to the end of the top level
    // when nothing is selected, and not directly after the selection.
    InsertAt(*Tree, parent, ChildCount(*Tree, parent), item);
    // Making it current fills the fields with its empty values, so the focus set next lets the
    // user type its text straight away.
    Tree->setCurrentItem(item);
    TextBox->setFocus();
}

void TTreeEditor::NewSubItem() {
    QTreeWidgetItem* selected = Tree->currentItem();
    // A sub item needs a parent, so nothing happens without a selection. Unlike the menu designer,
    // this editor lets the action add a second and further child.
    if (selected == nullptr) return;
    auto* item = new QTreeWidgetItem;
    selected->addChild(item);
    selected->setExpanded(true);
    Tree->setCurrentItem(item);
}

void TTreeEditor::DeleteItem() {
    // The branch goes without a question, children included. Fill then shows whichever item is
    // current afterwards, or empty fields.
    if (QTreeWidgetItem* selected = Tree->currentItem()) delete TakeItem(*Tree, selected);
    Fill();
}

// --- status bar editor ---

TStatusBarEditor::TStatusBarEditor(std::vector<TStatusPanel> panels, QWidget* parent)
    : QDialog(parent), Panels_(std::move(panels)) {
    setWindowTitle("Edit Statusbar");
    resize(270, 178);
    List = new QListWidget(this);
    Alignment = new QComboBox(this);
    Bevel = new QComboBox(this);
    // The combo box index is what a panel stores, so these names must stay in the order of the
    // stored numbers; the same goes for the bevels.
    for (const char* name : kPanelAlignmentNames)
        Alignment->addItem(name);
    for (const char* name : kBevelNames)
        Bevel->addItem(name);
    TextBox = new QLineEdit(this);
    WidthBox = new QLineEdit("50", this);
    auto* fields = new QFormLayout;
    fields->addRow("Alignment", Alignment);
    fields->addRow("Bevel", Bevel);
    fields->addRow("Text", TextBox);
    fields->addRow("Width", WidthBox);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button("Add", this, [this] { AddPanel(); }));
    buttons->addWidget(Button("Delete", this, [this] { DeletePanel(); }));
    auto* row = new QHBoxLayout;
    row->addWidget(List);
    row->addLayout(buttons);
    row->addLayout(fields);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(*this));
    Alignment->setCurrentIndex(0);
    Bevel->setCurrentIndex(1);
    // Row i of the list stands for Panels_[i], and its label is that index, starting at 0. The
    // later methods rely on this match.
    for (std::size_t i = 0; i < Panels_.size(); ++i)
        List->addItem(QString::number(i));
    connect(List, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    connect(Alignment, &QComboBox::activated, this, [this] { WriteSelected(); });
    connect(Bevel, &QComboBox::activated, this, [this] { WriteSelected(); });
    connect(TextBox, &QLineEdit::textEdited, this, [this] { WriteSelected(); });
    connect(WidthBox, &QLineEdit::textEdited, this, [this] { WriteSelected(); });
    // The signals are connected by now, so choosing row 0 loads the first panel.
    List->setCurrentRow(Panels_.empty() ? -1 : 0);
    // With no panels the row was -1 already and no signal comes; this call disables the fields in
    // that case.
    ShowSelected();
}

void TStatusBarEditor::ShowSelected() {
    const int row = List->currentRow();
    for (QWidget* field : std::initializer_list<QWidget*>{Alignment, Bevel, TextBox, WidthBox})
        field->setEnabled(row >= 0);
    // No row means the fields keep their last values but are disabled. The upper bound guards the
    // index should the list and the vector differ in length.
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
    // An empty box is no number either: clearing a box that held 5 puts 5 back. The setText below
    // does not raise textEdited, so this does not call itself.
    const int width = WidthBox->text().toInt(&whole);
    if (whole)
        panel.Width = width;
    else
        WidthBox->setText(QString::number(panel.Width));
}

void TStatusBarEditor::AddPanel() {
    TStatusPanel panel;
    panel.Width = 50;
    // The panel is stored before its row is added, so the row change below finds it and loads its
    // width of 50 into the box.
    Panels_.push_back(panel);
    // The label is the index of the new panel: the third panel gets 2.
    List->addItem(QString::number(Panels_.size() - 1));
    List->setCurrentRow(List->count() - 1);
}

// The numbers stay consecutive: the last entry goes and the panel at the selected number.
void TStatusBarEditor::DeletePanel() {
    const int row = List->currentRow();
    if (row < 0) return;
    // Must be worked out before the list shrinks in the next step.
    const bool last = row == List->count() - 1;
    // Removing the last label keeps the numbers without a gap. With four panels and row 1
    // selected, label 3 goes, Panels_[1] is erased, and the former panels 2 and 3 become 1 and 2.
    delete List->takeItem(List->count() - 1);
    Panels_.erase(Panels_.begin() + row);
    // After deleting the first or last panel nothing is selected; otherwise the one before it is,
    // so deleting row 1 of four selects row 0.
    List->setCurrentRow(row == 0 || last ? -1 : row - 1);
    // Taking the label may already have raised a row change while the vector still held the old
    // panel; this shows the state once both agree.
    ShowSelected();
}

// --- the modal editors ---

std::optional<std::string> EditMenuItems(const std::string& text, bool popup) {
    TMenuDesigner designer(text, popup);
    // Cancelling gives no value at all, which the caller can tell from an accepted menu whose text
    // happens to be empty.
    if (designer.exec() != QDialog::Accepted) return std::nullopt;
    return designer.ItemsText();
}

std::optional<std::string> EditTreeviewItems(const std::string& text) {
    TTreeEditor editor(text);
    if (editor.exec() != QDialog::Accepted) return std::nullopt;
    return editor.NodesText();
}

std::optional<std::string> EditStatusBarPanels(const std::string& text) {
    // The editor works on its own panels, parsed from the text, so a cancelled edit leaves nothing
    // to undo.
    TStatusBarEditor editor(LoadPanelsFromString(text));
    if (editor.exec() != QDialog::Accepted) return std::nullopt;
    return ExportPanelsToString(editor.Panels());
}

} // namespace kq::gui
