/*
 * Drives the menu designer without a user: a fixture loads a sample menu, finds items by name,
 * triggers their menu entries and compares geometry, order and the text written back. Items text
 * goes in through SetItemsText and comes out through GetItemsText, and a separate TMenuModel
 * parses it again where parents or single fields matter. Dialogs and the script editor are
 * replaced through global hooks, which each test sets as needed and the fixture clears. The last
 * tests use the whole window, through EditMenuItems or directly for screenshots.
 */
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "guibuilder/core/instances/menu_model.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_menu_designer.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "kernel/base/lang_texts.h"
#include "tests/offscreen_application.h"
#include "tests/guibuilder/record_text.h"

namespace kq::gui {
namespace menu_designer_test {

// File (Open, Recent (A, B)), Edit, Help.
std::string SampleMenu() {
    // Each Add takes the new item's name and its parent's name, an empty parent meaning the top
    // level. Parents are added before their sub-items.
    TMenuModel menu;
    menu.Add("File", "").Caption = "&File";
    menu.Add("Open", "File").Caption = "Open";
    menu.Add("Recent", "File").Caption = "Recent files";
    menu.Add("A", "Recent").Caption = "a.mod";
    menu.Add("B", "Recent").Caption = "b.mod";
    menu.Add("Edit", "").Caption = "Edit";
    menu.Add("Help", "").Caption = "Help";
    // Both flags are written into the text when set, so they are turned on for every item here to
    // give the plain, usable state that the tests start from.
    for (const char* name : {"File", "Open", "Recent", "A", "B", "Edit", "Help"}) {
        menu.Find(name)->Enabled = true;
        menu.Find(name)->Visible = true;
    }
    return menu.ItemsText();
}

// Expected captions come from the loaded language by number, so the tests do not depend on its
// wording.
QString LangText(int number) {
    return QString::fromStdString(GetLangText(number));
}

// Gives each test a fresh designer, plus helpers that address items by name, because pointers to
// items do not outlive a reload.
class QtMenuDesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test compares captions when the
        // language is missing.
        ASSERT_TRUE(languageLoaded);
        designer.resize(900, 400);
    }
    void TearDown() override {
        // The hooks are global and the tests' lambdas capture local variables by reference, so
        // they must be removed before the next test could call them.
        SetModalRunner({});
        SetScriptCodeEditor(nullptr);
    }
    void Load(bool popup) {
        // The mode is set before the text, so the items are built and placed for a bar (false) or
        // a column (true) from the start.
        designer.PopupMode = popup;
        designer.SetItemsText(SampleMenu());
    }
    // The item named Name, depth first.
    TMenuDesignerItem& Item(const std::string& name) {
        TMenuDesignerItem* found = nullptr;
        // A generic lambda cannot name itself, so it receives itself as its first argument. The
        // first match is kept while the walk runs on to its end.
        auto search = [&](auto& self, TMenuDesignerItem& item) -> void {
            for (TMenuDesignerItem* child : item.Children) {
                if (child->ItemName == name && found == nullptr) found = child;
                self(self, *child);
            }
        };
        search(search, *designer.Root);
        // Throwing lets the helper return a reference: a wrong name fails the test with a message
        // instead of dereferencing null.
        if (found == nullptr) throw std::runtime_error("no item " + name);
        return *found;
    }
    // Gives one level only, in order; sub-items have to be asked for through their own parent.
    std::vector<std::string> Names(const TMenuDesignerItem& parent) {
        std::vector<std::string> names;
        for (const TMenuDesignerItem* child : parent.Children)
            names.push_back(child->ItemName);
        return names;
    }
    // Runs a menu entry as the user would, and the message it posts.
    void Run(TMenuDesignerItem& item, TMenuDesignerItem::TEntry entry) {
        // The entries are brought up to date first, since a QAction that is disabled ignores
        // trigger(). A move that is not possible therefore ends here without effect.
        item.RefreshPopup();
        item.Entry(entry)->trigger();
        // The entry only posts its work, so without this the expectations after Run would still
        // see the old menu.
        QCoreApplication::processEvents();
    }
    // The width expected for an item on its own: the caption counts as at least 64 pixels, then 40
    // are added. A caption 30 wide gives 104, one 100 wide gives 140.
    static int Width(const TMenuDesignerItem& item) { return std::max(64, item.CaptionWidth()) + 40; }
    // Members are built in the order of declaration: a QWidget needs the application, and captions
    // need the language, so designer has to stay last.
    QApplication& application = OffscreenApplication();               // before any widget
    const bool languageLoaded = LoadLanguageModule(kDefaultLanguage); // before any caption
    TMenuDesigner designer;
};

