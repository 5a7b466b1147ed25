/*
 * Keeps a text grid's rows and columns in order, moves selections to and from clipboard text, and
 * writes and reads the grid's own file format. The row operations work on whole rows through Cell
 * and SetSize, with MoveRow built from neighbouring SwapRow calls. The paste and clear functions
 * write through Store, so a range may reach over the grid's edge. SaveGridToFile and
 * LoadGridFromFile are a pair: the escape mark, the two counts and the separator after each cell
 * must change together in both. The CSV export goes one way only.
 */
#include "kernel/documents/string_grid.h"

#include "kernel/files/binary_filer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kq {

namespace {

// A grid file whose cells hold separators or line breaks marks its row count with this prefix
// and writes those bytes (and backslashes) escaped; any other grid is written in the plain format,
// backslashes included, and files without the mark read as they always did.
constexpr char kEscapeMark = '\\';
// Cells that the file's line need not hold (rows without columns, columns without rows, the cells
// after a line that runs out) are believed up to a grid of this many rows, columns or cells.
constexpr long long kMostCellFreeCount = 65536;

// Compares byte by byte after upper-casing, so numbers sort as text: "10" comes before "9". The
// casts are needed because std::toupper is undefined for negative char values.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

// A backslash alone does not ask for escaping, which keeps such grids in the plain format. The
// length 3 covers the separator, CR and LF.
bool NeedsEscape(const std::string& cell) {
    return cell.find_first_of(std::string("\x01\r\n", 3)) != std::string::npos;
}

// The result holds no separator, CR or LF, so the loader can split the line at separators first
// and unescape each field afterwards. The backslash itself must be doubled, or a cell with the two
// characters \1 would come back as a separator.
std::string Escaped(const std::string& cell) {
    std::string out;
    for (char c : cell) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\x01': out += "\\1"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escaped in one pass: x\1 gives x and the separator byte. An unknown character after a
// backslash stands for itself, which is also how a doubled backslash becomes one. A lone backslash
// at the end is kept.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == '1' ? '\x01' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

// The whole field must be one number: "12x" fails because parsing stops before its end, and an
// empty or overflowing field fails too. A minus sign is accepted, so the caller has to test the
// range.
bool ParseCount(const std::string& field, long long& value) {
    const char* end = field.data() + field.size();
    const auto [ptr, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && ptr == end && !field.empty();
}

// Also serves as a row test with column 0, which makes a grid without columns fail it for every
// row.
bool InGrid(const TStringGrid& grid, int col, int row) {
    return col >= 0 && row >= 0 && col < grid.ColCount() && row < grid.RowCount();
}

// Drops text aimed outside the grid, so the callers can step past the last row or column without
// testing.
void Store(TStringGrid& grid, int col, int row, const std::string& text) {
    if (InGrid(grid, col, row)) grid.Cell(col, row) = text;
}

// Every cell in double quotes; quotes inside a cell stay single, as readers of these files expect.
std::string CsvCell(const std::string& cell) {
    return "\"" + cell + "\"";
}

} // namespace

// Sorting rows stably by their key gives what exchanging neighbours out of order gives.
int SortByColumn(TStringGrid& grid, int column, bool ascending, bool keepFixedRows) {
    // A single row below the fixed ones has nothing to be exchanged with.
    if (keepFixedRows && grid.RowCount() - grid.FixedRows == 1) return 1;
    // Must come before the clamp, whose upper bound would be -1 without columns.
    if (grid.ColCount() == 0) return 1;
    column = std::clamp(column, 0, grid.ColCount() - 1);
    const int first = keepFixedRows ? grid.FixedRows : 0;
    if (first >= grid.RowCount()) return 1;
    // Sorts row numbers rather than rows; the grid stays unchanged while the comparison reads it.
    // With one fixed row and texts c, a, b in rows 1 to 3, the order becomes 2, 3, 1.
    std::vector<int> order(static_cast<std::size_t>(grid.RowCount() - first));
    std::iota(order.begin(), order.end(), first);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::string& x = grid.Cell(column, a);
        const std::string& y = grid.Cell(column, b);
        // Descending order swaps the operands instead of negating the result: a negated test would
        // call equal texts "less" and break the strict ordering that stable_sort requires.
        return ascending ? LessIgnoringCase(x, y) : LessIgnoringCase(y, x);
    });
    // All cells are copied out before any is written back, since a target row may still be the
    // source of a later one.
    std::vector<std::string> rows;
    for (int row : order)
        for (int col = 0; col < grid.ColCount(); ++col) rows.push_back(grid.Cell(col, row));
    std::size_t next = 0;
    for (int row = first; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) grid.Cell(col, row) = std::move(rows[next++]);
    return 1;
}

