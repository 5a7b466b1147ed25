#pragma once
// Operations on the text grid that windows show tables in: row operations scripts call by name,
// clipboard text in and out, and the grid files: the grid's own one-line format and the export
// as semicolon-separated text.

#include <string>

#include "kernel/services/environment_services.h"

namespace kq {

// The separator of the fields of a grid file.
inline constexpr char kGridFieldSeparator = '\x01';

// Sorts the rows by the texts of Column (clamped to the grid), case ignored; rows with equal texts
// keep their order. KeepFixedRows leaves the fixed rows on top. Always 1.
int SortByColumn(TStringGrid& grid, int column, bool ascending, bool keepFixedRows);
// Exchanges two rows: all columns, or from the first non-fixed column on.
void SwapRow(TStringGrid& grid, int row1, int row2, bool keepFixedCols);
// A negative Index does nothing; the row at Index is copied down; past the end adds an empty row.
void InsertRow(TStringGrid& grid, int index);
// A negative Index does nothing; at or past the last row the last row goes.
void DeleteRow(TStringGrid& grid, int index);

// Takes row From out and puts it in again at To; the rows between close up. Rows outside the grid do
// nothing. The column form carries the column's width along.
void MoveRow(TStringGrid& grid, int from, int to);
void MoveColumn(TStringGrid& grid, int from, int to);

// The option sets of the grids: editing with lines, range selection, sizing and thumb tracking (the
// atom editor's table page); the table editor's set adds moving rows and columns.
void SetEditOptions(TStringGrid& grid);
void SetMoveOptions(TStringGrid& grid);

// A cell range, columns Left..Right and rows Top..Bottom.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The cells of Selection: TAB between the cells of a row, CR LF after each row.
std::string SelectionText(TStringGrid& grid, const TGridRect& selection);
// From the top-left cell of Selection: CR LF separated lines into rows, TAB separated parts into
// columns; cells outside the grid are left out.
void PasteLines(TStringGrid& grid, const TGridRect& selection, const std::string& text);
// The table editor's paste: TAB stores and moves right, CR stores and starts the next row at the
// first selected column, LF is skipped; the text's last character also stores.
void PasteCharacters(TStringGrid& grid, const TGridRect& selection, const std::string& text);
void ClearSelection(TStringGrid& grid, const TGridRect& selection);

// Moves the text before the first separator of Line into Field and drops it and the separator;
// without a separator Field is empty and Line stays.
void CutGridField(std::string& line, std::string& field);

// False on any input or output error.
bool SaveGridToFile(TStringGrid& grid, const std::string& fileName);
// The results of LoadGridFromFile.
enum : int { kGridLoaded = 1, kGridFileMissing = 2, kGridFileBad = 3 };
int LoadGridFromFile(TStringGrid& grid, const std::string& fileName);
// Rows FromRow..ToRow (-1: the first or the last row) as quoted cells separated by ";"; 1, or 0
// and no file for an empty range or a negative first row. Raises std::runtime_error when the file
// cannot be written.
int ExportGridToCsvFile(TStringGrid& grid, const std::string& fileName, int fromRow, int toRow);

} // namespace kq
