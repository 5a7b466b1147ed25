#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "environment/script/edit_code_dialog.h"
#include "guibuilder/core/design/property_editing.h"
#include "guibuilder/core/instances/status_panels.h"
#include "guibuilder/core/instances/tree_model.h"
#include "guibuilder/qt/editors/qt_builder_dialogs.h"
#include "guibuilder/qt/editors/qt_item_editors.h"
#include "guibuilder/qt/editors/qt_shadow_edit.h"
#include "guibuilder/qt/editors/qt_value_editors.h"
#include "tests/guibuilder/record_text.h"
#include "tests/offscreen_application.h"

namespace kq::gui {
namespace {

// The dialogs are driven through their fields and read back without being shown modally.
class QtPropertyEditors : public ::testing::Test {
protected:
    void SetUp() override { OffscreenApplication(); }
    void TearDown() override { SetScriptCodeEditor(nullptr); }
};

TEST_F(QtPropertyEditors, TreeEditorKeepsShapeAndFields) {
    TTreeModel model;
    TTreeNodeData& root = model.Add(nullptr, "", "Root", "", "", "");
    model.Add(&root, "a", "A", "del", "sel", "desel");
    TTreeEditor editor;
    EXPECT_NE(editor.findChild<QSplitter*>(), nullptr) << "the groups share the width through a splitter";
    editor.FormShow(model.NodesText());
    EXPECT_EQ(editor.NodesText(), model.NodesText());
    QTreeWidget& tree = *editor.Tree;
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    EXPECT_EQ(editor.SelectCode->text().toStdString(), "sel");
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

// Enter in the text field adds an empty last sibling and goes on to the next node in tree order.
TEST_F(QtPropertyEditors, EnterInTheTreeEditorsTextFieldAddsASiblingAndGoesOn) {
    TTreeModel model;
    TTreeNodeData& root = model.Add(nullptr, "root", "Root", "", "", "");
    model.Add(&root, "a", "A", "", "", "");
    model.Add(nullptr, "end", "End", "", "", "");
    TTreeEditor editor;
    editor.FormShow(model.NodesText());
    QTreeWidget& tree = *editor.Tree;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor.TextBox, &enter); // nothing selected: nothing happens
    EXPECT_EQ(tree.topLevelItemCount(), 2);

    tree.setCurrentItem(tree.topLevelItem(0)); // Root: its first child follows it
    QApplication::sendEvent(editor.TextBox, &enter);
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(2)->text(0), "");
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0)->child(0));

    QApplication::sendEvent(editor.TextBox, &enter); // A, the last child: the new one follows it
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0)->child(1));
    editor.TextBox->setText("B");
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), "B");
    if (const char* shot = std::getenv("KQ_TREE_EDITOR_SCREENSHOT")) {
        editor.show();
        editor.grab().save(shot);
    }

    // The Delete key in the tree deletes the selected node.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&tree, &del);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 1);
}

// The code fields are script fields: a click opens the script-code editor.
TEST_F(QtPropertyEditors, TheTreeEditorsCodeFieldsOpenTheCodeEditor) {
    SetScriptCodeEditor(
        [](const std::string&, const std::string&) { return std::optional<std::string>("Beep"); });
    TTreeModel model;
    model.Add(nullptr, "n", "N", "", "", "");
    TTreeEditor editor;
    editor.FormShow(model.NodesText());
    editor.Tree->setCurrentItem(editor.Tree->topLevelItem(0));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 5), QPointF(40, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.SelectCode, &press);
    TTreeModel edited;
    edited.SetNodesText(editor.NodesText());
    EXPECT_EQ(edited.TopNodes()[0]->SelectCode, "Beep");
}

// The window is reused; it shows each text anew and gives the edited text even when closed.
TEST_F(QtPropertyEditors, TheTreeEditorWindowIsReusedAndHasNoCancel) {
    TTreeModel first, second;
    first.Add(nullptr, "one", "One", "", "", "");
    second.Add(nullptr, "two", "Two", "", "", "");
    std::vector<TTreeEditor*> shown;
    SetModalRunner([&shown](QDialog& dialog) {
        auto& editor = dynamic_cast<TTreeEditor&>(dialog);
        shown.push_back(&editor);
        editor.Tree->setCurrentItem(editor.Tree->topLevelItem(0));
        editor.NewItem();
        return static_cast<int>(QDialog::Rejected);
    });
    TTreeModel edited;
    edited.SetNodesText(EditTreeviewItems(first.NodesText()));
    EXPECT_EQ(edited.TopNodes().size(), 2u);
    edited.SetNodesText(EditTreeviewItems(second.NodesText()));
    ASSERT_EQ(edited.TopNodes().size(), 2u);
    EXPECT_EQ(edited.TopNodes()[0]->NodeName, "two");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]);
    SetModalRunner({});
}

