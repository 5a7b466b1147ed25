#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScreen>
#include <QTableView>

#include <algorithm>
#include <fstream>
#include <string>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"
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
    // A left-button drag on the grid's cells from one point to another.
    void Drag(QPoint from, QPoint to) {
        QWidget* viewport = Editor().View().viewport();
        const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    QPoint CellCentre(int row, int col) { return Editor().View().visualRect(Editor().View().model()->index(row, col)).center(); }
    // A table of three rows and two columns with the texts r1c1, r1c2, ... shown in the editor.
    void EditNamedTable() {
        Run("CreateModel");
        FillNamedTable();
        Run("EditTable(Model)");
        Editor().View().resize(400, 200);
    }
    void FillNamedTable() {
        Run("SetTable(3, 2, Model)");
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 2; ++col)
                Run("SetCell(" + std::to_string(row) + ", " + std::to_string(col) + ", [r" + std::to_string(row) +
                    "c" + std::to_string(col) + "], Model)");
    }
    // Every cell of the model's table, row by row.
    std::string TableText() {
        std::string text;
        for (int row = 0; row <= Run("nRows(Model)"); ++row) {
            for (int col = 0; col <= Run("nCols(Model)"); ++col)
                text += TableCell(row, col) + ",";
            text += "|";
        }
        return text;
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
    EXPECT_FALSE(model->flags(model->index(0, 1)).testFlag(Qt::ItemIsEditable)); // a fixed row
    EXPECT_EQ(Editor().View().columnWidth(1), Editor().Grid().ColWidths[1]);
    ASSERT_TRUE(model->setData(model->index(2, 2), QStringLiteral("7.5"), Qt::EditRole));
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
    QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3"));
    Editor().Paste();
    EXPECT_EQ(TableNumber(1, 1), 1);
    EXPECT_EQ(TableNumber(1, 2), 2);
    EXPECT_EQ(TableNumber(2, 1), 3);
    view.selectionModel()->select(view.model()->index(1, 2), QItemSelectionModel::ClearAndSelect);
    Editor().Cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "2\r\n");
    EXPECT_EQ(TableNumber(1, 2), 0);
}

TEST_F(TableEditorTest, DraggingAFixedCellMovesItsRowIntoTheTable) {
    EditNamedTable();
    Drag(CellCentre(1, 0), CellCentre(3, 0));
    EXPECT_EQ(TableCell(1, 1), "r2c1");
    EXPECT_EQ(TableCell(2, 1), "r3c1");
    EXPECT_EQ(TableCell(3, 1), "r1c1");
    EXPECT_EQ(TableCell(3, 2), "r1c2");
    Drag(CellCentre(0, 2), CellCentre(0, 1)); // a column moves in the grid; the table follows on leaving
    EXPECT_EQ(Editor().Grid().Cell(1, 1), "r2c2");
    Editor().WriteBack();
    EXPECT_EQ(TableCell(1, 1), "r2c2");
    Drag(CellCentre(2, 1), CellCentre(1, 1)); // a scrolling cell only selects
    EXPECT_EQ(TableCell(2, 1), "r3c2");
}

TEST_F(TableEditorTest, DraggingTheBorderOfAFixedCellSizesTheColumn) {
    EditNamedTable();
    TStringGridView& view = Editor().View();
    const int width = view.columnWidth(1);
    const QPoint border(view.columnViewportPosition(1) + width - 1, CellCentre(0, 1).y());
    Drag(border, border + QPoint(30, 0));
    EXPECT_EQ(view.columnWidth(1), width + 30);
    EXPECT_EQ(Editor().Grid().ColWidths[1], width + 30);
}

TEST_F(TableEditorTest, EditOptionsDoNotMoveRows) {
    EditNamedTable();
    SetEditOptions(Editor().Grid());
    Editor().View().ApplyOptions();
    Drag(CellCentre(1, 0), CellCentre(3, 0));
    EXPECT_EQ(TableCell(1, 1), "r1c1");
}

TEST_F(TableEditorTest, WritingBackToAGoneAtomDoesNothing) {
    Run("CreateModel");
    Run("SetTable(1, 1, Model)");
    Run("EditTable(Model)");
    Editor().SetAtomNumber(987654);
    Editor().Grid().Cell(1, 1) = "4";
    Editor().WriteBack();
    EXPECT_EQ(TableNumber(1, 1), 0);
}

// Each table built-in that changes the table shown refreshes the window at once: the screen shows
// the table's cells, the current cell stays (inside the table), and closing the window leaves the
// table as the built-in made it.
TEST_F(TableEditorTest, TableBuiltInsShowTheirChangesInTheWindow) {
    const std::string file = (Folder / "read.csv").string();
    std::ofstream(file) << "a;b;c\r\nd;e;f\r\n";
    EditNamedTable();
    Run("CreateAtom(0, Model, [Source])");
    Run("SetTable(2, 2, AtomByName([Source], Model))");
    Run("SetCell(1, 1, [copied], AtomByName([Source], Model))");
    const std::string calls[] = {"SetCell(2, 1, [new], Model)",
                                 "InsertRow(2, Model)",
                                 "DeleteRow(3, Model)",
                                 "InsertColumn(1, Model)",
                                 "DeleteColumn(2, Model)",
                                 "SortTable(Model, 1, 2)",
                                 "CopyTable(AtomByName([Source], Model), Model)",
                                 "ReadTableFromFile(Model, [" + file + "], [;], [], 1)",
                                 "SetTable(2, 1, Model)"};
    TStringGridView& view = Editor().View();
    for (const std::string& call : calls) {
        FillNamedTable();
        Run("EditTable(Model)");
        view.setCurrentIndex(view.model()->index(3, 2));
        QApplication::processEvents();
        Run(call);
        QApplication::processEvents();
        EXPECT_EQ(view.verticalHeader()->count(), Editor().Grid().RowCount()) << call;
        EXPECT_EQ(view.horizontalHeader()->count(), Editor().Grid().ColCount()) << call;
        const QPoint corner = view.viewport()->mapTo(&Editor(), QPoint(0, 0));
        const QImage onScreen = QGuiApplication::primaryScreen()
                                    ->grabWindow(Editor().winId(), corner.x(), corner.y(), view.viewport()->width(),
                                                 view.viewport()->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(onScreen, view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32)) << call;
        EXPECT_EQ(view.currentIndex(), view.model()->index(std::min(3, Editor().Grid().RowCount() - 1),
                                                          std::min(2, Editor().Grid().ColCount() - 1)))
            << call;
        const std::string made = TableText();
        Editor().close();
        EXPECT_EQ(TableText(), made) << call;
    }
}

// Reset hides the window for its length and shows it again: the window is never unmapped on the way,
// so what WindowVisible reads and what the screen shows agree afterwards, and its grid is refilled.
TEST_F(TableEditorTest, AResetKeepsTheTableWindowOnTheScreen) {
    EditNamedTable();
    struct THideCounter : QObject {
        int Hidden = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) ++Hidden;
            return false;
        }
    } counter;
    Editor().installEventFilter(&counter);
    Run("Reset");
    Editor().removeEventFilter(&counter);
    EXPECT_EQ(counter.Hidden, 0);
    EXPECT_TRUE(Editor().isVisible());
    EXPECT_EQ(Run("WindowVisible(TableWindow)"), 1);
    EXPECT_EQ(Editor().View().model()->data(Editor().View().model()->index(1, 1)).toString(), "r1c1");
}

} // namespace
} // namespace kq
