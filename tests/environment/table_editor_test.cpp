/*
 * Drives the table window from both sides and checks that each sees the other's changes. Scripts
 * create an atom, size its table and open the window with EditTable; the tests then change cells
 * through the view's model, the clipboard or the grid. Results are read back with the script
 * function Cell, which reads the atom's table and not the window's grid, so a value found there
 * has really been written back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableView>

#include "kernel/atom.h"
#include "kernel/matrix.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class TableEditorTest : public WindowScriptTest {
protected:
    TformTableEdit& Editor() { return Env().TableEdit(); }
    std::string TableCell(int row, int col) {
        std::string text;
        interpreter.ExecuteCommand("Cell(" + std::to_string(row) + ", " + std::to_string(col) + ", Model)", text);
        return text;
    }
    long double TableNumber(int row, int col) {
        return Run("Cell(" + std::to_string(row) + ", " + std::to_string(col) + ", Model)");
    }
};

TEST_F(TableEditorTest, EditsReachTheAtomsTableAndBack) {
    Run("CreateModel");
    Run("SetTable(2, 2, Model)");
    Run("SetCell(1, 1, 5, Model)");
    EXPECT_EQ(Run("EditTable(Model)"), 1);
    EXPECT_TRUE(Editor().isVisible());
    EXPECT_EQ(Editor().windowTitle(), "Table of Model");
    QAbstractItemModel* model = Editor().View().model();
    ASSERT_EQ(model->rowCount(), Editor().Grid().RowCount());
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "5");
    // Row 0 is fixed, so its cells lack the editable flag, while the cell at (2, 2) below accepts
    // an edit.
    EXPECT_FALSE(model->flags(model->index(0, 1)).testFlag(Qt::ItemIsEditable)); // a fixed row
    EXPECT_EQ(Editor().View().columnWidth(1), Editor().Grid().ColWidths[1]);
    ASSERT_TRUE(model->setData(model->index(2, 2), QStringLiteral("7.5"), Qt::EditRole));
    // 7.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(TableNumber(2, 2), 7.5L);
    Run("SetCell(1, 2, 9, Model)");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "9");
    Run("SetTable(3, 2, Model)");
    EXPECT_EQ(model->rowCount(), Editor().Grid().RowCount());
}

TEST_F(TableEditorTest, PasteAndCutWriteBack) {
    Run("CreateModel");
    Run("SetTable(2, 2, Model)");
    Run("EditTable(Model)");
    QTableView& view = Editor().View();
    view.setCurrentIndex(view.model()->index(1, 1));
    // Tabs part the columns and line breaks the rows: pasted at (1, 1), the text fills (1, 1), (1,
    // 2) and, from its shorter second row, (2, 1).
    QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3"));
    Editor().Paste();
    EXPECT_EQ(TableNumber(1, 1), 1);
    EXPECT_EQ(TableNumber(1, 2), 2);
    EXPECT_EQ(TableNumber(2, 1), 3);
    view.selectionModel()->select(view.model()->index(1, 2), QItemSelectionModel::ClearAndSelect);
    Editor().Cut();
    // Even a single cell is copied with a line end after it.
    EXPECT_EQ(QApplication::clipboard()->text(), "2\r\n");
    EXPECT_EQ(TableNumber(1, 2), 0);
}

TEST_F(TableEditorTest, WritingBackToAGoneAtomDoesNothing) {
    Run("CreateModel");
    Run("SetTable(1, 1, Model)");
    Run("EditTable(Model)");
    Editor().SetAtomNumber(987654);
    Editor().Grid().Cell(1, 1) = "4";
    Editor().WriteBack();
    // The grid held 4, but the window no longer referred to Model, so Model's cell still reads 0.
    EXPECT_EQ(TableNumber(1, 1), 0);
}

} // namespace
} // namespace kq
