#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"
#include "kernel/simulation/simulator.h"
#include "tests/environment/table_window_check.h"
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
    TAtom& ModelAtom() { return *gSimulator->Handler.ModelAtom; }
    // The window loses the activation, as when the modeller clicks another window.
    void Leave() {
        QEvent leave(QEvent::ActivationChange);
        QApplication::sendEvent(&Editor(), &leave);
    }
    // Every cell of the model's table, row by row; the cell Beside names shows as "*".
    std::string TableText(std::pair<int, int> beside = {-1, -1}) {
        std::string text;
        for (int row = 0; row <= Run("nRows(Model)"); ++row) {
            for (int col = 0; col <= Run("nCols(Model)"); ++col)
                text += (std::pair(row, col) == beside ? "*" : TableCell(row, col)) + ",";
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
    EXPECT_EQ(Editor().View().rowHeight(1), 15);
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

// The paste hides and shows the grid; the cell the modeller stood on and the cells selected stay.
TEST_F(TableEditorTest, PasteKeepsTheCurrentCellAndTheSelection) {
    EditNamedTable();
    TStringGridView& view = Editor().View();
    QApplication::processEvents();
    ASSERT_TRUE(view.hasFocus());
    for (const QPoint& from : {QPoint(1, 1), QPoint(3, 2)}) {
        const QModelIndex first = view.model()->index(from.x(), from.y());
        view.setCurrentIndex(first);
        QApplication::clipboard()->setText(QStringLiteral("p"));
        Editor().Paste();
        EXPECT_EQ(view.currentIndex(), first) << from.x() << "," << from.y();
        EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{first});
        EXPECT_EQ(TableCell(from.x(), from.y()), "p");
    }
    const QModelIndex last = view.model()->index(2, 2);
    view.selectionModel()->select(QItemSelection(view.model()->index(1, 1), last),
                                  QItemSelectionModel::ClearAndSelect);
    view.selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    QApplication::clipboard()->setText(QStringLiteral("a\tb\r\nc\td"));
    Editor().Paste();
    EXPECT_EQ(view.currentIndex(), last);
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 4);
    EXPECT_EQ(TableCell(2, 2), "d");
}

