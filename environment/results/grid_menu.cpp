/*
 * Hangs a context menu on a table view by filtering the mouse presses that reach its viewport. A
 * press in row 0 or column 0 stores that cell for the two edit commands, while copy, paste and
 * clear work on the selection. Each command asks Cells_ for the grid as it is at that moment and
 * calls Changed_ once it has altered something. For a table widget, these two calls copy the items
 * into a grid held by the callbacks and write differing cells back.
 */
#include "environment/results/grid_menu.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <memory>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// The table widget's cells into Grid.
void ReadTable(const QTableWidget& table, TStringGrid& grid) {
    // SetSize takes rows first, whereas Cell takes the column first. The grid is sized before the
    // loop so that each widget position has a cell; a position without an item reads as an empty
    // text.
    grid.SetSize(table.rowCount(), table.columnCount());
    grid.ColWidths.assign(static_cast<std::size_t>(table.columnCount()), 0);
    for (int col = 0; col < table.columnCount(); ++col) {
        grid.ColWidths[static_cast<std::size_t>(col)] = table.columnWidth(col);
        for (int row = 0; row < table.rowCount(); ++row) {
            const QTableWidgetItem* item = table.item(row, col);
            grid.Cell(col, row) = item != nullptr ? item->text().toStdString() : std::string();
        }
    }
}

// The cells of Grid that differ from the table widget's into its items.
void WriteTable(TStringGrid& grid, QTableWidget& table) {
    // Both limits are the smaller of the two sizes, as grid and widget may differ in size by the
    // time of writing. A position without an item gets one even for an empty text, and the table
    // then owns it.
    for (int row = 0; row < std::min(grid.RowCount(), table.rowCount()); ++row) {
        for (int col = 0; col < std::min(grid.ColCount(), table.columnCount()); ++col) {
            const QString text = QString::fromStdString(grid.Cell(col, row));
            QTableWidgetItem* item = table.item(row, col);
            if (item == nullptr)
                table.setItem(row, col, new QTableWidgetItem(text));
            else if (item->text() != text)
                item->setText(text);
        }
    }
}

} // namespace

// Both callbacks share one grid through the shared_ptr, which lives as long as they do. The table
// is the parent of the returned menu object and deletes it.
TGridMenu* TGridMenu::OnTableWidget(QTableWidget& table) {
    auto grid = std::make_shared<TStringGrid>();
    return new TGridMenu(
        table,
        [&table, grid]() -> TStringGrid& {
            ReadTable(table, *grid);
            return *grid;
        },
        [&table, grid] { WriteTable(*grid, table); });
}

TGridMenu::TGridMenu(QTableView& view, std::function<TStringGrid&()> cells, std::function<void()> changed)
    : QObject(&view), View_(view), Cells_(std::move(cells)), Changed_(std::move(changed)) {
    // Mouse events of a scroll area go to its viewport, so a filter on the view itself would not
    // see them.
    View_.viewport()->installEventFilter(this);
}

// Any button pressed on a header cell remembers it; the right button opens the menu there.
bool TGridMenu::eventFilter(QObject* watched, QEvent* event) {
    // Presses only: other events reach the viewport while the view is being taken down.
    if (event->type() != QEvent::MouseButtonPress || watched != View_.viewport()) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPoint position = press->position().toPoint();
    RememberHeaderCell(position);
    // Returning false lets the view handle the press as usual. A right press is consumed below, so
    // the view does not change the selection the menu is about to work on.
    if (press->button() != Qt::RightButton) return false;
    QMenu* menu = NewMenu(position);
    // popup returns at once, so the menu has to delete itself; otherwise each one would stay a
    // child of the view until the view goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(View_.viewport()->mapToGlobal(position));
    return true;
}

void TGridMenu::RememberHeaderCell(const QPoint& position) {
    const QModelIndex index = View_.indexAt(position);
    // A press at row 0, column 3 or at row 2, column 0 is stored; one at row 2, column 3 or beside
    // the cells keeps the earlier choice.
    if (!index.isValid() || (index.row() != 0 && index.column() != 0)) return;
    HeaderRow_ = index.row();
    HeaderCol_ = index.column();
}

