#pragma once
// The text grid on screen: a table model over a TStringGrid and the view that shows it with the
// grid's options. Fixed rows and columns are cells of the grid itself, so the view's own headers
// stay hidden and the fixed cells take their work: dragging the border of a fixed cell sizes a
// column or row, dragging a fixed cell moves its row or column.

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

#include "kernel/services/environment_services.h"

namespace kq {

// A text grid as a table model: fixed rows and columns are shown but not edited.
class TStringGridModel : public QAbstractTableModel {
public:
    explicit TStringGridModel(TStringGrid& grid) : Grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The grid was changed behind the model's back.
    void Reload();
    // Called after the user edited a cell.
    std::function<void()> CellEdited;

private:
    bool Fixed(const QModelIndex& index) const;
    // The script may have resized the grid before the view was told.
    bool InGrid(const QModelIndex& index) const;
    TStringGrid& Grid_;
};

class TStringGridView : public QTableView {
public:
    TStringGridView(TStringGrid& grid, TStringGridModel& model, QWidget* parent);
    // Takes the grid's options (selection, editing, thumb tracking) into the view.
    void ApplyOptions();
    // The grid's column widths into the view.
    void ApplyColumnWidths();
    // The cell (Row, Col) moved inside the grid and, where the grid has any, among its scrolling cells
    // (below the fixed rows, right of the fixed columns); invalid for a grid without cells.
    QModelIndex ScrollingCell(int row, int col) const;
    // True while a cell's editor is open.
    bool EditingCell() const { return state() == QAbstractItemView::EditingState; }
    // Called after the user moved a row or a column.
    std::function<void()> RowMoved;
    std::function<void()> ColumnMoved;

protected:
    // A text grid's current cell is always a scrolling cell: the keys stop at the fixed cells.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, SizeColumn, SizeRow, MoveRow, MoveColumn };
    struct TBorder {
        Drag Kind = Drag::None;
        int Index = -1;
    };
    // The column or row border of a fixed cell under Position, if any.
    TBorder BorderAt(const QPoint& position) const;
    Drag MoveAt(const QModelIndex& index) const;
    void FinishMove(const QPoint& position);

    TStringGrid& Grid_;
    Drag Drag_ = Drag::None;
    int Index_ = -1;
    int StartSize_ = 0;
    QPoint Start_;
};

} // namespace kq
