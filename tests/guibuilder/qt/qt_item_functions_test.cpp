/*
 * Runs GUI builder script commands against a form shown by Qt and then reads the real widgets, so
 * it checks that changes made to the items by script reach the screen objects. The fixture
 * registers and creates the form; each test shows it first, because the widgets are looked up from
 * the current instance. One test covers menu, status bar, tree and table items, the other the
 * tree's selection.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"

namespace kq::gui {
namespace {

using QtItemFunctionsTest = EveryKindTest<QtGuiTest>;

TEST_F(QtItemFunctionsTest, TheWidgetsFollowItemsChangedByScript) {
    Run("GuiShow");
    QWidget* form = InstanceWidget(*inspector->Current());
    Run("GuiControl([MainMenu1], GuiCreateMenuItem([File], []))");
    Run("GuiControl([MainMenu1], GuiMenuItem([File], [caption], [&File]))");
    Run("GuiControl([StatusBar1], GuiStatusPanelAdd(5))");
    Run("GuiControl([StatusBar1], GuiStatusPanel(1, [text], [Second panel]))");
    Run("GuiControl([TreeView1], GuiCreateTreeNode([Root], [Top node], []))");
    Run("GuiControl([TreeView1], GuiCreateTreeNode([Leaf], [Leaf node], [Root]))");
    Run("GuiControl([TreeView1], GuiTreeNode([Root], [Expanded], 1))");
    Run("GuiControl([Table1], GuiList([Cells], [Select], 1, 1))");
    Run("GuiControl([Table1], GuiSet([Cells], 1, 1, [cell]))");
    Run("GuiControl([Table1], GuiTableInsertRow(1))");
    EXPECT_EQ(Run("GuiError").Number, 0);

    auto* menu = form->findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    // The sizes are asserted before any indexing, so a missing action or node ends the test
    // instead of reading past the list.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "&File");
    bool panelShown = false;
    for (QLabel* label : form->findChildren<QLabel*>())
        panelShown = panelShown || label->text() == "Second panel";
    EXPECT_TRUE(panelShown);
    auto* tree = form->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Top node");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Leaf node");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    auto* table = form->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 6);
    ASSERT_NE(table->item(2, 1), nullptr);
    EXPECT_EQ(table->item(2, 1)->text(), "cell"); // moved down by the inserted row
    // The inserted row may hold no item at all or an item with empty text; both count as an empty
    // cell.
    EXPECT_TRUE(table->item(1, 1) == nullptr || table->item(1, 1)->text().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // labels added to a shown layout show
    if (const char* shot = std::getenv("KQ_GUI_SCREENSHOT")) form->grab().save(shot);

    // The menu and tree pointers from above are read again after the removal, so the widgets must
    // be updated in place and not replaced by new ones.
    Run("GuiControl([MainMenu1], GuiDestroyMenuItem([File]))");
    Run("GuiControl([TreeView1], GuiDeleteTreeNode([Root]))");
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// A node added or changed by script leaves the node the user had selected selected.
TEST_F(QtItemFunctionsTest, TreeNodesAddedByScriptKeepTheSelection) {
    Run("GuiShow");
    auto* tree = InstanceWidget(*inspector->Current())->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    Run("GuiControl([TreeView1], GuiCreateTreeNode([Root], [Top node], []))");
    // The selection is made on the widget itself, as a user would, and not through a script
    // command.
    tree->setCurrentItem(tree->topLevelItem(0));
    // The order matters: the first call creates Leaf under Root, the second changes the text of
    // that same node.
    for (const char* call :
         {"GuiCreateTreeNode([Leaf], [Leaf node], [Root])", "GuiTreeNode([Leaf], [text], [Leaf])"}) {
        Run(std::string("GuiControl([TreeView1], ") + call + ")");
        ASSERT_NE(tree->currentItem(), nullptr) << call;
        EXPECT_EQ(tree->currentItem()->text(0), "Top node") << call;
    }
}

} // namespace
} // namespace kq::gui