// With keepFixedCols the cells left of FixedCols stay in their rows, so row headings do not travel
// with the data.
void SwapRow(TStringGrid& grid, int row1, int row2, bool keepFixedCols) {
    if (!InGrid(grid, 0, row1) || !InGrid(grid, 0, row2)) return;
    for (int col = keepFixedCols ? grid.FixedCols : 0; col < grid.ColCount(); ++col)
        std::swap(grid.Cell(col, row1), grid.Cell(col, row2));
}

// Relies on SetSize keeping the existing cells when the grid grows by one row.
void InsertRow(TStringGrid& grid, int index) {
    if (index < 0) return;
    const int oldRows = grid.RowCount();
    grid.SetSize(oldRows + 1, grid.ColCount());
    if (index >= oldRows) return;
    // Runs from the bottom up so that each row is copied before it is overwritten. With three rows
    // and index 1, row 3 takes row 2, then row 2 takes row 1.
    for (int row = oldRows; row > index; --row)
        for (int col = 0; col < grid.ColCount(); ++col) grid.Cell(col, row) = grid.Cell(col, row - 1);
}

// The rows below move up from the top down, then the last row is cut off. For an index at or past
// the last row the loop does not run and only the cut remains.
void DeleteRow(TStringGrid& grid, int index) {
    if (index < 0 || grid.RowCount() == 0) return;
    for (int row = index; row + 1 < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col) grid.Cell(col, row) = std::move(grid.Cell(col, row + 1));
    grid.SetSize(grid.RowCount() - 1, grid.ColCount());
}

// Carries the row along by exchanging neighbours: moving row 1 to 3 in A B C D swaps 1 with 2 and
// 2 with 3, giving A C D B. Fixed columns move too, and equal positions change nothing.
void MoveRow(TStringGrid& grid, int from, int to) {
    if (!InGrid(grid, 0, from) || !InGrid(grid, 0, to)) return;
    const int step = from < to ? 1 : -1;
    for (int row = from; row != to; row += step) SwapRow(grid, row, row + step, false);
}

void MoveColumn(TStringGrid& grid, int from, int to) {
    if (!InGrid(grid, from, 0) || !InGrid(grid, to, 0)) return;
    const int step = from < to ? 1 : -1;
    for (int col = from; col != to; col += step) {
        for (int row = 0; row < grid.RowCount(); ++row) std::swap(grid.Cell(col, row), grid.Cell(col + step, row));
        const auto a = static_cast<std::size_t>(col), b = static_cast<std::size_t>(col + step);
        if (b < grid.ColWidths.size()) std::swap(grid.ColWidths[a], grid.ColWidths[b]);
    }
}

// Switches row and column moving off explicitly, so a grid that had the move options loses them
// here.
void SetEditOptions(TStringGrid& grid) {
    grid.RangeSelect = grid.CanSizeRows = grid.CanSizeColumns = grid.CanEdit = grid.ThumbTracking = true;
    grid.CanMoveRows = grid.CanMoveColumns = false;
}

void SetMoveOptions(TStringGrid& grid) {
    // Has to run first, because it clears the two flags set next.
    SetEditOptions(grid);
    grid.CanMoveRows = grid.CanMoveColumns = true;
}

std::string SelectionText(TStringGrid& grid, const TGridRect& selection) {
    std::string text;
    for (int row = selection.Top; row <= selection.Bottom; ++row) {
        for (int col = selection.Left; col <= selection.Right; ++col) {
            // The TAB is written even for a cell outside the grid, so the cells after it keep
            // their column when the text is pasted.
            if (col > selection.Left) text += '\t';
            if (InGrid(grid, col, row)) text += grid.Cell(col, row);
        }
        text += "\r\n";
    }
    return text;
}

// Only the top-left corner of the selection counts; the text decides how far the paste reaches.
// "a\tb\r\nc" fills two cells of the first row and one of the next.
void PasteLines(TStringGrid& grid, const TGridRect& selection, const std::string& text) {
    int row = selection.Top;
    std::size_t start = 0;
    // Text that ends in CR LF stops here, so the final line end does not blank a cell in one more
    // row.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int col = selection.Left;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            Store(grid, col++, row, line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            // The part after the last TAB is stored before leaving, so an empty line still clears
            // the first selected column of its row.
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        ++row;
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

void PasteCharacters(TStringGrid& grid, const TGridRect& selection, const std::string& text) {
    int col = selection.Left;
    int row = selection.Top;
    std::string collected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            // std::exchange hands over the collected text and empties it for the next cell.
            Store(grid, col++, row, std::exchange(collected, {}));
        } else if (c == '\r') {
            Store(grid, col, row++, std::exchange(collected, {}));
            col = selection.Left;
        } else if (c != '\n') {
            collected += c;
            // Text that ends in an ordinary character has no TAB or CR after it to store its last
            // cell.
            if (i + 1 == text.size()) Store(grid, col, row, collected);
        }
    }
}