TEST_F(QtMenuDesignerTest, AnEmptyTextGivesOneSelectedItem) {
    // An empty text is not left as an empty menu: one item, named and captioned Item0, is made and
    // selected, so there is something to edit at once.
    designer.SetItemsText("");
    EXPECT_EQ(designer.GetItemsText(),
              Sep("|objectstart|level:0|name:Item0|caption:Item0|enabled:true|visible:true|objectend"));
    ASSERT_EQ(designer.Root->Children.size(), 1u);
    EXPECT_EQ(designer.SelectedItem, designer.Root->Children[0]);
    // The caption Item0 is narrower than the minimum, which gives 64 + 40 = 104.
    EXPECT_EQ(designer.Root->Children[0]->width(), 104);
    EXPECT_TRUE(designer.EditorPanel->isEnabled());
    EXPECT_EQ(designer.CaptionEdit->text(), "Item0");
}

TEST_F(QtMenuDesignerTest, AMainMenuIsABarWithDropDownsAndCascades) {
    Load(false);
    // Loading and writing back without an edit must give the very same text.
    EXPECT_EQ(designer.GetItemsText(), SampleMenu());
    EXPECT_EQ(designer.SelectedItem, nullptr); // a loaded text selects nothing
    EXPECT_FALSE(designer.EditorPanel->isEnabled());
    TMenuDesignerItem &file = Item("File"), &edit = Item("Edit"), &help = Item("Help");
    // The bar: side by side, each as wide as its own caption needs.
    EXPECT_EQ(file.geometry(), QRect(0, 0, Width(file), 24));
    EXPECT_EQ(edit.geometry(), QRect(file.width(), 0, Width(edit), 24));
    EXPECT_EQ(help.pos(), QPoint(file.width() + edit.width(), 0));
    EXPECT_FALSE(Item("Open").isVisibleTo(&designer)); // sub-items start hidden
    EXPECT_FALSE(Item("A").isVisibleTo(&designer));

    // Selecting a cascade's item opens the path to it.
    designer.SelectItem(&Item("A"));
    TMenuDesignerItem &open = Item("Open"), &recent = Item("Recent"), &a = Item("A"), &b = Item("B");
    for (TMenuDesignerItem* shown : {&open, &recent, &a, &b})
        EXPECT_TRUE(shown->isVisibleTo(&designer));
    // The drop-down below File, its items as wide as the widest caption among them.
    EXPECT_EQ(open.geometry(), QRect(0, 24, Width(recent), 24));
    // Rows are 24 high. The bar takes 0 to 24, so Open starts at 24 and Recent at 48; both share
    // the width of Recent, whose caption is the longer one.
    EXPECT_EQ(recent.geometry(), QRect(0, 48, Width(recent), 24));
    // The cascade to the right of Recent, from its top down.
    EXPECT_EQ(a.geometry(), QRect(recent.width(), 48, std::max(Width(a), Width(b)), 24));
    // A starts level with Recent at 48, so B follows one row lower at 72.
    EXPECT_EQ(b.geometry(), QRect(recent.width(), 72, a.width(), 24));
    EXPECT_EQ(designer.CaptionEdit->text(), "a.mod");

    // Another selection closes the branch of the one before.
    designer.SelectItem(&help);
    // Open and A lie on the path that was open before, so both are hidden; File stays because
    // top-level items are not part of a branch that closes.
    EXPECT_FALSE(a.isVisibleTo(&designer));
    EXPECT_FALSE(open.isVisibleTo(&designer));
    EXPECT_TRUE(file.isVisibleTo(&designer));
}

