// The syntax window: the trees of the statements of a script, what the window offers, and the Qt
// environment showing it where the headless one can only say it is not there.

#include "environment/script/syntax_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "builtins/script_execution.h"
#include "environment/main/qt_environment_services.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

using SyntaxWindowTest = InterpreterTest;

// Reads back the node kind that the window keeps under Qt::UserRole in column 0, so the tests can
// compare it with the TSyntaxTreeItem constants. An item with no such data gives 0.
int Image(const QTreeWidgetItem& item) {
    return item.data(0, Qt::UserRole).toInt();
}

TEST_F(SyntaxWindowTest, EachStatementIsATreeAndOneThatDoesNotCompileSaysSo) {
    std::string text;
    // The variable is declared before the trees are built, because the test expects the name v to
    // come out as kVariable.
    interpreter.ExecuteCommand("Dim([v], vbValue, 0)", text);
    TformSyntax window;
    window.AddParseTrees(BuildSyntaxTrees(interpreter, "v:=1;If("));
    // The returned messages are dropped: this test judges the broken statement by its tree node,
    // not by what was reported.
    TakeErrors();
    const QTreeWidget& tree = window.Tree();
    // A statement that fails to compile still gets a root, so "v:=1;If(" gives two. This has to be
    // an ASSERT, since the lines below dereference both items.
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    const QTreeWidgetItem& assignment = *tree.topLevelItem(0);
    // An assignment is shown as a call with two parameters, the target first and the value second:
    // v:=1 becomes a root with the children "v" and "1".
    EXPECT_EQ(Image(assignment), TSyntaxTreeItem::kCallWithParams);
    ASSERT_EQ(assignment.childCount(), 2);
    EXPECT_EQ(assignment.child(0)->text(0).toStdString(), "v");
    EXPECT_EQ(Image(*assignment.child(0)), TSyntaxTreeItem::kVariable);
    EXPECT_EQ(assignment.child(1)->text(0).toStdString(), "1");
    EXPECT_EQ(Image(*assignment.child(1)), TSyntaxTreeItem::kNumber);
    EXPECT_EQ(tree.topLevelItem(1)->text(0).toStdString(), GetLangText(5108));
}

TEST_F(SyntaxWindowTest, TextsAndCallsWithoutParametersHaveTheirImages) {
    TformSyntax window;
    // The text constant keeps its brackets in the node, and Time, written without a parameter
    // list, gets kCall instead of kCallWithParams.
    window.AddParseTrees(BuildSyntaxTrees(interpreter, "Concat([x], Time)"));
    const QTreeWidgetItem& call = *window.Tree().topLevelItem(0);
    ASSERT_EQ(call.childCount(), 2);
    EXPECT_EQ(call.child(0)->text(0).toStdString(), "[x]");
    EXPECT_EQ(Image(*call.child(0)), TSyntaxTreeItem::kText);
    EXPECT_EQ(Image(*call.child(1)), TSyntaxTreeItem::kCall);
}

// New trees go under the selected node.
TEST_F(SyntaxWindowTest, TreesAreAddedUnderTheSelectedNode) {
    TformSyntax window;
    window.AddParseTrees(BuildSyntaxTrees(interpreter, "Sqr(2)"));
    // With no current item the trees become roots. Once Sqr(2) is selected, Sqr(3) joins the
    // parameter 2 as its second child and the root count stays at 1.
    window.Tree().setCurrentItem(window.Tree().topLevelItem(0));
    window.AddParseTrees(BuildSyntaxTrees(interpreter, "Sqr(3)"));
    EXPECT_EQ(window.Tree().topLevelItemCount(), 1);
    EXPECT_EQ(window.Tree().topLevelItem(0)->childCount(), 2);
}

TEST_F(SyntaxWindowTest, TheWindowIsModalWithItsCaptionButtonAndPopupMenu) {
    TformSyntax window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Q7Script"));
    EXPECT_TRUE(window.isModal());
    EXPECT_EQ(window.Tree().objectName(), QStringLiteral("tvScript"));
    EXPECT_EQ(window.Tree().editTriggers(), QAbstractItemView::NoEditTriggers);
    const auto* ok = window.findChild<QPushButton*>(QStringLiteral("cmdOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(ok->isDefault());
    const QList<QAction*> actions = window.PopupMenu().actions();
    // The order matters beyond this test: the expand and collapse test picks the actions by index,
    // 0 for collapse and 1 for expand.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Collapse"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Expand"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_F10));
}

TEST_F(SyntaxWindowTest, ExpandAndCollapseWorkOnTheWholeTreeAndOkClearsIt) {
    TformSyntax window;
    // The nested Sqr gives the first tree a second level with a child of its own, which shows that
    // expanding reaches below the roots.
    window.AddParseTrees(BuildSyntaxTrees(interpreter, "Sqr(Sqr(2)); Sqr(3)"));
    const QList<QAction*> actions = window.PopupMenu().actions();
    actions[1]->trigger();
    EXPECT_TRUE(window.Tree().topLevelItem(0)->isExpanded());
    EXPECT_TRUE(window.Tree().topLevelItem(0)->child(0)->isExpanded());
    EXPECT_TRUE(window.Tree().topLevelItem(1)->isExpanded());
    actions[0]->trigger();
    EXPECT_FALSE(window.Tree().topLevelItem(0)->isExpanded());
    EXPECT_FALSE(window.Tree().topLevelItem(1)->isExpanded());
    window.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    EXPECT_EQ(window.Tree().topLevelItemCount(), 0);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// ShowSyntaxTree with a display opens the window instead of reporting that there is none.
TEST_F(SyntaxWindowTest, TheQtEnvironmentShowsTheWindowModally) {
    // Installing returns the services that were active before. They are held here and put back
    // before the checks, so a failed expectation cannot leave the Qt services installed.
    auto saved = InstallEnvironmentServices(std::make_unique<TQtEnvironmentServices>());
    QString shownTitle;
    // Starts at -1 so that a window that did not open differs from one that opened without trees.
    int shownTrees = -1;
    // Queued before the command runs, because ExecuteCommand blocks while the modal window is
    // open. The timer fires inside the window's event loop, and accept() ends that loop so the
    // command can return.
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<TformSyntax*>(QApplication::activeModalWidget());
        if (window == nullptr) return;
        shownTitle = window->windowTitle();
        shownTrees = window->Tree().topLevelItemCount();
        window->accept();
    });
    std::string text;
    interpreter.ExecuteCommand("ShowSyntaxTree([Sqr(2);Sqr(3)])", text);
    InstallEnvironmentServices(std::move(saved));
    EXPECT_EQ(shownTitle, QStringLiteral("Q7Script"));
    EXPECT_EQ(shownTrees, 2);
    const std::vector<std::string> errors = TakeErrors();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
} // namespace kq
