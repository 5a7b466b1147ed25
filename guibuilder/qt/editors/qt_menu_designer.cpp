/*
 * Lets the modeller edit a menu laid out as a bar or a column, each item a widget of its own. The
 * widgets are all Qt children of ItemArea; the menu's tree is kept apart in ParentItem and
 * Children, below a Root that is neither shown nor saved. Popup entries reach the designer, mostly
 * as queued messages, and changes to the tree end in Rearrange, which sets places and popup
 * entries anew. SelectItem opens the path to an item and fills the edit panel, whose changes
 * ApplyEditor writes back. PopupMode must be set before SetItemsText, since widths and places
 * depend on it.
 */
#include "guibuilder/qt/editors/qt_menu_designer.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>

#include "guibuilder/core/instances/menu_model.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_text.h"
#include "kernel/base/lang_texts.h"
#include "platform/window_translation.h"

namespace kq::gui {

namespace menudesign {

constexpr int kItemHeight = 24;
constexpr int kEditorWidth = 230;
const QColor kSelectedColour(0, 128, 128); // teal

// Captions up to 64 wide share the smallest width: 30 gives 104, while 100 gives 140.
int ItemWidthFor(int captionWidth) {
    return std::max(64, captionWidth) + 40;
}

// An item counts as containing itself, and a null Item lies in nothing, so callers may pass a
// MarkedItem that is not set.
bool Contains(const TMenuDesignerItem* ancestor, const TMenuDesignerItem* item) {
    for (; item != nullptr; item = item->ParentItem)
        if (item == ancestor) return true;
    return false;
}

// Visits a parent before its children and leaves out Item itself. Visit must not change the
// Children lists being walked.
template <class Visit> void EachDescendant(TMenuDesignerItem& item, Visit visit) {
    for (TMenuDesignerItem* child : item.Children) {
        visit(*child);
        EachDescendant(*child, visit);
    }
}

QPixmap CheckMark() {
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolyline(QPolygon({QPoint(2, 6), QPoint(5, 9), QPoint(10, 2)}));
    return mark;
}

bool ConfirmDelete(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QString(), ToQt(GetLangText(9715)),
                    QMessageBox::Yes | QMessageBox::No, parent);
    return RunModal(box) == QMessageBox::Yes;
}

// Writes the items below Item but not Item itself, so Root stays out of the text. A null Into
// appends at the top level; the recursion passes the new node's address, so that sub-items land
// under it.
void AddMenuData(TMenuModel& menu, TMenuDesignerItem& item, TMenuItemData* into) {
    for (TMenuDesignerItem* child : item.Children) {
        TMenuItemData& data = menu.Append(into);
        data.Caption = FromQt(child->Caption());
        data.ItemName = child->ItemName;
        data.Code = child->Code;
        data.ShortcutText = child->ShortcutText;
        data.Checked = child->Checked;
        data.Enabled = child->Enabled;
        data.Visible = child->Visible;
        AddMenuData(menu, *child, &data);
    }
}

} // namespace menudesign

// --- one item ---

