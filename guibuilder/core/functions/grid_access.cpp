/*
 * Reads and writes the string grid of a table control by index, with one set of functions serving
 * columns and rows alike. The functions fetch the grid through GridOf, which gives null for other
 * kinds of control, and test their indices before they touch it. TGridLine picks the direction,
 * and CountOf, SizesOf and CellAt turn it into the matching count, size list or cell. Functions
 * that change sizes or cells call GridChanged, so that the table's properties and view follow the
 * grid; SelectCell sets two properties instead.
 */
#include "guibuilder/core/functions/grid_access.h"

#include <algorithm>

#include "guibuilder/core/instances/live_control.h"
#include "guibuilder/core/kinds/control_kinds.h"

namespace kq::gui {

namespace {

enum : int { kColCount = 18, kRowCount = 49, kActiveColumn = 113, kActiveRow = 114, kCells = 115 };

bool Inside(const TStringGrid& grid, int row, int column) {
    return row >= 0 && row < grid.RowCount() && column >= 0 && column < grid.ColCount();
}

int CountOf(const TStringGrid& grid, TGridLine line) {
    return line == TGridLine::Column ? grid.ColCount() : grid.RowCount();
}

std::vector<int>& SizesOf(TStringGrid& grid, TGridLine line) {
    return line == TGridLine::Column ? grid.ColWidths : grid.RowHeights;
}

// Cell takes the column first, so a row line swaps the two numbers: position 4 of column 2 is
// Cell(2, 4), position 4 of row 2 is Cell(4, 2). The result is a reference, through which
// MoveGridLine and SetGridLineCells write.
std::string& CellAt(TStringGrid& grid, TGridLine line, int index, int position) {
    return line == TGridLine::Column ? grid.Cell(index, position) : grid.Cell(position, index);
}

} // namespace

// Call this for a table only: it takes the grid straight from Items() without the kind check of
// GridOf.
void GridChanged(TLiveControl& control) {
    const TStringGrid& grid = control.Items().Grid;
    control.StoreFromView(kColCount, TVariant::Of(grid.ColCount()));
    control.StoreFromView(kRowCount, TVariant::Of(grid.RowCount()));
    control.ItemsChanged(kCells);
}

TGridLine GridLineOf(int propertyId) {
    return propertyId == kPropColumns || propertyId == kPropColWidths ? TGridLine::Column : TGridLine::Row;
}

TStringGrid* GridOf(TLiveControl& control) {
    return control.Kind.Kind == kKindTable ? &control.Items().Grid : nullptr;
}

std::optional<int> LineSize(TLiveControl& control, TGridLine line, int index) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || index < 0 || index >= CountOf(*grid, line)) return std::nullopt;
    // The index was tested against the line count, so the size list must hold at least one entry
    // per line.
    return SizesOf(*grid, line)[static_cast<std::size_t>(index)];
}

bool SetLineSize(TLiveControl& control, TGridLine line, int index, int size) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || index < 0 || index >= CountOf(*grid, line)) return false;
    SizesOf(*grid, line)[static_cast<std::size_t>(index)] = size;
    GridChanged(control);
    return true;
}

std::optional<std::vector<std::string>> GridLineCells(TLiveControl& control, TGridLine line, int index) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || index < 0 || index >= CountOf(*grid, line)) return std::nullopt;
    std::vector<std::string> cells;
    // A line is as long as the other direction's count: a column has one cell for each row.
    const int length = CountOf(*grid, line == TGridLine::Column ? TGridLine::Row : TGridLine::Column);
    for (int i = 0; i < length; ++i)
        cells.push_back(CellAt(*grid, line, index, i));
    return cells;
}

int GridLineCount(TLiveControl& control, TGridLine line) {
    TStringGrid* grid = GridOf(control);
    return grid != nullptr ? CountOf(*grid, line) : 0;
}

std::optional<std::vector<std::string>> AddGridLines(TLiveControl& control, TGridLine line, int count) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr) return std::nullopt;
    const int before = CountOf(*grid, line);
    // A negative count shrinks the grid, but one line must remain: with 3 columns, -2 leaves 1 and
    // -3 is refused.
    if (before + count <= 0) return std::nullopt;
    if (line == TGridLine::Column)
        grid->SetSize(grid->RowCount(), before + count);
    else
        grid->SetSize(before + count, grid->ColCount());
    GridChanged(control);
    if (count <= 0) return std::nullopt;
    // The first new line sits at the old count: adding two columns to 5 answers the cells of
    // column 5.
    return GridLineCells(control, line, before);
}

bool MoveGridLine(TLiveControl& control, TGridLine line, int from, int to) {
    TStringGrid* grid = GridOf(control);
    const int count = grid != nullptr ? CountOf(*grid, line) : 0;
    // Without a grid the count is 0, so this test also returns before the grid is used below.
    if (from <= 0 || to <= 0 || from >= count || to >= count) return false;
    const int length = CountOf(*grid, line == TGridLine::Column ? TGridLine::Row : TGridLine::Column);
    for (int i = 0; i < length; ++i) {
        std::vector<std::string> cells;
        for (int j = 0; j < count; ++j)
            cells.push_back(CellAt(*grid, line, j, i));
        // To is the index after the move, as the cell is taken out before it is put back: with a,
        // b, c, d, moving 1 to 3 gives a, c, d, b.
        const std::string moved = cells[static_cast<std::size_t>(from)];
        cells.erase(cells.begin() + from);
        cells.insert(cells.begin() + to, moved);
        for (int j = 0; j < count; ++j)
            CellAt(*grid, line, j, i) = cells[static_cast<std::size_t>(j)];
    }
    GridChanged(control);
    return true;
}

bool SetGridLineCells(TLiveControl& control, TGridLine line, int index, const std::vector<std::string>& cells) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || index < 0 || index >= CountOf(*grid, line)) return false;
    const int length = CountOf(*grid, line == TGridLine::Column ? TGridLine::Row : TGridLine::Column);
    // Surplus texts are ignored. An empty list blanks the whole line, which the Clear option of
    // List relies on.
    for (int i = 0; i < length; ++i)
        CellAt(*grid, line, index, i) = i < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(i)] : "";
    GridChanged(control);
    return true;
}

std::optional<std::string> CellText(TLiveControl& control, int row, int column) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || !Inside(*grid, row, column)) return std::nullopt;
    return grid->Cell(column, row);
}

bool SetCellText(TLiveControl& control, int row, int column, const std::string& text) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || !Inside(*grid, row, column)) return false;
    grid->Cell(column, row) = text;
    GridChanged(control);
    return true;
}

void ClearCells(TLiveControl& control) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr) return;
    for (int row = 0; row < grid->RowCount(); ++row)
        for (int column = 0; column < grid->ColCount(); ++column)
            grid->Cell(column, row).clear();
    GridChanged(control);
}

bool SelectCell(TLiveControl& control, int row, int column) {
    TStringGrid* grid = GridOf(control);
    if (grid == nullptr || !Inside(*grid, row, column)) return false;
    // The current cell is kept in two properties, so row and column are both tested before the
    // first is set.
    control.SetValue(kActiveColumn, TVariant::Of(column));
    control.SetValue(kActiveRow, TVariant::Of(row));
    return true;
}

} // namespace kq::gui
