#pragma once
// The table an atom may carry: a rectangle of cells, each empty, a number or a text, with a display
// width per column. Rows and columns count from 0; every operation takes the column before the row.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kq {

class TStringGrid;

// A table file could not be read or written; the message names the file and the reason.
class EMatrixFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits of a table read from a file, its size in bytes and its number of cells, so that a wrong or
// damaged file cannot make the program allocate without bound.
inline constexpr std::uintmax_t kMaxTableFileBytes = 32u << 20;
inline constexpr std::int64_t kMaxTableFileCells = 1 << 22;

class TMatrix {
public:
    TMatrix();
    // A table that goes counts as a change of tables (see LastVersion).
    ~TMatrix();
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;

    // A number that every change of the table renews, drawn from one count for all tables, so that
    // no two states of any tables of a run share it: a copy taken of the table (the table window's
    // grid) is up to date while the table's number is still the one it was taken at.
    std::uint64_t Version() const { return Version_; }
    // The number of the last change of any table (made, changed or freed); while it stays the same,
    // no table changed.
    static std::uint64_t LastVersion();

    int RowCount() const { return static_cast<int>(Cells.size()); }
    int ColCount() const { return static_cast<int>(ColWidths.size()); }

    bool InRange(int col, int row) const;

    // Empty a cell, a row or a column; indices out of range are ignored.
    void ClearCell(int col, int row);
    void ClearRow(int row);
    void ClearColumn(int col);

    // The cell as text: empty, the shortest number form, or the text. Out of range: a message on
    // the message tracer and the empty text.
    std::string GetCell(int col, int row) const;
    // Stores Text as a number when it converts completely (leading blanks allowed), as nothing when
    // empty, else as text. Out of range: a message on the message tracer and no change.
    void SetCell(int col, int row, std::string_view text);

    // Display width of a column; 0 means the grid's default, and is the answer out of range.
    int GetColWidth(int col) const;
    void SetColWidth(int col, int width);

    // Resize; surviving cells keep their contents, new rows and columns are empty.
    void SetRowCount(int count);
    void SetColCount(int count);

    // False, with nothing changed, when the index is not that of an existing row or column.
    bool DeleteRow(int row);
    bool InsertRow(int row);
    bool DeleteColumn(int col);
    bool InsertColumn(int col);

    // Exchanges two rows, from column 1 on when KeepFirstColumn.
    void SwapRows(int rowA, int rowB, bool keepFirstColumn);

    // Orders rows 1 .. RowCount - 1 by column Col (clamped to the table); row 0 stays. Adjacent rows
    // are exchanged while out of order, which keeps equal keys in their order and gives a definite
    // result also where the mixed number and text comparison is not transitive. Always true.
    bool Sort(int col, bool ascending, bool numeric, bool keepFirstColumn);

    // Copies rows FromRow .. ToRow and columns FromCol .. ToCol through their texts into Dest,
    // limited to the last row and column of both tables. False when that range is empty.
    // Copies the table into Grid for the table window: counts, cell texts, column widths (the grid's
    // default for a width of 0), one fixed row and column, row height 15, sizing and editing on.
    // False when the grid refuses its fixed row or column (a table of a single row or column); the
    // grid is then left as far as the copy got.
    bool ToGrid(TStringGrid& grid) const;
    // Takes counts, cell texts (numbers parsed again) and column widths back from Grid.
    bool FromGrid(TStringGrid& grid);

    bool CopyRangeTo(TMatrix& dest, int fromRow, int fromCol, int toRow, int toCol) const;

    // Writes one line per row (CR LF), each cell as Quote + text + Quote, joined by Separator ("," when
    // empty), from row and column 1 when SkipHeaders. A Quote inside a quoted text is doubled; without
    // a Quote, a text that holds the separator or a line break, or begins with a double quote, is
    // written in double quotes. Numbers are written in the shortest form that reads back as the same
    // number. What it writes, ReadFromFile reads back whole. Raises EMatrixFile when the file cannot
    // be written.
    void WriteToFile(const std::string& fileName, const std::string& separator, const std::string& quote,
                     bool skipHeaders) const;
    // Replaces the table by the separated text file FileName: one row per line, as many columns as
    // the first line has fields, shifted to row and column 1 when SkipHeaders. A field that begins
    // with the Quote (a double quote when Quote is empty) is quoted: a doubled quote in it is one
    // quote, and separators and line breaks in it belong to the field. With a Quote only quoted text
    // is taken over.
    // Raises EMatrixFile, leaving the table as it was, when the file cannot be read, is not text or
    // exceeds the limits above.
    void ReadFromFile(const std::string& fileName, const std::string& separator, const std::string& quote,
                      bool skipHeaders);

private:
    using TMatrixCell = std::variant<std::monostate, double, std::unique_ptr<std::string>>;

    std::vector<std::vector<TMatrixCell>> Cells; // [row][column]
    std::vector<std::int32_t> ColWidths;         // one per column
    std::uint64_t Version_;

    void Changed();
    void ReportOutOfRange(int textId, int col, int row) const;
};

} // namespace kq
