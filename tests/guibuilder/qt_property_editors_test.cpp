/*
 * Five editor dialogs are fed text or records, changed through their widgets and methods, and
 * compared with what they hand back. Qt emits textEdited and activated for a user's action, not
 * for setText or setCurrentIndex, so the menu, tree and status bar tests emit these signals by
 * hand after such a change. Menu and tree results are parsed back through their models, so that
 * the checks see parents and children instead of raw record text. Most editor methods work on the
 * current item, which makes the order of selecting and calling part of each test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "guibuilder/core/menu_model.h"
#include "guibuilder/core/tree_model.h"
#include "guibuilder/qt/qt_item_editors.h"
#include "guibuilder/qt/qt_value_editors.h"
#include "tests/guibuilder/offscreen_application.h"
#include "tests/guibuilder/record_text.h"

namespace kq::gui {
namespace {

// The dialogs are driven through their fields and read back without being shown modally.
class QtPropertyEditors : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is constructed.
    void SetUp() override { OffscreenApplication(); }
    // The code items test installs a callback that refers to a local variable, so it must not
    // outlive the test.
    void TearDown() override { SetScriptCodeEditor(nullptr); }
};

TEST_F(QtPropertyEditors, MenuDesignerEditsItems) {
    TMenuDesigner empty("", false);
    // Empty text gives one default item, not an empty tree.
    EXPECT_EQ(empty.ItemsText(),
              Sep("|objectstart|level:0|name:Item0|caption:Item0|enabled:true|visible:true|objectend"));

    TMenuModel menu;
    menu.Add("File", "");
    menu.Add("Open", "File");
    menu.Add("Help", "");
    TMenuDesigner designer(menu.ItemsText(), false);
    QTreeWidget& tree = *designer.Tree;
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    designer.Caption->setText("&Open");
    emit designer.Caption->textEdited("&Open");
    // click() toggles the box and emits its signals, so no separate emit is needed.
    designer.Checked->click();
    designer.Enabled->click(); // off
    designer.AddSubItem();     // a first sub-item of Open
    tree.setCurrentItem(tree.topLevelItem(1));
    designer.MoveUp(); // Help before File
    designer.MoveUp(); // nothing: it is first
    TMenuModel edited;
    edited.SetItemsText(designer.ItemsText());
    ASSERT_EQ(edited.TopItems().size(), 2u);
    EXPECT_EQ(edited.TopItems()[0]->ItemName, "Help");
    const TMenuItemData* open = edited.Find("Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Caption, "&Open");
    EXPECT_TRUE(open->Checked);
    EXPECT_FALSE(open->Enabled);
    ASSERT_EQ(open->Children.size(), 1u);
    // File has moved from the first place to the second by now, and Open must have moved with it.
    EXPECT_EQ(open->Parent, edited.Find("File"));

    // The marked item moves before the selected one; never into itself.
    tree.setCurrentItem(tree.topLevelItem(1)); // File
    designer.MarkItem();
    tree.setCurrentItem(tree.topLevelItem(1)->child(0)); // Open, inside File
    // Open lies inside the marked File, so nothing moves, but the mark stays for the next attempt.
    designer.MoveMarkedHere();
    EXPECT_EQ(tree.topLevelItem(1)->data(0, Qt::UserRole).toString().toStdString(), "File");
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 1);
    tree.setCurrentItem(tree.topLevelItem(0)); // Help
    designer.MoveMarkedHere();
    if (const char* shot = std::getenv("KQ_GUI_EDITOR_SCREENSHOT")) designer.grab().save(shot);
    EXPECT_EQ(tree.topLevelItem(0)->data(0, Qt::UserRole).toString().toStdString(), "File");
}

TEST_F(QtPropertyEditors, TreeEditorKeepsShapeAndFields) {
    TTreeModel model;
    TTreeNodeData& root = model.Add(nullptr, "", "Root", "", "", "");
    model.Add(&root, "a", "A", "del", "sel", "desel");
    TTreeEditor editor(model.NodesText());
    EXPECT_EQ(editor.NodesText(), model.NodesText());
    QTreeWidget& tree = *editor.Tree;
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    EXPECT_EQ(editor.SelectCode->text().toStdString(), "sel");
    // The new node becomes the current one: the text typed next is its own, and the sub-item goes
    // below it.
    editor.NewItem(); // a sibling of A
    editor.TextBox->setText("B");
    emit editor.TextBox->textEdited("B");
    editor.NewSubItem();
    tree.setCurrentItem(tree.topLevelItem(0));
    editor.NewItem(); // a second top-level node
    TTreeModel edited;
    edited.SetNodesText(editor.NodesText());
    ASSERT_EQ(edited.TopNodes().size(), 2u);
    ASSERT_EQ(edited.TopNodes()[0]->Children.size(), 2u);
    EXPECT_EQ(edited.TopNodes()[0]->Children[1]->NodeText, "B");
    EXPECT_EQ(edited.TopNodes()[0]->Children[1]->Children.size(), 1u);
}

TEST_F(QtPropertyEditors, StatusBarEditorAddsDeletesAndChecksWidths) {
    TStatusBarEditor editor({{"a", 10, 1, 0}, {"b", 20, 1, 0}, {"c", 30, 1, 0}});
    EXPECT_EQ(editor.TextBox->text().toStdString(), "a");
    editor.List->setCurrentRow(1);
    editor.WidthBox->setText("wide");
    emit editor.WidthBox->textEdited("wide");
    // A width that is not a number is refused and the field returns to the panel's 20.
    EXPECT_EQ(editor.WidthBox->text().toStdString(), "20");
    editor.Alignment->setCurrentIndex(2);
    emit editor.Alignment->activated(2);
    EXPECT_EQ(editor.Panels()[1].Alignment, 2);
    editor.DeletePanel(); // b goes; the entries stay 0 and 1; the one before is selected
    ASSERT_EQ(editor.Panels().size(), 2u);
    EXPECT_EQ(editor.Panels()[1].Text, "c");
    EXPECT_EQ(editor.List->count(), 2);
    EXPECT_EQ(editor.List->currentRow(), 0);
    editor.AddPanel();
    EXPECT_EQ(editor.Panels().back().Width, 50);
    // List entries are labelled with their index from 0, so the third is "2".
    EXPECT_EQ(editor.List->item(2)->text().toStdString(), "2");
}

TEST_F(QtPropertyEditors, VertexEditorChecksOnOk) {
    TVertexEditor editor(Sep("1.5|-2|x"));
    // The unreadable third value was loaded as 0.
    EXPECT_EQ(editor.ZEdit->text().toStdString(), "0");
    editor.XEdit->setText("-"); // on its way to a negative number
    EXPECT_EQ(editor.XEdit->text().toStdString(), "-");
    editor.CheckValues();
    // The lone "-" counts as 0 once checked; the valid -2 is kept.
    EXPECT_EQ(editor.VertexText(), Sep("0|-2|0"));
}

TEST_F(QtPropertyEditors, CodeItemsEditorAddsMovesAndSkipsBlankCode) {
    std::optional<std::string> answer = "b := 2";
    // The answer is captured by reference, so each assignment below decides what the next call
    // returns.
    SetScriptCodeEditor([&answer](const std::string&, const std::string&) { return answer; });
    TformCodeList editor;
    editor.FormShow(Sep("|objectstart|code:a := 1|objectend"));
    editor.AddItem(); // no selection: at the end
    answer = "   ";
    editor.AddItem(); // blank: nothing
    answer = std::nullopt;
    editor.AddItem(); // cancelled: nothing
    ASSERT_EQ(editor.CodeListBox->count(), 2);
    editor.CodeListBox->setCurrentRow(1);
    editor.MoveItem(-1);
    EXPECT_EQ(editor.CodeListBox->item(0)->text().toStdString(), "b := 2");
    answer = "  c  ";
    // The selection followed the moved item, so this edits "b := 2"; the new code is stored
    // without its outer spaces.
    editor.EditItem();
    EXPECT_EQ(editor.CodeItemsText(), Sep("|objectstart|code:c|objectend|objectstart|code:a := 1|objectend"));
}

} // namespace
} // namespace kq::gui