void ClearSelection(TStringGrid& grid, const TGridRect& selection) {
    for (int row = selection.Top; row <= selection.Bottom; ++row)
        for (int col = selection.Left; col <= selection.Right; ++col) Store(grid, col, row, "");
}

// Eats the line from the front, so repeated calls yield the fields in order. Field and line must
// be different strings.
void CutGridField(std::string& line, std::string& field) {
    const std::size_t separator = line.find(kGridFieldSeparator);
    if (separator == std::string::npos) {
        field.clear();
        return;
    }
    field = line.substr(0, separator);
    line.erase(0, separator + 1);
}

bool SaveGridToFile(TStringGrid& grid, const std::string& fileName) {
    bool escape = false;
    // One cell that needs escaping switches the whole file to the escaped form, because the mark
    // at its start applies to all cells.
    for (int row = 0; row < grid.RowCount() && !escape; ++row)
        for (int col = 0; col < grid.ColCount() && !escape; ++col) escape = NeedsEscape(grid.Cell(col, row));
    std::ostringstream out;
    out << (escape ? std::string(1, kEscapeMark) : std::string()) << grid.RowCount() << kGridFieldSeparator
        << grid.ColCount() << kGridFieldSeparator;
    // Cells go row by row, each followed by a separator, the last one included; CutGridField finds
    // no field without it. A row with a and b is written as 1, 2, a, b, each with its separator.
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            out << (escape ? Escaped(grid.Cell(col, row)) : grid.Cell(col, row)) << kGridFieldSeparator;
    out << "\r\n";
    return ReplaceFileWith(fileName, out.str());
}

int LoadGridFromFile(TStringGrid& grid, const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) return kGridFileMissing;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + fileName);
    std::string line;
    std::getline(in, line);
    // The file is read in binary mode, so the CR of the line end is still there. Saved cells hold
    // no raw CR in either format.
    if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
    std::string field;
    CutGridField(line, field);
    // A plain file starts with a digit of the row count, so a leading backslash cannot be
    // mistaken.
    const bool escaped = !field.empty() && field[0] == kEscapeMark;
    if (escaped) field.erase(0, 1);
    long long rows = 0, cols = 0;
    if (!ParseCount(field, rows)) return kGridFileBad;
    CutGridField(line, field);
    if (!ParseCount(field, cols)) return kGridFileBad;
    // Each cell takes at least its separator: counts beyond what the line holds, and beyond the cap of
    // cells it need not hold, are not believed (they would only allocate).
    const long long room = static_cast<long long>(line.size()) + 1;
    const long long most = std::max(room, kMostCellFreeCount);
    // Dividing avoids an overflowing product: with a limit of 65536 and 300 columns, at most 218
    // rows pass. Files refused up to this point leave the grid untouched.
    if (rows < 0 || cols < 0 || rows > most || cols > most || (cols > 0 && rows > most / cols)) return kGridFileBad;
    grid.SetSize(static_cast<int>(rows), static_cast<int>(cols));
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // Cells are still due but the line is used up. The grid already has its new size and
            // the cells read so far.
            if (line.empty()) return kGridFileBad;
            CutGridField(line, field);
            grid.Cell(col, row) = escaped ? Unescaped(field) : field;
        }
    }
    return kGridLoaded;
}

int ExportGridToCsvFile(TStringGrid& grid, const std::string& fileName, int fromRow, int toRow) {
    if (fromRow == -1) fromRow = 0;
    // In a grid without rows the last row becomes -1, so the range test below finds it empty and
    // no file is written.
    if (toRow == -1 || toRow > grid.RowCount() - 1) toRow = grid.RowCount() - 1;
    if (fromRow < 0 || fromRow > toRow) return 0;
    std::ostringstream out;
    for (int row = fromRow; row <= toRow; ++row) {
        for (int col = 0; col < grid.ColCount(); ++col) out << (col > 0 ? ";" : "") << CsvCell(grid.Cell(col, row));
        out << "\r\n";
    }
    if (!ReplaceFileWith(fileName, out.str())) throw std::runtime_error("Cannot write file " + fileName + ": " + SystemErrorText(errno));
    return 1;
}

} // namespace kq
