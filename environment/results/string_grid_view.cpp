/*
 * Shows a string grid in a table view whose fixed rows and columns are ordinary cells, painted
 * like buttons and kept out of the selection. The model holds no copy of the texts but reads and
 * writes the grid directly, so changes made past setData need a Reload to be shown. The view
 * refers to the same grid and adds the mouse work: a press decides between sizing, moving and
 * normal selection, movement resizes, and the release stores a column width or carries out the
 * move.
 */
#include "environment/results/string_grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

#include "kernel/documents/string_grid.h"

namespace kq {

namespace {

// How close to a fixed cell's border the mouse sizes instead of selecting.
constexpr int kBorderGrip = 3;

} // namespace

// --- The model ---

int TStringGridModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children in a table model, so a valid parent has no rows.
    return parent.isValid() ? 0 : Grid_.RowCount();
}

int TStringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Grid_.ColCount();
}

bool TStringGridModel::Fixed(const QModelIndex& index) const {
    return index.row() < Grid_.FixedRows || index.column() < Grid_.FixedCols;
}

// An index may have been made before the grid shrank, so it is checked against the present size
// before Cell is called with it.
bool TStringGridModel::InGrid(const QModelIndex& index) const {
    return index.isValid() && index.row() < Grid_.RowCount() && index.column() < Grid_.ColCount();
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (!InGrid(index)) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(Grid_.Cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && Fixed(index)) return QApplication::palette().color(QPalette::Button);
    return {};
}

bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!InGrid(index) || role != Qt::EditRole || !Grid_.CanEdit) return false;
    Grid_.Cell(index.column(), index.row()) = value.toString().toStdString();
    emit dataChanged(index, index);
    // Called last, when the grid holds the new text and the views have been told.
    if (CellEdited) CellEdited();
    return true;
}

// Fixed cells are never selected; their texts change through the grid menu only.
Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const {
    if (Fixed(index)) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (InGrid(index) && Grid_.CanEdit) flags |= Qt::ItemIsEditable;
    return flags;
}

// A reset makes the attached views read everything again; they lose their selection and current
// cell with it.
void TStringGridModel::Reload() {
    beginResetModel();
    endResetModel();
}

// --- The view ---

TStringGridView::TStringGridView(TStringGrid& grid, TStringGridModel& model, QWidget* parent)
    : QTableView(parent), Grid_(grid) {
    // Has to come before the connection below, because setting the model creates the selection
    // model.
    setModel(&model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(true);
    // Without tracking, moves arrive only while a button is down, and the sizing cursor could not
    // appear beforehand.
    viewport()->setMouseTracking(true);
    ApplyOptions();
    // A selection dragged over the fixed cells would make one of them current.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const QModelIndex scrolling = ScrollingCell(current.row(), current.column());
        // Setting the current cell raises this signal again, but the second time the cell is
        // already a scrolling one, so it ends there. NoUpdate leaves the selection alone.
        if (current.isValid() && scrolling != current)
            selectionModel()->setCurrentIndex(scrolling, QItemSelectionModel::NoUpdate);
    });
}

// Returns the nearest cell outside the fixed ones, or an invalid index for an empty grid. With one
// fixed row and ten rows in all, row 0 becomes 1 and row 12 becomes 9.
QModelIndex TStringGridView::ScrollingCell(int row, int col) const {
    const int rows = Grid_.RowCount(), cols = Grid_.ColCount();
    if (rows == 0 || cols == 0) return {};
    // When fixed cells fill the grid, the lower limits drop to 0; otherwise they would exceed the
    // upper ones, which std::clamp does not allow.
    const bool scrolling = Grid_.FixedRows < rows && Grid_.FixedCols < cols;
    return model()->index(std::clamp(row, scrolling ? Grid_.FixedRows : 0, rows - 1),
                          std::clamp(col, scrolling ? Grid_.FixedCols : 0, cols - 1));
}

// Shift+Tab from the first scrolling column goes on at the end of the row above.
QModelIndex TStringGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid()) return next;
    // With one fixed column, going back from row 3, column 1 leads to column 0 and so on to the
    // last column of row 2. In the first scrolling row the clamping keeps the cursor where it is.
    if (action == MovePrevious && next.column() < Grid_.FixedCols && next.row() > Grid_.FixedRows)
        return ScrollingCell(next.row() - 1, Grid_.ColCount() - 1);
    return ScrollingCell(next.row(), next.column());
}