TEST_F(QtMenuDesignerTest, APopupMenuIsAColumnWithCascades) {
    Load(true);
    TMenuDesignerItem &file = Item("File"), &edit = Item("Edit"), &help = Item("Help");
    EXPECT_EQ(file.pos(), QPoint(0, 0));
    EXPECT_EQ(edit.pos(), QPoint(0, 24));
    EXPECT_EQ(help.pos(), QPoint(0, 48));
    EXPECT_EQ(file.width(), edit.width()); // a column shares the widest caption's width
    // Selecting B opens File's and Recent's sub-items. In a column the first cascade starts at
    // File's own top, so Open is at 0, Recent at 24, A at 24 beside it and B at 48.
    designer.SelectItem(&Item("B"));
    EXPECT_EQ(Item("Open").pos(), QPoint(file.width(), 0));
    EXPECT_EQ(Item("Recent").pos(), QPoint(file.width(), 24));
    EXPECT_EQ(Item("B").pos(), QPoint(file.width() + Item("Recent").width(), 48));
}

// Entries 7 and 8 name the direction the item moves: left and right in the bar.
TEST_F(QtMenuDesignerTest, TheItemsMenuNamesAndEnablesItsEntries) {
    // The two numbers are language texts for the captions of the move entries; the flags say which
    // entries must be usable.
    struct Case {
        bool popup;
        const char* item;
        int up, down;
        bool upEnabled, downEnabled, addSubEnabled;
    };
    // File is first in the bar and has sub-items, so it can neither move back nor get a first
    // sub-item. Recent belongs to a bar menu but sits in a column, so it uses the column's
    // captions. Edit, in the middle of a popup menu and without sub-items, can do all three.
    for (const Case& c : {Case{false, "File", 9731, 9733, false, true, false},
                          Case{false, "Help", 9731, 9733, true, false, true},
                          Case{false, "Recent", 9727, 9729, true, false, false},
                          Case{false, "A", 9727, 9729, false, true, true},
                          Case{true, "Edit", 9727, 9729, true, true, true}}) {
        SCOPED_TRACE(c.item);
        Load(c.popup);
        TMenuDesignerItem& item = Item(c.item);
        EXPECT_EQ(item.Entry(TMenuDesignerItem::kUp)->text(), LangText(c.up));
        EXPECT_EQ(item.Entry(TMenuDesignerItem::kDown)->text(), LangText(c.down));
        EXPECT_EQ(item.Entry(TMenuDesignerItem::kUp)->isEnabled(), c.upEnabled);
        EXPECT_EQ(item.Entry(TMenuDesignerItem::kDown)->isEnabled(), c.downEnabled);
        EXPECT_EQ(item.Entry(TMenuDesignerItem::kAddSub)->isEnabled(), c.addSubEnabled);
        EXPECT_FALSE(item.Entry(TMenuDesignerItem::kPaste)->isEnabled()); // nothing marked
    }
    const QList<QAction*> entries = Item("Edit").Popup->actions();
    // Nine actions including the two separators, which keep their places in the numbering: the
    // entries are 0 to 2, 4, 5, 7 and 8.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_TRUE(entries[3]->isSeparator());
    EXPECT_TRUE(entries[6]->isSeparator());
    EXPECT_EQ(entries[0]->text(), LangText(9717));
    EXPECT_EQ(entries[0]->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(entries[1]->shortcut(), QKeySequence("Del"));
    EXPECT_EQ(entries[8]->shortcut(), QKeySequence("Ctrl+D"));
    // The shortcuts act while the item has the focus.
    EXPECT_TRUE(Item("Edit").actions().contains(entries[0]));
    EXPECT_EQ(entries[0]->shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(QtMenuDesignerTest, InsertingAddingAndMovingItems) {
    Load(false);
    Run(Item("File"), TMenuDesignerItem::kInsert);
    // The new item goes right after the one whose menu was used. The sample has seven items, so
    // the new one is Item7 and the next one Item8.
    EXPECT_EQ(Names(*designer.Root), (std::vector<std::string>{"File", "Item7", "Edit", "Help"}));
    EXPECT_EQ(designer.SelectedItem, &Item("Item7"));
    EXPECT_EQ(Item("Edit").x(), Item("File").width() + Item("Item7").width()); // the bar makes room

    Run(Item("Help"), TMenuDesignerItem::kAddSub);
    EXPECT_EQ(Names(Item("Help")), (std::vector<std::string>{"Item8"}));
    EXPECT_EQ(designer.SelectedItem, &Item("Item8"));
    EXPECT_FALSE(Item("Help").Entry(TMenuDesignerItem::kAddSub)->isEnabled()); // it has one now

    Run(Item("Help"), TMenuDesignerItem::kUp); // left in the bar
    EXPECT_EQ(Names(*designer.Root), (std::vector<std::string>{"File", "Item7", "Help", "Edit"}));
    Run(Item("Open"), TMenuDesignerItem::kDown);
    EXPECT_EQ(Names(Item("File")), (std::vector<std::string>{"Recent", "Open"}));
    // Moving past the end changes nothing; the item does not wrap round to the front.
    Run(Item("Open"), TMenuDesignerItem::kDown); // already last
    EXPECT_EQ(Names(Item("File")), (std::vector<std::string>{"Recent", "Open"}));
}

TEST_F(QtMenuDesignerTest, TheMarkedItemMovesBeforeAnotherWithItsSubItems) {
    Load(false);
    Run(Item("Recent"), TMenuDesignerItem::kMark);
    EXPECT_EQ(designer.MarkedItem, &Item("Recent"));
    // An item cannot be pasted into its own branch: it would become its own ancestor and be cut
    // off from the root.
    EXPECT_FALSE(Item("A").Entry(TMenuDesignerItem::kPaste)->isEnabled()); // inside the marked item
    EXPECT_FALSE(Item("Recent").Entry(TMenuDesignerItem::kPaste)->isEnabled());
    // These calls go round the disabled entry, so PasteItem has to refuse the marked item and its
    // descendants by itself.
    designer.PasteItem(Item("Recent")); // onto itself: nothing moves
    designer.PasteItem(Item("B"));
    EXPECT_EQ(Names(Item("File")), (std::vector<std::string>{"Open", "Recent"}));

    EXPECT_TRUE(Item("Edit").Entry(TMenuDesignerItem::kPaste)->isEnabled());
    // Recent leaves File and lands directly before Edit, on Edit's level, taking A and B along.
    Run(Item("Edit"), TMenuDesignerItem::kPaste);
    EXPECT_EQ(Names(*designer.Root), (std::vector<std::string>{"File", "Recent", "Edit", "Help"}));
    EXPECT_EQ(Names(Item("Recent")), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(designer.MarkedItem, &Item("Recent")); // the mark stays
    // Parsing the written text again shows that the new nesting is in the text too, and not just
    // in the designer's own items.
    TMenuModel written;
    written.SetItemsText(designer.GetItemsText());
    EXPECT_EQ(written.Find("A")->Parent, written.Find("Recent"));
    EXPECT_EQ(written.Find("Recent")->Parent, nullptr);
}

TEST_F(QtMenuDesignerTest, DeletingAsksAndDropsTheMarkAndTheSelection) {
    Load(false);
    // The runner captures this by reference, so changing it later turns the same runner's reply
    // from No into Yes.
    int answer = QMessageBox::No;
    QString asked;
    SetModalRunner([&](QDialog& dialog) {
        // Casting to a reference throws if some other dialog is shown, which fails the test.
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        asked = box.text();
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        return answer;
    });
    // The mark is on B and the selection on A, both below Recent. Deleting Recent must therefore
    // clear pointers to its descendants, not just to Recent itself.
    Run(Item("B"), TMenuDesignerItem::kMark);
    designer.SelectItem(&Item("A"));
    Run(Item("Recent"), TMenuDesignerItem::kDelete);
    EXPECT_EQ(asked, LangText(9715));
    EXPECT_EQ(Names(Item("File")), (std::vector<std::string>{"Open", "Recent"})); // No keeps it
    answer = QMessageBox::Yes;
    Run(Item("Recent"), TMenuDesignerItem::kDelete);
    EXPECT_EQ(Names(Item("File")), (std::vector<std::string>{"Open"}));
    EXPECT_EQ(designer.MarkedItem, nullptr);
    EXPECT_EQ(designer.SelectedItem, nullptr);
    EXPECT_FALSE(designer.EditorPanel->isEnabled());
    EXPECT_EQ(designer.CaptionEdit->text(), "");
    // Open had been as wide as Recent; once Recent is gone the column is measured again and
    // shrinks to Open's own width.
    EXPECT_EQ(Item("Open").width(), Width(Item("Open"))); // the remaining column's width
}

TEST_F(QtMenuDesignerTest, TheEditorWritesIntoTheSelectedItem) {
    Load(false);
    // Stands in for the code editor and gives the same code whatever it is asked to edit.
    SetScriptCodeEditor(
        [](const std::string&, const std::string&) { return std::optional<std::string>("Beep"); });
    TMenuDesignerItem& open = Item("Open");
    designer.SelectItem(&open);
    EXPECT_EQ(designer.NameEdit->text(), "Open");
    // QLineEdit::setText emits textChanged but not textEdited, so the write into the item must not
    // depend on typing.
    designer.CaptionEdit->setText("Open a model file");
    EXPECT_EQ(open.Caption(), "Open a model file");
    EXPECT_EQ(open.width(), Width(open));
    // Each click flips a flag: Open starts unchecked, enabled and visible, and ends checked,
    // disabled and invisible.
    designer.CheckedBox->click();
    designer.EnabledBox->click();
    designer.VisibleBox->click();
    designer.ShortcutEdit->setText("Ctrl+O");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 5), QPointF(40, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(designer.ScriptEdit, &press); // the script field opens the code editor
    TMenuModel written;
    written.SetItemsText(designer.GetItemsText());
    const TMenuItemData& data = *written.Find("Open");
    EXPECT_EQ(data.Caption, "Open a model file");
    EXPECT_EQ(data.Code, "Beep");
    EXPECT_EQ(data.ShortcutText, "Ctrl+O");
    EXPECT_TRUE(data.Checked);
    EXPECT_FALSE(data.Enabled);
    EXPECT_FALSE(data.Visible);
    // A disabled, invisible item carries neither field.
    EXPECT_NE(designer.GetItemsText().find(Sep("level:0.0|name:Open|caption:Open a model "
                                               "file|code:Beep|shortcut:Ctrl+O|checked:true|objectend")),
              std::string::npos);
    // Filling the editor from another item changes nothing.
    designer.SelectItem(&Item("Edit"));
    EXPECT_EQ(open.Caption(), "Open a model file");
    EXPECT_EQ(Item("Edit").Caption(), "Edit");
}

// The keys of the entries act on the item that has the focus.
TEST_F(QtMenuDesignerTest, AnItemsShortcutsActWhileItHasTheFocus) {
    Load(false);
    // Keyboard focus needs a shown and active window. Some platforms never activate one, so the
    // test is then skipped and not failed.
    designer.show();
    designer.activateWindow();
    QApplication::setActiveWindow(&designer);
    if (!QTest::qWaitForWindowActive(&designer)) GTEST_SKIP() << "no active window on this platform";
    TMenuDesignerItem& edit = Item("Edit");
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(*designer.Root), (std::vector<std::string>{"File", "Edit", "Item7", "Help"}));
    // Ctrl+U has to act on the new item, so the focus is moved to it first; it then goes one place
    // left, before Edit.
    Item("Item7").setFocus();
    QTest::keyClick(&Item("Item7"), Qt::Key_U, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(*designer.Root), (std::vector<std::string>{"File", "Item7", "Edit", "Help"}));
}

TEST_F(QtMenuDesignerTest, PressingSelectsAndCtrlMovingSelects) {
    Load(false);
    TMenuDesignerItem& edit = Item("Edit");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(designer.SelectedItem, &edit);
    // With no button down, Qt passes a move only to widgets that track the mouse, so the Ctrl case
    // below also relies on the items doing so.
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&Item("Help"), &move);
    EXPECT_EQ(designer.SelectedItem, &edit); // without Ctrl nothing
    QMouseEvent ctrlMove(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                         Qt::ControlModifier);
    QApplication::sendEvent(&Item("Help"), &ctrlMove);
    EXPECT_EQ(designer.SelectedItem, &Item("Help"));
}

TEST_F(QtMenuDesignerTest, TheWindowIsReusedAndAlwaysGivesTheEditedText) {
    std::vector<QString> titles;
    std::vector<bool> popups;
    // Runs in place of the modal loop, once per EditMenuItems call, and changes the first item's
    // caption as a user would.
    SetModalRunner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TformMenuDesigner&>(dialog);
        titles.push_back(window.windowTitle());
        popups.push_back(window.Designer->PopupMode);
        TMenuDesigner& shown = *window.Designer;
        shown.SelectItem(shown.Root->Children[0]);
        shown.CaptionEdit->setText("Changed");
        // Although the dialog reports Rejected, the edited text must still come back.
        return static_cast<int>(QDialog::Rejected); // closed: there is no Cancel
    });
    const std::string edited = EditMenuItems(SampleMenu(), false);
    TMenuModel written;
    written.SetItemsText(edited);
    EXPECT_EQ(written.Find("File")->Caption, "Changed");
    EXPECT_EQ(written.Find("B")->Parent, written.Find("Recent"));
    // The empty text first becomes Item0 inside the window; the runner then changes its caption,
    // while its name stays Item0.
    const std::string fresh = EditMenuItems("", true);
    EXPECT_EQ(fresh,
              Sep("|objectstart|level:0|name:Item0|caption:Changed|enabled:true|visible:true|objectend"));
    EXPECT_EQ(titles, (std::vector<QString>{LangText(9829), LangText(9831)}));
    EXPECT_EQ(popups, (std::vector<bool>{false, true}));
}