TMenuDesignerItem::TMenuDesignerItem(TMenuDesigner& designer, QWidget* parent)
    : QWidget(parent), Popup(new QMenu(this)), Designer_(designer) {
    resize(width(), menudesign::kItemHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Moves are then reported with no button down too, which mouseMoveEvent needs to select an
    // item by hovering with Ctrl held.
    setMouseTracking(true);
    BuildPopup();
}

void TMenuDesignerItem::SetCaption(const QString& caption) {
    Caption_ = caption;
    update();
}

int TMenuDesignerItem::CaptionWidth() const {
    return fontMetrics().horizontalAdvance(Caption_);
}

// The entries work on this item; their shortcuts act while the item has the focus.
void TMenuDesignerItem::BuildPopup() {
    // A widget shortcut works only on a widget that holds the action, so each action is added to
    // the item as well as to its popup. Entries_ keeps them by place for RefreshPopup, with the
    // separators in slots 3 and 6.
    auto entry = [this](TEntry place, int text, const char* keys, auto action) {
        QAction* made = Popup->addAction(ToQt(GetLangText(text)), this, action);
        made->setShortcut(QKeySequence(keys));
        made->setShortcutContext(Qt::WidgetShortcut);
        addAction(made);
        Entries_[place] = made;
    };
    using M = TMenuDesigner;
    entry(kInsert, 9717, "Ctrl+A", [this] { Designer_.Post(M::kInsertMessage, *this); });
    entry(kDelete, 9719, "Del", [this] { Designer_.Post(M::kDeleteMessage, *this); });
    entry(kAddSub, 9721, "Ctrl+S", [this] { Designer_.AddSubItem(*this); });
    Entries_[3] = Popup->addSeparator();
    entry(kMark, 9723, "Ctrl+C", [this] { Designer_.Post(M::kMarkMessage, *this); });
    entry(kPaste, 9725, "Ctrl+V", [this] { Designer_.Post(M::kPasteMessage, *this); });
    Entries_[6] = Popup->addSeparator();
    entry(kUp, 9727, "Ctrl+U", [this] { Designer_.Post(M::kUpMessage, *this); });
    entry(kDown, 9729, "Ctrl+D", [this] { Designer_.Post(M::kDownMessage, *this); });
}

// Rearrange runs this for each item below Root, since moving, marking or adding one item changes
// what others allow. Disabling an entry turns off its shortcut too.
void TMenuDesignerItem::RefreshPopup() {
    const std::vector<TMenuDesignerItem*> none;
    const std::vector<TMenuDesignerItem*>& siblings = ParentItem != nullptr ? ParentItem->Children : none;
    // The item's index among its siblings: the first cannot go up, the last cannot go down.
    // Without a parent the list is empty, the index is 0 and both entries are off.
    const auto place = std::find(siblings.begin(), siblings.end(), this) - siblings.begin();
    const bool bar = Designer_.InBar(*this);
    Entries_[kAddSub]->setEnabled(Children.empty());
    Entries_[kPaste]->setEnabled(Designer_.MarkedItem != nullptr &&
                                 !menudesign::Contains(Designer_.MarkedItem, this));
    Entries_[kUp]->setText(ToQt(GetLangText(bar ? 9731 : 9727)));
    Entries_[kUp]->setEnabled(place > 0 && siblings.size() >= 2);
    Entries_[kDown]->setText(ToQt(GetLangText(bar ? 9733 : 9729)));
    Entries_[kDown]->setEnabled(place + 1 < static_cast<std::ptrdiff_t>(siblings.size()));
}

// A raised panel with its caption; an item with sub-items shows an arrow towards them, a
// checked item the check mark.
void TMenuDesignerItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QBrush fill(Designer_.SelectedItem == this ? menudesign::kSelectedColour
                                                     : palette().color(QPalette::Base));
    qDrawShadePanel(&painter, rect(), palette(), false, 1, &fill);
    painter.setPen(Enabled ? palette().color(QPalette::ButtonText)
                           : palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, Caption_);
    const int w = width();
    const int h = height();
    painter.setPen(palette().color(QPalette::WindowText));
    if (!Children.empty()) {
        // The lines share one end point and so fill a triangle. In the bar it points down, at
        // height 24 from y 15 to its tip at y 20. Elsewhere it points right, with its left edge
        // from y 7 to 17 and its tip at y 12.
        for (int i = 0; i <= 10; ++i)
            if (Designer_.InBar(*this))
                painter.drawLine(w - 7, h - 4, w - i - 2, h - 9);
            else
                painter.drawLine(w - 7, h / 2 + i - 5, w - 2, h / 2);
    }
    if (Checked) painter.drawPixmap(2, qRound(h / 2.0 - Designer_.Images.height() / 2.0), Designer_.Images);
}

void TMenuDesignerItem::mousePressEvent(QMouseEvent* event) {
    Designer_.SelectItem(this);
    // The focus is set after selecting, because OpenPath hides the items before it shows the open
    // ones again, and a widget that is hidden loses the focus. Without it the item's shortcuts
    // would not act after a click.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TMenuDesignerItem::mouseMoveEvent(QMouseEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) Designer_.SelectItem(this);
    QWidget::mouseMoveEvent(event);
}

void TMenuDesignerItem::contextMenuEvent(QContextMenuEvent* event) {
    Popup->exec(event->globalPos());
}

// --- the designer ---

