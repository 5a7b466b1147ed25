#pragma once
// The menu designer ("Edit Mainmenu"): the items of a main or popup menu laid out as the menu will
// appear, one panel per item -- a bar with drop-downs and cascades to the right, or a popup column
// -- with the editor of the selected item at the right and a menu of operations on every item.

#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;

namespace kq::gui {

class TMenuDesigner;
class TShadowEdit;

// One item of the designed menu: a panel 24 pixels high showing its caption.
class TMenuDesignerItem : public QWidget {
public:
    // The entries of the item's menu by place; 3 and 6 are separators.
    enum TEntry { kInsert, kDelete, kAddSub, kMark = 4, kPaste, kUp = 7, kDown, kEntryCount };

    explicit TMenuDesignerItem(TMenuDesigner& designer, QWidget* parent);
    QString Caption() const { return Caption_; }
    void SetCaption(const QString& caption);
    int CaptionWidth() const;
    // Enabled states and captions of the entries that depend on the item's place and the mark.
    void RefreshPopup();
    QAction* Entry(TEntry entry) const { return Entries_[entry]; }

    std::vector<TMenuDesignerItem*> Children; // in menu order
    TMenuDesignerItem* ParentItem = nullptr;
    std::string ItemName, ShortcutText, Code;
    bool Enabled = true, Visible = true, Checked = false;
    QMenu* Popup;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildPopup();
    TMenuDesigner& Designer_;
    QString Caption_;
    std::array<QAction*, kEntryCount> Entries_{};
};

class TMenuDesigner : public QWidget {
public:
    explicit TMenuDesigner(QWidget* parent = nullptr);

    // An empty text gives the single item "Item0"; otherwise the items of Text, sub-items hidden.
    void SetItemsText(const std::string& text);
    std::string GetItemsText() const;
    // Frees every item; with AddDefault one new item is added and selected.
    void Clear(bool addDefault);
    void SelectItem(TMenuDesignerItem* item);
    // The editor's values into the selected item.
    void ApplyEditor();
    void ArrangeItem(TMenuDesignerItem& item, int left, int top);
    void AdjustWidths(TMenuDesignerItem& item, bool recursive);
    TMenuDesignerItem* CreateItem(bool keepWidth);
    // Hides every sub-item.
    void Collapse();

    // The operations of the items' menus. Their entries post them, so that no item is freed
    // inside its own handler.
    enum TMessage {
        kInsertMessage = 1,
        kDeleteMessage,
        kMarkMessage = 4,
        kPasteMessage,
        kUpMessage = 7,
        kDownMessage
    };
    void Post(TMessage message, TMenuDesignerItem& item);
    void InsertItem(TMenuDesignerItem& item); // a new item behind it among its siblings
    void DeleteItem(TMenuDesignerItem& item); // after confirmation, with its sub-items
    void AddSubItem(TMenuDesignerItem& item); // a first sub-item, while it has none
    void MarkItem(TMenuDesignerItem& item);
    void PasteItem(TMenuDesignerItem& item); // the marked item (with its sub-items) just before it
    void MoveItem(TMenuDesignerItem& item, int by);
    // Whether Item is a top-level item of a main menu, which the designer shows as a bar.
    bool InBar(const TMenuDesignerItem& item) const;

    TMenuDesignerItem* Root; // hidden; its children are the top-level items
    TMenuDesignerItem* MarkedItem = nullptr;
    TMenuDesignerItem* SelectedItem = nullptr;
    int ItemCounter = 0;
    bool PopupMode = false;
    QPixmap Images; // the check mark
    QWidget* ItemArea;
    QWidget* EditorPanel;
    QLineEdit *CaptionEdit, *NameEdit, *ShortcutEdit;
    TShadowEdit* ScriptEdit;
    QCheckBox *CheckedBox, *EnabledBox, *VisibleBox;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Dispatch(TMessage message, TMenuDesignerItem& item);
    void FillEditor(const TMenuDesignerItem* item);
    // Shows the top-level items and the path open to the selected item.
    void OpenPath();
    // After a change: every item's menu refreshed, the tree arranged.
    void Rearrange();
    void FreeItem(TMenuDesignerItem* item);
    // Editor changes reach the item while Updating is on; it is off while the editor is filled.
    bool Updating = true;
};

// "Edit Mainmenu": made once and reused; each use hands it a menu items text.
class TformMenuDesigner : public QDialog {
public:
    explicit TformMenuDesigner(QWidget* parent = nullptr);
    void FormShow();
    void FormClose();
    std::string Text;
    TMenuDesigner* Designer;
};

// Shows the designer on Text; closing it always gives the edited text (there is no Cancel).
std::string EditMenuItems(const std::string& text, bool isPopup);

} // namespace kq::gui