void TStringGridView::ApplyOptions() {
    setSelectionMode(Grid_.RangeSelect ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(Grid_.CanEdit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    // Without tracking, the cells scroll only when the scroll bar's thumb is let go.
    horizontalScrollBar()->setTracking(Grid_.ThumbTracking);
    verticalScrollBar()->setTracking(Grid_.ThumbTracking);
}

void TStringGridView::ApplyColumnWidths() {
    // The list of widths may be shorter or longer than the grid; columns without an entry keep the
    // width they have.
    const int count = std::min(Grid_.ColCount(), static_cast<int>(Grid_.ColWidths.size()));
    for (int col = 0; col < count; ++col) setColumnWidth(col, Grid_.ColWidths[static_cast<std::size_t>(col)]);
}

TStringGridView::TBorder TStringGridView::BorderAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return {};
    const int col = index.column(), row = index.row();
    if (Grid_.CanSizeColumns && row < Grid_.FixedRows) {
        const int left = columnViewportPosition(col);
        // For a column from 100 to 150, x from 147 on sizes this column and x up to 103 the one
        // before it. The right border is tested first, so even a very narrow column can be widened
        // again.
        if (position.x() >= left + columnWidth(col) - kBorderGrip) return {Drag::SizeColumn, col};
        if (col > 0 && position.x() <= left + kBorderGrip) return {Drag::SizeColumn, col - 1};
    }
    if (Grid_.CanSizeRows && col < Grid_.FixedCols) {
        const int top = rowViewportPosition(row);
        if (position.y() >= top + rowHeight(row) - kBorderGrip) return {Drag::SizeRow, row};
        if (row > 0 && position.y() <= top + kBorderGrip) return {Drag::SizeRow, row - 1};
    }
    return {};
}

TStringGridView::Drag TStringGridView::MoveAt(const QModelIndex& index) const {
    if (!index.isValid()) return Drag::None;
    const bool fixedCol = index.column() < Grid_.FixedCols, fixedRow = index.row() < Grid_.FixedRows;
    // A cell that is fixed both ways, in the corner, belongs to no single row or column and starts
    // no move.
    if (Grid_.CanMoveRows && fixedCol && !fixedRow) return Drag::MoveRow;
    if (Grid_.CanMoveColumns && fixedRow && !fixedCol) return Drag::MoveColumn;
    return Drag::None;
}

void TStringGridView::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const TBorder border = BorderAt(position);
        const QModelIndex index = indexAt(position);
        // Sizing wins over moving, so a fixed cell is dragged by its middle and sized at its
        // border.
        Drag_ = border.Kind != Drag::None ? border.Kind : MoveAt(index);
        Index_ = border.Kind != Drag::None ? border.Index : (Drag_ == Drag::MoveRow ? index.row() : index.column());
        Start_ = position;
        if (Drag_ == Drag::SizeColumn) StartSize_ = columnWidth(Index_);
        if (Drag_ == Drag::SizeRow) StartSize_ = rowHeight(Index_);
        // The base class does not see this press, so a drag neither selects nor opens an editor.
        if (Drag_ != Drag::None) {
            event->accept();
            return;
        }
    }
    // A press on a fixed cell that starts no drag leaves the current cell and the selection as they are.
    const QModelIndex index = indexAt(position);
    // ScrollingCell returns a cell unchanged exactly when it is not a fixed one that must be
    // avoided.
    if (index.isValid() && ScrollingCell(index.row(), index.column()) != index) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TStringGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (Drag_ == Drag::SizeColumn) {
        // Computed from the size and position at the press, so repeated moves do not add up
        // errors. From width 80, a move 50 to the left gives 30, and one of 140 stops at 0.
        setColumnWidth(Index_, std::max(0, StartSize_ + position.x() - Start_.x()));
    } else if (Drag_ == Drag::SizeRow) {
        setRowHeight(Index_, std::max(0, StartSize_ + position.y() - Start_.y()));
    } else if (Drag_ == Drag::None) {
        const Drag border = BorderAt(position).Kind;
        viewport()->setCursor(border == Drag::SizeColumn ? Qt::SplitHCursor
                              : border == Drag::SizeRow  ? Qt::SplitVCursor
                                                         : Qt::ArrowCursor);
        QTableView::mouseMoveEvent(event);
    }
}

void TStringGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (Drag_ == Drag::None) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    // The grid receives the width once, at the end of the drag; row heights are kept by the view
    // alone.
    if (Drag_ == Drag::SizeColumn && Index_ < static_cast<int>(Grid_.ColWidths.size()))
        Grid_.ColWidths[static_cast<std::size_t>(Index_)] = columnWidth(Index_);
    if (Drag_ == Drag::MoveRow || Drag_ == Drag::MoveColumn) FinishMove(event->position().toPoint());
    // Reset only after FinishMove, which still reads Drag_ to tell rows from columns.
    Drag_ = Drag::None;
    event->accept();
}

// A fixed cell dropped on another scrolling row or column moves its row or column there.
void TStringGridView::FinishMove(const QPoint& position) {
    const bool rows = Drag_ == Drag::MoveRow;
    const int target = rows ? rowAt(position.y()) : columnAt(position.x());
    // A drop outside the cells gives -1, which is below the fixed count and so is refused like a
    // drop on a fixed cell.
    if (target < (rows ? Grid_.FixedRows : Grid_.FixedCols) || target == Index_) return;
    if (rows)
        MoveRow(Grid_, Index_, target);
    else
        MoveColumn(Grid_, Index_, target);
    static_cast<TStringGridModel*>(model())->Reload();
    // The view keeps its widths by column position, so they are set again from the grid after a
    // move.
    ApplyColumnWidths();
    const std::function<void()>& moved = rows ? RowMoved : ColumnMoved;
    // The callback is optional and comes last, when grid and view agree again.
    if (moved) moved();
}

} // namespace kq