TMenuDesigner::TMenuDesigner(QWidget* parent) : QWidget(parent), Images(menudesign::CheckMark()) {
    ItemArea = new QWidget(this);
    ItemArea->setAutoFillBackground(true);
    // Root holds the top-level items and is the origin of the layout. It has no ParentItem, which
    // ends the walks up the tree.
    Root = new TMenuDesignerItem(*this, ItemArea);
    Root->SetCaption("mother");
    Root->ItemName = "mother";
    Root->resize(0, menudesign::kItemHeight);
    Root->setEnabled(false);
    Root->hide();

    // Edits one below the other, 8 pixels apart, at left 50 (further right when a label needs more
    // room in this font); labels at left 8, 4 below their edit's top.
    EditorPanel = new QWidget(this);
    int labelWidth = 0;
    for (const char* label : {"Caption", "Name", "Script", "Shortcut"})
        labelWidth = std::max(labelWidth, EditorPanel->fontMetrics().horizontalAdvance(label));
    // A widest label of 30 needs only 42, so the edits stay at 50; one of 60 moves them to 72.
    const int left = std::max(50, 8 + labelWidth + 4);
    int top = 8;
    // Label is numbered Tag.
    auto place = [this, left, &top](QWidget* field, const char* label, int tag, int height) {
        field->setParent(EditorPanel);
        field->setGeometry(left, top, 100, height);
        if (label != nullptr) {
            QLabel* caption = LabelWithTag(label, tag);
            caption->setParent(EditorPanel);
            caption->setGeometry(8, top + 4, left - 8, 16);
        }
        // The tops run 8, 37, 66 for the first edits, 95, 120, 145 for the check boxes and 170 for
        // the shortcut.
        top += height + 8;
    };
    CaptionEdit = new QLineEdit;
    NameEdit = new QLineEdit;
    ScriptEdit = new TShadowEdit;
    CheckedBox = new QCheckBox("Checked");
    EnabledBox = new QCheckBox("Enabled");
    VisibleBox = new QCheckBox("Visible");
    ShortcutEdit = new QLineEdit;
    place(CaptionEdit, "Caption", 11604, 21);
    place(NameEdit, "Name", 11606, 21);
    place(ScriptEdit, "Script", 11608, 21);
    place(CheckedBox, nullptr, 0, 17);
    place(EnabledBox, nullptr, 0, 17);
    place(VisibleBox, nullptr, 0, 17);
    place(ShortcutEdit, "Shortcut", 11610, 21);
    for (QLineEdit* edit : {CaptionEdit, NameEdit, static_cast<QLineEdit*>(ScriptEdit), ShortcutEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { ApplyEditor(); });
    for (QCheckBox* box : {CheckedBox, EnabledBox, VisibleBox})
        connect(box, &QCheckBox::clicked, this, [this] { ApplyEditor(); });
    NumberTexts({{CheckedBox, 11612}, {EnabledBox, 11614}, {VisibleBox, 11616}});
    // Comes last, as selecting the default item fills the edits made above.
    Clear(true);
}

void TMenuDesigner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At width 413 the items get 183 and the editor the remaining 230; at 230 or less the items
    // get no room.
    const int editorLeft = std::max(0, width() - menudesign::kEditorWidth);
    ItemArea->setGeometry(0, 0, editorLeft, height());
    EditorPanel->setGeometry(editorLeft, 0, menudesign::kEditorWidth, height());
}

bool TMenuDesigner::InBar(const TMenuDesignerItem& item) const {
    return !PopupMode && item.ParentItem == Root;
}

// Makes the widget but does not link it: the caller sets ParentItem and adds it to a Children
// list. It stays hidden until it is shown, mostly by OpenPath. Loaded items count too, so after
// loading three the next is named Item3.
TMenuDesignerItem* TMenuDesigner::CreateItem(bool keepWidth) {
    auto* item = new TMenuDesignerItem(*this, ItemArea);
    const QString name = QString("Item%1").arg(ItemCounter++);
    item->SetCaption(name);
    item->ItemName = FromQt(name);
    if (!keepWidth) item->resize(menudesign::ItemWidthFor(item->CaptionWidth()), menudesign::kItemHeight);
    return item;
}

// Sub-items are Qt children of ItemArea, not of their parent item, so deleting the item alone
// would leave them behind. The caller must take Item out of its parent's list.
void TMenuDesigner::FreeItem(TMenuDesignerItem* item) {
    for (TMenuDesignerItem* child : item->Children)
        FreeItem(child);
    delete item;
}