TEST_F(QtMenuDesignerTest, Screenshot) {
    // Runs only on request: the variable gives the file to write, and without it the test is
    // skipped.
    const char* shot = std::getenv("KQ_MENU_DESIGNER_SCREENSHOT");
    if (shot == nullptr) GTEST_SKIP() << "set KQ_MENU_DESIGNER_SCREENSHOT to a file name";
    TformMenuDesigner window;
    window.resize(760, 300);
    // The text is handed over before FormShow, after which the designer's items can be reached.
    window.Text = SampleMenu();
    window.FormShow();
    TMenuDesigner& shown = *window.Designer;
    // The path is File, Recent, A, so the picture shows both the drop-down and the cascade.
    shown.SelectItem(shown.Root->Children[0]->Children[1]->Children[0]);
    shown.SelectedItem->Checked = true;
    shown.Root->Children[0]->Children[0]->Enabled = false;
    window.show();
    QCoreApplication::processEvents();
    window.grab().save(shot);
    // The menu of a bar item, beside it.
    TMenuDesignerItem& file = *shown.Root->Children[0];
    // Marking Help first gives File's menu something to paste when it is pictured.
    shown.MarkItem(*shown.Root->Children[2]);
    file.Popup->popup(file.mapToGlobal(QPoint(20, 20)));
    QCoreApplication::processEvents();
    // The second picture's name is made from the first: menu.png gives menu-entries.png.
    file.Popup->grab().save(QString(shot).replace(".png", "-entries.png"));
    file.Popup->hide();
}

} // namespace menu_designer_test
} // namespace kq::gui