// The list editor is made once: a later showing keeps the place the user left it in.
TEST_F(QtPropertyEditors, TheListEditorKeepsItsPlace) {
    InstallQtPropertyEditors();
    std::vector<QPoint> shown;
    SetModalRunner([&shown](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        shown.push_back(dialog.pos());
        dialog.move(35, 45); // where the user leaves it
        dialog.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(PropertyEditors().List("a\r\n"), std::nullopt);
    EXPECT_EQ(PropertyEditors().List("b\r\n"), std::nullopt);
    SetModalRunner({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], QPoint(35, 45));
}

TEST_F(QtPropertyEditors, StatusBarEditorAddsDeletesAndChecksWidths) {
    TStatusBarEditor editor;
    editor.FormShow({{"a", 10, 1, 0}, {"b", 20, 1, 0}, {"c", 30, 1, 0}});
    EXPECT_EQ(editor.TextBox->text().toStdString(), "a");
    editor.List->setCurrentRow(1);
    editor.WidthBox->setText("wide");
    emit editor.WidthBox->textEdited("wide");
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
    EXPECT_EQ(editor.List->item(2)->text().toStdString(), "2");
    EXPECT_EQ(editor.List->currentRow(), 2);
    EXPECT_EQ(editor.TextBox->text().toStdString(), "a") << "the fields keep what they showed";
    EXPECT_EQ(editor.WidthBox->text().toStdString(), "10");
    EXPECT_TRUE(editor.TextBox->isEnabled());
}

// The window is reused; OK gives the edited panels, Cancel (or closing it) keeps them as they were.
TEST_F(QtPropertyEditors, TheStatusBarEditorIsReusedAndCancelKeepsThePanels) {
    const std::string two = ExportPanelsToString({{"a", 10, 1, 0}, {"b", 20, 1, 0}});
    std::vector<bool> reused;
    int answer = QDialog::Accepted;
    SetModalRunner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TStatusBarEditor&>(dialog);
        reused.push_back(editor.property("kqShownBefore").toBool());
        editor.setProperty("kqShownBefore", true);
        EXPECT_EQ(editor.List->count(), 2);
        editor.AddPanel();
        return answer;
    });
    EXPECT_EQ(LoadPanelsFromString(EditStatusBarPanels(two).value_or("")).size(), 3u);
    answer = QDialog::Rejected;
    EXPECT_EQ(EditStatusBarPanels(two), std::nullopt);
    EXPECT_EQ(reused, (std::vector<bool>{false, true}));
    SetModalRunner({});
}

// "Vertex 3D" is reused and has no Cancel: closing it gives the edited vertex, checked as it closes
// (a lone "-" on its way to a negative number is "0" only then).
TEST_F(QtPropertyEditors, VertexEditorGivesItsValuesWhenItCloses) {
    std::vector<TVertexEditor*> shown;
    SetModalRunner([&shown](QDialog& dialog) {
        auto& editor = dynamic_cast<TVertexEditor&>(dialog);
        shown.push_back(&editor);
        EXPECT_EQ(editor.property("kqShownBefore").toBool(), shown.size() > 1) << "reused";
        editor.setProperty("kqShownBefore", true);
        editor.XEdit->setText("-");
        EXPECT_EQ(editor.XEdit->text().toStdString(), "-");
        editor.YEdit->setText("-2.5");
        return static_cast<int>(QDialog::Rejected); // closed by its frame
    });
    EXPECT_EQ(EditVertex3D(Sep("1.5|-2|x")), Sep("0|-2.5|0"));
    EXPECT_EQ(EditVertex3D(Sep("1|2")), Sep("0|-2.5|2")) << "no Y text: Y 0, Z the rest";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->findChildren<QPushButton*>().size(), 1) << "Ok alone";
    SetModalRunner({});
}

// Script code is edited in the program's edit-code dialog, titled as its caller asks.
TEST_F(QtPropertyEditors, ScriptCodeOpensTheEditCodeDialog) {
    QString title;
    SetModalRunner([&title](QDialog& dialog) {
        auto& edit = dynamic_cast<TformScriptEditor&>(dialog);
        title = edit.windowTitle();
        edit.Panel().Editor().SetScriptText("b := 2");
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_EQ(EditScriptCode("Edit Q7 Script", "a := 1"), "b := 2");
    EXPECT_EQ(title.toStdString(), "Edit Q7 Script");
    SetModalRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_EQ(EditScriptCode("Edit Q7 Script", "a := 1"), std::nullopt);
    SetModalRunner({});
}

TEST_F(QtPropertyEditors, CodeItemsEditorAddsMovesAndSkipsBlankCode) {
    std::optional<std::string> answer = "b := 2";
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
    editor.EditItem();
    EXPECT_EQ(editor.CodeItemsText(), Sep("|objectstart|code:c|objectend|objectstart|code:a := 1|objectend"));
}

} // namespace
} // namespace kq::gui