void TMenuDesigner::Clear(bool addDefault) {
    for (TMenuDesignerItem* item : Root->Children)
        FreeItem(item);
    Root->Children.clear();
    ItemCounter = 0;
    // Both pointers are reset directly: SelectItem would still touch the old selected item, which
    // has been freed by now.
    MarkedItem = nullptr;
    SelectedItem = nullptr;
    if (addDefault) {
        TMenuDesignerItem* item = CreateItem(true);
        item->ParentItem = Root;
        Root->Children.push_back(item);
        item->resize(104, menudesign::kItemHeight);
        item->show();
        SelectItem(item);
        Rearrange();
    } else {
        FillEditor(nullptr);
    }
}

void TMenuDesigner::SetItemsText(const std::string& text) {
    if (text.empty()) {
        Clear(true);
        return;
    }
    Clear(false);
    TMenuModel menu;
    menu.SetItemsText(text);
    // The lambda gets itself as an argument, since it cannot call itself by name.
    auto add = [this](auto& self, TMenuDesignerItem& parent,
                      const std::vector<std::unique_ptr<TMenuItemData>>& items) -> void {
        for (const auto& data : items) {
            TMenuDesignerItem* item = CreateItem(false);
            item->ParentItem = &parent;
            parent.Children.push_back(item);
            item->SetCaption(ToQt(data->Caption));
            item->ItemName = data->ItemName;
            item->Code = data->Code;
            item->ShortcutText = data->ShortcutText;
            item->Checked = data->Checked;
            item->Enabled = data->Enabled;
            item->Visible = data->Visible;
            self(self, *item, data->Children);
        }
    };
    add(add, *Root, menu.TopItems());
    // Widths wait until the whole tree is there, because a column is as wide as its widest item
    // needs.
    AdjustWidths(*Root, true);
    OpenPath();
    Rearrange();
}

std::string TMenuDesigner::GetItemsText() const {
    TMenuModel menu;
    menudesign::AddMenuData(menu, *Root, nullptr);
    return menu.ItemsText();
}

// A null Item clears the selection. Nothing is placed here: Rearrange places hidden items too, so
// showing them is enough. A caller that has added an item must still run Rearrange.
void TMenuDesigner::SelectItem(TMenuDesignerItem* item) {
    if (item == SelectedItem) return;
    if (TMenuDesignerItem* old = SelectedItem) {
        menudesign::EachDescendant(*old, [](TMenuDesignerItem& descendant) { descendant.hide(); });
        SelectedItem = nullptr;
        old->update();
    }
    SelectedItem = item;
    if (item != nullptr) {
        item->update();
        OpenPath();
    }
    FillEditor(item);
}

// Shows the sub-items of the selected item and of each of its ancestors, and hides the rest. With
// Open selected under File, that is Open's sub-items, Open with its siblings, and the top level;
// with nothing selected, only the top level.
void TMenuDesigner::OpenPath() {
    menudesign::EachDescendant(*Root, [](TMenuDesignerItem& item) { item.hide(); });
    for (TMenuDesignerItem* open = SelectedItem != nullptr ? SelectedItem : Root; open != nullptr;
         open = open->ParentItem)
        for (TMenuDesignerItem* child : open->Children)
            child->show();
}

void TMenuDesigner::Collapse() {
    menudesign::EachDescendant(*Root,
                               [this](TMenuDesignerItem& item) { item.setVisible(item.ParentItem == Root); });
}

// An empty, disabled editor without an item.
void TMenuDesigner::FillEditor(const TMenuDesignerItem* item) {
    // Holds off ApplyEditor. Otherwise the first setText would write the fields not yet filled,
    // still those of the former item, into SelectedItem, which SelectItem has already changed.
    Updating = false;
    EditorPanel->setEnabled(item != nullptr);
    CaptionEdit->setText(item != nullptr ? item->Caption() : QString());
    NameEdit->setText(item != nullptr ? ToQt(item->ItemName) : QString());
    ScriptEdit->setText(item != nullptr ? ToQt(item->Code) : QString());
    CheckedBox->setChecked(item != nullptr && item->Checked);
    EnabledBox->setChecked(item != nullptr && item->Enabled);
    VisibleBox->setChecked(item != nullptr && item->Visible);
    ShortcutEdit->setText(item != nullptr ? ToQt(item->ShortcutText) : QString());
    Updating = true;
}