// As in any text grid, the current cell and the selected cells lie below the fixed row and right of
// the fixed column: what is typed right after EditTable goes into cell (1, 1), the keys stop at the
// fixed cells, and neither a click on the corner cell nor Select All takes a fixed cell.
TEST_F(TableEditorTest, TheCurrentCellStaysOutOfTheFixedCells) {
    EditNamedTable();
    TStringGridView& view = Editor().View();
    QApplication::processEvents();
    const auto at = [&view](int row, int col) { return view.model()->index(row, col); };
    const auto current = [&view] { return std::pair(view.currentIndex().row(), view.currentIndex().column()); };
    EXPECT_EQ(current(), std::pair(1, 1));
    QTest::keyClicks(&view, QStringLiteral("z"));
    ASSERT_TRUE(Editor().EditingCell());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(TableCell(1, 1), "z");

    const struct {
        int Row, Col;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int ToRow, ToCol;
    } keys[] = {
        {1, 1, Qt::Key_Up, Qt::NoModifier, 1, 1},         {1, 1, Qt::Key_Left, Qt::NoModifier, 1, 1},
        {2, 2, Qt::Key_Home, Qt::NoModifier, 2, 1},       {3, 2, Qt::Key_Home, Qt::ControlModifier, 1, 1},
        {3, 1, Qt::Key_PageUp, Qt::NoModifier, 1, 1},     {2, 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, 2},
    };
    for (const auto& k : keys) {
        view.setCurrentIndex(at(k.Row, k.Col));
        QTest::keyClick(&view, k.Key, k.Modifiers);
        EXPECT_EQ(current(), std::pair(k.ToRow, k.ToCol)) << k.Row << "," << k.Col << " key " << k.Key;
    }
    view.setCurrentIndex(at(2, 2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    EXPECT_EQ(current(), std::pair(2, 2));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 6);
    for (const QModelIndex& index : selected)
        EXPECT_TRUE(index.row() > 0 && index.column() > 0) << index.row() << "," << index.column();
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

// Changes that reach the table shown by other ways than the table built-ins: at the next frame the
// window shows them, with its current cell kept, and leaving or closing the window, before that
// frame or after it, keeps them in the table.
TEST_F(TableEditorTest, EveryChangeOfTheTableShowsAtTheNextFrameAndIsKept) {
    const struct {
        const char* Prepare;
        const char* Change;
    } cases[] = {
        {"SetTable(2, 2, AtomByName([Distances], Model))", "Dijkstra(AtomByName([Distances], Model), Model)"},
        {"ExperimentSetExperimentAtom(Model)", "ExperimentReset"},
        {"ExperimentSetExperimentAtom(Model)", "int032(1, 4, 3)"},
        {"ExperimentSetExperimentAtom(Model)", "int033(1, 2, 1, [stated])"},
        {"ExperimentSetExperimentAtom(Model)", "Do(int034, Int015(1, 90, [h\r\na\r\nb\r\nc]))"},
    };
    EditNamedTable();
    Run("CreateAtom(0, Model, [Distances])");
    TStringGridView& view = Editor().View();
    for (const auto& [prepare, change] : cases)
        for (const bool frame : {true, false}) {
            const std::string name = std::string(change) + (frame ? " with a frame" : " without a frame");
            FillNamedTable();
            Run(prepare);
            Run("EditTable(Model)");
            view.setCurrentIndex(view.model()->index(3, 2));
            QApplication::processEvents();
            const std::string before = AtomTableText(ModelAtom());
            Run(change);
            const std::string made = AtomTableText(ModelAtom());
            ASSERT_NE(made, before) << name;
            if (frame) {
                RunOneFrame();
                EXPECT_EQ(WindowText(Editor()), made) << name;
                if (!made.empty()) {
                    EXPECT_EQ(view.currentIndex(), view.model()->index(3, 2)) << name;
                }
            }
            Leave();
            EXPECT_EQ(AtomTableText(ModelAtom()), made) << name;
            Editor().close();
            EXPECT_EQ(AtomTableText(ModelAtom()), made) << name;
        }
}

// The modeller's edit in a window that has not caught up with the table yet goes into the table
// beside the newer change; the cells the window still showed from before do not.
TEST_F(TableEditorTest, AnEditInAWindowBehindTheTableKeepsTheNewerChange) {
    EditNamedTable();
    Run("ExperimentSetExperimentAtom(Model)");
    Run("int033(1, 1, 1, [stated])");
    QAbstractItemModel& model = *Editor().View().model();
    ASSERT_TRUE(model.setData(model.index(2, 2), QStringLiteral("typed"), Qt::EditRole));
    EXPECT_EQ(TableCell(1, 1), "stated");
    EXPECT_EQ(TableCell(2, 2), "typed");
    EXPECT_EQ(TableCell(3, 1), "r3c1");
    RunOneFrame();
    EXPECT_EQ(WindowText(Editor()), AtomTableText(ModelAtom()));
}

// A frame that comes while the modeller types into a cell leaves the cell's editor open; the text
// typed goes into the table beside the change the window had not shown yet, and the window then
// shows both.
TEST_F(TableEditorTest, TypingInACellOutlastsTheFrames) {
    EditNamedTable();
    Editor().show();
    TStringGridView& view = Editor().View();
    view.setCurrentIndex(view.model()->index(2, 2));
    view.edit(view.currentIndex());
    auto* cellEditor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    Run("ExperimentSetExperimentAtom(Model)");
    Run("int033(1, 1, 1, [stated])");
    RunOneFrame();
    QApplication::processEvents();
    ASSERT_EQ(view.viewport()->findChild<QLineEdit*>(), cellEditor);
    cellEditor->setText(QStringLiteral("typed"));
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits once its key has been handled
    EXPECT_EQ(TableCell(1, 1), "stated");
    EXPECT_EQ(TableCell(2, 2), "typed");
    RunOneFrame();
    EXPECT_EQ(WindowText(Editor()), AtomTableText(ModelAtom()));
}

// A table built-in that changes the table shown while the modeller types in a cell (a model running
// meanwhile) leaves the cell's editor open; what is typed goes into the table beside the change, and
// the next frame shows both.
TEST_F(TableEditorTest, TypingInACellOutlastsTheTableBuiltIns) {
    EditNamedTable();
    Editor().show();
    Run("CreateAtom(0, Model, [Source])");
    Run("SetTable(2, 2, AtomByName([Source], Model))");
    Run("SetCell(1, 1, [copied], AtomByName([Source], Model))");
    TStringGridView& view = Editor().View();
    for (const char* call : {"SetCell(1, 1, [model], Model)", "SetTable(3, 3, Model)",
                             "SortTable(Model, 1, 2)", "CopyTable(AtomByName([Source], Model), Model, 1, 1, 1, 1)"}) {
        FillNamedTable();
        RunOneFrame();
        view.setCurrentIndex(view.model()->index(2, 2));
        view.edit(view.currentIndex());
        auto* cellEditor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(cellEditor, nullptr) << call;
        cellEditor->setText(QStringLiteral("typed"));
        Run(call);
        const std::string made = TableText({2, 2});
        QApplication::processEvents();
        ASSERT_TRUE(Editor().EditingCell()) << call;
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(TableCell(2, 2), "typed") << call;
        EXPECT_EQ(TableText({2, 2}), made) << call;
        RunOneFrame();
        EXPECT_EQ(WindowText(Editor()), AtomTableText(ModelAtom())) << call;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed cell editor
    }
}

// The grid hidden while the atom shown had no table comes back when EditTable shows another table.
TEST_F(TableEditorTest, EditTableShowsTheGridAgain) {
    EditNamedTable();
    Run("SetTable(0, 0, Model)");
    EXPECT_TRUE(Editor().View().isHidden());
    Run("CreateAtom(0, Model, [Other])");
    Run("SetTable(1, 1, AtomByName([Other], Model))");
    Run("SetCell(1, 1, [shown], AtomByName([Other], Model))");
    Run("EditTable(AtomByName([Other], Model))");
    EXPECT_FALSE(Editor().View().isHidden());
    EXPECT_EQ(WindowText(Editor()), AtomTableText(*ModelAtom().LastChild));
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
