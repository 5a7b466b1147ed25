#pragma once
// What scripts reach of a table's grid by index: column widths and row heights, whole columns and
// rows as lists of cells, and single cells. Every index is checked before the grid is touched;
// a check that fails changes nothing and answers false or nothing.

#include <optional>
#include <string>
#include <vector>

#include "kernel/services/environment_services.h"

namespace kq::gui {

class TLiveControl;

// The grid's size goes back into the table's properties, and its view shows the cells again.
void GridChanged(TLiveControl& control);

// The string grid of a table; nil for a control of another kind.
TStringGrid* GridOf(TLiveControl& control);

enum class TGridLine { Column, Row };
// Columns and ColWidths work on columns, Rows and RowHeights on rows.
TGridLine GridLineOf(int propertyId);

// ColWidths and RowHeights: the width of a column, the height of a row (0 <= index < their count).
std::optional<int> LineSize(TLiveControl& control, TGridLine line, int index);
bool SetLineSize(TLiveControl& control, TGridLine line, int index, int size);

// Columns and Rows: the cells of one column (row), how many there are, adding N (the cells of the
// first new one when N > 0), moving one (index 0, the fixed one, stays).
std::optional<std::vector<std::string>> GridLineCells(TLiveControl& control, TGridLine line, int index);
int GridLineCount(TLiveControl& control, TGridLine line);
std::optional<std::vector<std::string>> AddGridLines(TLiveControl& control, TGridLine line, int count);
bool MoveGridLine(TLiveControl& control, TGridLine line, int from, int to);
// Writes the cells of one column (row) from Cells, emptying those past its end.
bool SetGridLineCells(TLiveControl& control, TGridLine line, int index, const std::vector<std::string>& cells);

// Cells: a cell inside the grid is read, written or made current.
std::optional<std::string> CellText(TLiveControl& control, int row, int column);
bool SetCellText(TLiveControl& control, int row, int column, const std::string& text);
void ClearCells(TLiveControl& control);
bool SelectCell(TLiveControl& control, int row, int column);

} // namespace kq::gui