void TMenuDesigner::ApplyEditor() {
    TMenuDesignerItem* item = SelectedItem;
    if (item == nullptr || !Updating) return;
    item->ItemName = FromQt(NameEdit->text());
    item->SetCaption(CaptionEdit->text());
    item->Code = FromQt(ScriptEdit->text());
    item->Checked = CheckedBox->isChecked();
    item->Enabled = EnabledBox->isChecked();
    item->Visible = VisibleBox->isChecked();
    item->ShortcutText = FromQt(ShortcutEdit->text());
    // A new caption may change the width of the whole column, and with it the place where the
    // sub-items to its right begin.
    AdjustWidths(*item, false);
    Rearrange();
}

// Sub-items in a column share the width of the widest caption; a bar item has its own.
void TMenuDesigner::AdjustWidths(TMenuDesignerItem& item, bool recursive) {
    if (TMenuDesignerItem* parent = item.ParentItem) {
        if (InBar(item)) {
            item.resize(menudesign::ItemWidthFor(item.CaptionWidth()), menudesign::kItemHeight);
        } else {
            // Captions 30 and 90 wide give both items the width 130.
            int widest = 0;
            for (TMenuDesignerItem* sibling : parent->Children)
                widest = std::max(widest, sibling->CaptionWidth());
            for (TMenuDesignerItem* sibling : parent->Children)
                sibling->resize(menudesign::ItemWidthFor(widest), menudesign::kItemHeight);
        }
    }
    if (recursive)
        for (TMenuDesignerItem* child : item.Children)
            AdjustWidths(*child, true);
}

// A main menu is a bar whose items drop down, deeper items cascade to the right; a popup menu is
// a column whose items cascade to the right.
void TMenuDesigner::ArrangeItem(TMenuDesignerItem& item, int left, int top) {
    item.move(left, top);
    int widest = 0;
    for (TMenuDesignerItem* child : item.Children)
        widest = std::max(widest, child->width());
    int barLeft = left;
    for (std::size_t i = 0; i < item.Children.size(); ++i) {
        TMenuDesignerItem& child = *item.Children[i];
        const int row = menudesign::kItemHeight * static_cast<int>(i);
        QPoint at;
        // Bar items 104 and 140 wide stand at x 0 and 104. The sub-items of the second drop down
        // at (104, 24) and (104, 48); if that column is 140 wide, the sub-items of its second row
        // start at (244, 48), level with it.
        if (&item == Root && !PopupMode) {
            at = {barLeft, top};
            barLeft += child.width();
        } else if (&item == Root) {
            at = {item.x(), item.y() + row};
        } else if (InBar(item)) {
            at = {item.x(), item.y() + row + menudesign::kItemHeight};
        } else {
            // Resized before the recursion, which starts the next column at this item's right
            // edge.
            if (!PopupMode) child.resize(widest, menudesign::kItemHeight);
            at = {item.x() + item.width(), item.y() + row};
        }
        ArrangeItem(child, at.x(), at.y());
    }
}

void TMenuDesigner::Rearrange() {
    menudesign::EachDescendant(*Root, [](TMenuDesignerItem& item) { item.RefreshPopup(); });
    ArrangeItem(*Root, 0, 0);
    // Columns can overlap, so the selected item is put on top.
    if (SelectedItem != nullptr) SelectedItem->raise();
}

void TMenuDesigner::Post(TMessage message, TMenuDesignerItem& item) {
    // Queued, so that the item's own action has returned before DeleteItem frees the item. An
    // earlier message may have deleted the item by the time this one runs; the QPointer is then
    // null and the message is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, message, target = QPointer<TMenuDesignerItem>(&item)] {
            if (target) Dispatch(message, *target);
        },
        Qt::QueuedConnection);
}

void TMenuDesigner::Dispatch(TMessage message, TMenuDesignerItem& item) {
    switch (message) {
    case kInsertMessage:
        InsertItem(item);
        break;
    case kDeleteMessage:
        DeleteItem(item);
        break;
    case kMarkMessage:
        MarkItem(item);
        break;
    case kPasteMessage:
        PasteItem(item);
        break;
    case kUpMessage:
        MoveItem(item, -1);
        break;
    case kDownMessage:
        MoveItem(item, 1);
        break;
    }
}

void TMenuDesigner::InsertItem(TMenuDesignerItem& item) {
    TMenuDesignerItem* parent = item.ParentItem;
    if (parent == nullptr) return;
    TMenuDesignerItem* added = CreateItem(false);
    added->ParentItem = parent;
    auto& siblings = parent->Children;
    // Relies on Item being in its parent's list, as adding 1 to end() would be out of range.
    // Inserting at A in A, B gives A, new, B.
    siblings.insert(std::find(siblings.begin(), siblings.end(), &item) + 1, added);
    SelectItem(added);
    AdjustWidths(*added, false);
    Rearrange();
}