QMenu* TGridMenu::NewMenu(const QPoint& position) {
    // Needed for a caller that opens the menu itself; after a right press seen by the filter it
    // only stores the same cell again.
    RememberHeaderCell(position);
    auto* menu = new QMenu(&View_);
    menu->addAction(Lang(1730), this, [this] { EditHeaderCell(); });
    menu->addAction(Lang(1732), this, [this] { EditColumnWidth(); });
    menu->addSeparator();
    menu->addAction(Lang(3910), this, [this] { CopySelection(); });
    menu->addAction(Lang(3912), this, [this] { PasteClipboard(); });
    menu->addAction(Lang(3913), this, [this] { ClearSelectedCells(); });
    return menu;
}

// Returns the smallest rectangle around the selected cells, or the current cell when none is
// selected. Without a current cell all four values are -1, which the commands test for.
TGridRect TGridMenu::Selection() const {
    const QModelIndexList selected = View_.selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        const QModelIndex current = View_.currentIndex();
        return {current.column(), current.row(), current.column(), current.row()};
    }
    TGridRect rect{selected[0].column(), selected[0].row(), selected[0].column(), selected[0].row()};
    for (const QModelIndex& index : selected) {
        rect.Left = std::min(rect.Left, index.column());
        rect.Right = std::max(rect.Right, index.column());
        rect.Top = std::min(rect.Top, index.row());
        rect.Bottom = std::max(rect.Bottom, index.row());
    }
    return rect;
}

void TGridMenu::CopySelection() {
    const TGridRect selection = Selection();
    if (selection.Left < 0 || selection.Top < 0) return;
    QApplication::clipboard()->setText(QString::fromStdString(SelectionText(Cells_(), selection)));
}

void TGridMenu::PasteClipboard() {
    const TGridRect selection = Selection();
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard text leaves the cells alone and reports no change.
    if (selection.Left < 0 || selection.Top < 0 || text.isEmpty()) return;
    PasteLines(Cells_(), selection, text.toStdString());
    Changed_();
}

void TGridMenu::ClearSelectedCells() {
    const TGridRect selection = Selection();
    if (selection.Left < 0 || selection.Top < 0) return;
    ClearSelection(Cells_(), selection);
    Changed_();
}

void TGridMenu::EditHeaderCell() {
    TStringGrid& grid = Cells_();
    // Only the upper limits need a test: the stored position starts at 0, 0 and is replaced by
    // valid indexes only.
    if (HeaderCol_ >= grid.ColCount() || HeaderRow_ >= grid.RowCount()) return;
    const std::string prompt = GetLangText(1707) + " " + std::to_string(HeaderCol_) + ", " + GetLangText(1708) +
                               " " + std::to_string(HeaderRow_);
    // The dialog works on a copy, so a cancelled query leaves the cell untouched.
    std::string text = grid.Cell(HeaderCol_, HeaderRow_);
    if (!Environment().InputQuery(GetLangText(1706), prompt, text)) return;
    TStringGrid& now = Cells_(); // the dialog let other code change the grid
    if (HeaderCol_ >= now.ColCount() || HeaderRow_ >= now.RowCount()) return;
    now.Cell(HeaderCol_, HeaderRow_) = text;
    Changed_();
}

void TGridMenu::EditColumnWidth() {
    TStringGrid& grid = Cells_();
    if (HeaderCol_ >= grid.ColCount()) return;
    std::string answer = std::to_string(View_.columnWidth(HeaderCol_));
    if (!Environment().InputQuery(GetLangText(1706), GetLangText(1734) + " " + std::to_string(HeaderCol_), answer))
        return;
    bool ok = false;
    // A text that is not a whole number, such as 12a, ends the command before anything is changed.
    const int width = QString::fromStdString(answer).trimmed().toInt(&ok);
    if (!ok) return;
    // The view comes first: on a table widget the following Cells_ call reads the widths from it
    // again and so finds the new one.
    View_.setColumnWidth(HeaderCol_, width);
    TStringGrid& now = Cells_(); // the dialog let other code change the grid
    // ColWidths can hold fewer entries than there are columns.
    if (HeaderCol_ < static_cast<int>(now.ColWidths.size())) now.ColWidths[static_cast<std::size_t>(HeaderCol_)] = width;
    Changed_();
}

} // namespace kq