void TMenuDesigner::DeleteItem(TMenuDesignerItem& item) {
    TMenuDesignerItem* parent = item.ParentItem;
    if (parent == nullptr || !menudesign::ConfirmDelete(this)) return;
    std::erase(parent->Children, &item);
    // The mark goes only if it lies in the deleted subtree. SelectItem must run while Item still
    // exists, since it hides the sub-items of the old selection and repaints it, and that may be
    // Item or something below it.
    if (menudesign::Contains(&item, MarkedItem)) MarkedItem = nullptr;
    SelectItem(nullptr);
    FreeItem(&item);
    OpenPath();
    // The deleted caption may have been the widest, so the column may shrink.
    for (TMenuDesignerItem* sibling : parent->Children)
        AdjustWidths(*sibling, false);
    Rearrange();
}

void TMenuDesigner::AddSubItem(TMenuDesignerItem& item) {
    // Gives an item its first sub-item only; further ones come from InsertItem on that one.
    if (!item.Children.empty()) return;
    TMenuDesignerItem* added = CreateItem(false);
    added->ParentItem = &item;
    item.Children.insert(item.Children.begin(), added);
    SelectItem(added);
    AdjustWidths(*added, false);
    Rearrange();
}

void TMenuDesigner::MarkItem(TMenuDesignerItem& item) {
    // The item is only remembered and moves when it is pasted. Rearrange refreshes the paste
    // entries, which depend on the mark.
    MarkedItem = &item;
    Rearrange();
}

void TMenuDesigner::PasteItem(TMenuDesignerItem& item) {
    TMenuDesignerItem* moved = MarkedItem;
    TMenuDesignerItem* parent = item.ParentItem;
    // Pasting an item beside itself or below itself is refused: the latter would make a cycle cut
    // off from Root.
    if (moved == nullptr || parent == nullptr || menudesign::Contains(moved, &item)) return;
    TMenuDesignerItem* oldParent = moved->ParentItem;
    // Taken out before the target is looked up, so that the place is right within one list too:
    // with C marked in A, B, C, pasting at A gives C, A, B. The mark stays for another paste.
    std::erase(oldParent->Children, moved);
    moved->ParentItem = parent;
    auto& siblings = parent->Children;
    siblings.insert(std::find(siblings.begin(), siblings.end(), &item), moved);
    for (TMenuDesignerItem* sibling : oldParent->Children)
        AdjustWidths(*sibling, false);
    AdjustWidths(*moved, true);
    OpenPath();
    Rearrange();
}

void TMenuDesigner::MoveItem(TMenuDesignerItem& item, int by) {
    if (item.ParentItem == nullptr) return;
    auto& siblings = item.ParentItem->Children;
    const auto place = std::find(siblings.begin(), siblings.end(), &item) - siblings.begin();
    const auto to = place + by;
    // The first item moved by -1 and the last moved by 1 stay where they are; nothing wraps round.
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(siblings.size())) return;
    std::swap(siblings[static_cast<std::size_t>(place)], siblings[static_cast<std::size_t>(to)]);
    Rearrange();
}

// --- the window ---

TformMenuDesigner::TformMenuDesigner(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Edit Mainmenu");
    resize(413, 322);
    Designer = new TMenuDesigner(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Designer);
    // The caption of the menu bar's; a popup menu's is set where it is edited.
    SetHelpContext(*this, 9829);
    TranslateForm(this);
}

void TformMenuDesigner::FormShow() {
    Designer->SetItemsText(Text);
}

void TformMenuDesigner::FormClose() {
    Text.clear();
    Designer->Collapse();
}

std::string EditMenuItems(const std::string& text, bool isPopup) {
    TformMenuDesigner& window = ReusedWindow<TformMenuDesigner>();
    window.Text = text;
    // Set before FormShow, which lays the menu out by it; the reused window still has the mode of
    // its last use.
    window.Designer->PopupMode = isPopup;
    window.setWindowTitle(ToQt(GetLangText(isPopup ? 9831 : 9829)));
    window.FormShow();
    RunModal(window);
    // The edits are returned however the window was closed. An empty text is shown as one default
    // item, so closing the window untouched then returns a menu with that item.
    const std::string edited = window.Designer->GetItemsText();
    window.FormClose();
    return edited;
}

} // namespace kq::gui
