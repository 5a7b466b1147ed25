#include "kernel/atoms/matrix.h"

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/binary_filer.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>

namespace kq {

namespace {

// Language texts of the table.
enum : int {
    kTextGetCellOutOfRange = 21480,
    kTextSetCellOutOfRange = 21481,
    kTextCannotOpenFile = 21482,
    kTextCannotReadFile = 21483,
    kTextFileTooLarge = 21484,
    kTextTooManyCells = 21485,
    kTextNotATextFile = 21486,
    kTextCannotWriteFile = 21487,
};

// The number of the last change of any table.
std::uint64_t gLastTableVersion = 0;

// True when Text, after leading blanks, is wholly a number that a double holds.
bool TextToNumber(std::string_view text, long double& value) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    long double parsed = 0;
    if (!ReadNumber(text.substr(start), parsed)) return false;
    if (!(std::fabs(parsed) <= std::numeric_limits<double>::max())) return false;
    value = parsed;
    return true;
}

// Case-insensitive comparison of the ASCII letters, bytes compared unsigned: below 0, 0 or above 0.
int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
    auto upper = [](char ch) {
        unsigned char byte = static_cast<unsigned char>(ch);
        return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
    };
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        int diff = upper(a[i]) - upper(b[i]);
        if (diff != 0) return diff;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct SortKey {
    std::string text;
    bool isNumber = false;
    long double number = 0;
};

// True when the row keyed Current must go before the row keyed Previous just above it.
bool OutOfOrder(const SortKey& previous, const SortKey& current, bool ascending, bool numeric) {
    if (numeric && previous.isNumber && current.isNumber)
        return ascending ? previous.number > current.number : previous.number < current.number;
    int order = CompareTextIgnoringCase(current.text, previous.text);
    return ascending ? order < 0 : order > 0;
}

// The quote of a text written without a Quote of the script's own, as CSV quotes.
constexpr char kCsvQuote = '"';

// The shortest text of Value that reads back as Value: GetCell's 15 digits when they do, else up to
// 17 significant digits.
std::string RoundTripText(double value) {
    std::string text = FormatShortest(value);
    long double back = 0;
    if (TextToNumber(text, back) && static_cast<double>(back) == value) return text;
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::string QuotedField(std::string_view text, char quote) {
    std::string field(1, quote);
    for (char ch : text) {
        if (ch == quote) field += quote;
        field += ch;
    }
    return field += quote;
}

bool NeedsQuotes(std::string_view text, char separator) {
    return text.find_first_of(std::string{separator, '\r', '\n'}) != std::string_view::npos ||
           (!text.empty() && text.front() == kCsvQuote);
}

// One line of a table file split into fields, and the separators it held outside quotes.
struct TTableRecord {
    std::vector<std::string> Fields;
    std::size_t Separators = 0;
};

// The records of a table file. A separator or the end of a line ends a field; an empty line and a
// line that ends in a separator add no field after it. A field that begins with the quote (Quote, or
// a double quote when Quote is empty) is quoted: in quotes a doubled quote stands for one, and
// separators and line breaks are text. With a Quote of one character only quoted text is taken,
// without a Quote every character. A line break is CR LF, LF or CR; one at the very end of the file
// starts no further line.
std::vector<TTableRecord> SplitTableRecords(std::string_view bytes, char separator, const std::string& quote) {
    const char quoteChar = quote.size() == 1 ? quote.front() : kCsvQuote;
    std::vector<TTableRecord> records;
    TTableRecord record;
    std::string field;
    bool inside = false;
    bool pending = false; // characters since the last separator or line break
    const auto endField = [&] {
        record.Fields.push_back(std::move(field));
        field.clear();
    };
    const auto endRecord = [&] {
        if (pending) endField();
        records.push_back(std::move(record));
        record = {};
        pending = false;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (inside) {
            if (ch != quoteChar)
                field += ch;
            else if (i + 1 < bytes.size() && bytes[i + 1] == quoteChar)
                field += bytes[++i];
            else
                inside = false;
        } else if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            endRecord();
        } else if (ch == separator) {
            endField();
            ++record.Separators;
            pending = false;
        } else {
            const bool opens = !pending && quote.size() <= 1 && ch == quoteChar;
            pending = true;
            if (opens)
                inside = true;
            else if (quote.empty())
                field += ch;
        }
    }
    if (pending || !record.Fields.empty()) endRecord();
    return records;
}

std::string ErrorCodeText(const std::error_code& error) {
    return error ? " (" + error.message() + ")" : "";
}

// The bytes of a table file, checked against the size limit and for being text.
std::string ReadTableFileBytes(const std::string& fileName) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(fileName, error);
    if (error) throw EMatrixFile(LangTextWith(kTextCannotOpenFile, {fileName + ErrorCodeText(error)}));
    if (size > kMaxTableFileBytes)
        throw EMatrixFile(LangTextWith(kTextFileTooLarge, {fileName, std::to_string(kMaxTableFileBytes)}));
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EMatrixFile(LangTextWith(kTextCannotOpenFile, {fileName}));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size) || in.peek() != std::char_traits<char>::eof())
        throw EMatrixFile(LangTextWith(kTextCannotReadFile, {fileName}));
    if (bytes.find('\0') != std::string::npos) throw EMatrixFile(LangTextWith(kTextNotATextFile, {fileName}));
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3); // the UTF-8 mark is no part of the text
    return bytes;
}

} // namespace

TMatrix::TMatrix() : Version_(++gLastTableVersion) {}

TMatrix::~TMatrix() {
    ++gLastTableVersion;
}

std::uint64_t TMatrix::LastVersion() {
    return gLastTableVersion;
}

void TMatrix::Changed() {
    Version_ = ++gLastTableVersion;
}

bool TMatrix::InRange(int col, int row) const {
    return row >= 0 && row < RowCount() && col >= 0 && col < ColCount();
}

void TMatrix::ClearCell(int col, int row) {
    if (!InRange(col, row)) return;
    Cells[row][col] = std::monostate{};
    Changed();
}

void TMatrix::ClearRow(int row) {
    for (int col = 0; col < ColCount(); ++col)
        ClearCell(col, row);
}

void TMatrix::ClearColumn(int col) {
    for (int row = 0; row < RowCount(); ++row)
        ClearCell(col, row);
}

void TMatrix::ReportOutOfRange(int textId, int col, int row) const {
    AddTraceLine(LangTextWith(textId, {std::to_string(row), std::to_string(col), std::to_string(RowCount()),
                                       std::to_string(ColCount())}),
                 false);
}

std::string TMatrix::GetCell(int col, int row) const {
    if (!InRange(col, row)) {
        ReportOutOfRange(kTextGetCellOutOfRange, col, row);
        return {};
    }
    const TMatrixCell& cell = Cells[row][col];
    if (const double* number = std::get_if<double>(&cell)) return FormatShortest(*number);
    if (const auto* text = std::get_if<std::unique_ptr<std::string>>(&cell)) return **text;
    return {};
}

void TMatrix::SetCell(int col, int row, std::string_view text) {
    if (!InRange(col, row)) {
        ReportOutOfRange(kTextSetCellOutOfRange, col, row);
        return;
    }
    TMatrixCell& cell = Cells[row][col];
    long double number = 0;
    if (text.empty())
        cell = std::monostate{};
    else if (TextToNumber(text, number))
        cell = static_cast<double>(number);
    else
        cell = std::make_unique<std::string>(text);
    Changed();
}

int TMatrix::GetColWidth(int col) const {
    return col >= 0 && col < ColCount() ? ColWidths[col] : 0;
}

void TMatrix::SetColWidth(int col, int width) {
    if (col < 0 || col >= ColCount()) return;
    ColWidths[col] = width;
    Changed();
}

void TMatrix::SetRowCount(int count) {
    count = std::max(count, 0);
    if (count < RowCount()) Cells.resize(static_cast<std::size_t>(count));
    while (RowCount() < count)
        Cells.emplace_back(ColWidths.size());
    Changed();
}

void TMatrix::SetColCount(int count) {
    std::size_t columns = static_cast<std::size_t>(std::max(count, 0));
    for (std::vector<TMatrixCell>& row : Cells)
        row.resize(columns);
    ColWidths.resize(columns, 0);
    Changed();
}

bool TMatrix::DeleteRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    Cells.erase(Cells.begin() + row);
    Changed();
    return true;
}

bool TMatrix::InsertRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    Cells.insert(Cells.begin() + row, std::vector<TMatrixCell>(ColWidths.size()));
    Changed();
    return true;
}

// The column widths keep their places; only their number follows the column count.
bool TMatrix::DeleteColumn(int col) {
    if (col < 0 || col >= ColCount()) return false;
    for (std::vector<TMatrixCell>& row : Cells)
        row.erase(row.begin() + col);
    ColWidths.pop_back();
    Changed();
    return true;
}

bool TMatrix::InsertColumn(int col) {
    if (col < 0 || col >= ColCount()) return false;
    for (std::vector<TMatrixCell>& row : Cells)
        row.insert(row.begin() + col, TMatrixCell{});
    ColWidths.push_back(0);
    Changed();
    return true;
}

void TMatrix::SwapRows(int rowA, int rowB, bool keepFirstColumn) {
    if (rowA < 0 || rowA >= RowCount() || rowB < 0 || rowB >= RowCount()) return;
    std::swap(Cells[rowA], Cells[rowB]);
    if (keepFirstColumn && ColCount() > 0) std::swap(Cells[rowA][0], Cells[rowB][0]);
    Changed();
}

// Each exchange only changes the order of the pairs around it, so after exchanging rows r - 1 and r
// the scan goes on from r - 1 instead of from the top: the same exchanges in the same order as
// rescanning the whole table after each one, in quadratic instead of cubic time.
bool TMatrix::Sort(int col, bool ascending, bool numeric, bool keepFirstColumn) {
    if (RowCount() <= 2 || ColCount() == 0) return true;
    col = std::clamp(col, 0, ColCount() - 1);
    // The keys of a kept first column never move, so no exchange could put them in order.
    if (keepFirstColumn && col == 0) return true;

    std::vector<SortKey> keys(static_cast<std::size_t>(RowCount()));
    for (int row = 1; row < RowCount(); ++row) {
        SortKey& key = keys[row];
        key.text = GetCell(col, row);
        key.isNumber = numeric && TextToNumber(key.text, key.number);
    }
    int row = 2;
    while (row < RowCount()) {
        if (!OutOfOrder(keys[row - 1], keys[row], ascending, numeric)) {
            ++row;
            continue;
        }
        SwapRows(row - 1, row, keepFirstColumn);
        std::swap(keys[row - 1], keys[row]);
        row = std::max(2, row - 1);
    }
    return true;
}

bool TMatrix::CopyRangeTo(TMatrix& dest, int fromRow, int fromCol, int toRow, int toCol) const {
    int lastRow = std::max(std::min({toRow, RowCount() - 1, dest.RowCount() - 1}), 0);
    int lastCol = std::max(std::min({toCol, ColCount() - 1, dest.ColCount() - 1}), 0);
    if (lastRow < fromRow || lastCol < fromCol) return false;
    for (int row = std::max(fromRow, 0); row <= lastRow; ++row)
        for (int col = std::max(fromCol, 0); col <= lastCol; ++col)
            if (InRange(col, row)) dest.SetCell(col, row, GetCell(col, row));
    return true;
}

void TMatrix::WriteToFile(const std::string& fileName, const std::string& separator, const std::string& quote,
                          bool skipHeaders) const {
    const std::string& joiner = separator.empty() ? std::string(",") : separator;
    int first = skipHeaders ? 1 : 0;
    std::string content;
    for (int row = first; row < RowCount(); ++row) {
        for (int col = first; col < ColCount(); ++col) {
            if (col > first) content += joiner;
            const double* number = std::get_if<double>(&Cells[row][col]);
            const std::string text = number != nullptr ? RoundTripText(*number) : GetCell(col, row);
            if (quote.size() == 1)
                content += QuotedField(text, quote.front());
            else if (quote.empty() && NeedsQuotes(text, joiner.front()))
                content += QuotedField(text, kCsvQuote);
            else
                content += quote + text + quote;
        }
        content += "\r\n";
    }
    if (!ReplaceFileWith(fileName, content))
        throw EMatrixFile(LangTextWith(kTextCannotWriteFile, {fileName + " (" + SystemErrorText(errno) + ")"}));
}

// The table is replaced only once the file has been read, so that a file that cannot be read (a
// mistyped name) leaves the atom's table as it was.
void TMatrix::ReadFromFile(const std::string& fileName, const std::string& separator,
                           const std::string& quote, bool skipHeaders) {
    std::string bytes = ReadTableFileBytes(fileName);
    const std::vector<TTableRecord> records =
        SplitTableRecords(bytes, separator.empty() ? ',' : separator.front(), quote);
    TMatrix table;
    if (!records.empty()) {
        int shift = skipHeaders ? 1 : 0;
        std::int64_t rows = static_cast<std::int64_t>(records.size()) + shift;
        std::int64_t cols = 1 + static_cast<std::int64_t>(records.front().Separators) + shift;
        if (rows * cols > kMaxTableFileCells)
            throw EMatrixFile(
                LangTextWith(kTextTooManyCells, {fileName, std::to_string(rows), std::to_string(cols),
                                                 std::to_string(kMaxTableFileCells)}));
        table.SetRowCount(static_cast<int>(rows));
        table.SetColCount(static_cast<int>(cols));
        for (std::size_t i = 0; i < records.size(); ++i) {
            int col = shift;
            for (const std::string& field : records[i].Fields)
                table.SetCell(col++, static_cast<int>(i) + shift, field);
        }
    }
    Cells = std::move(table.Cells);
    ColWidths = std::move(table.ColWidths);
    Changed();
}

} // namespace kq

namespace kq {

bool TMatrix::ToGrid(TStringGrid& grid) const {
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.Cell(col, row).clear();
    grid.SetSize(RowCount(), ColCount());
    for (int row = 0; row < RowCount(); ++row)
        for (int col = 0; col < ColCount(); ++col)
            grid.Cell(col, row) = GetCell(col, row);
    for (int col = 0; col < ColCount(); ++col) {
        const int width = GetColWidth(col);
        grid.ColWidths[static_cast<std::size_t>(col)] = width != 0 ? width : grid.DefaultColWidth;
    }
    if (!grid.SetFixed(RowCount() > 0 ? 1 : 0, ColCount() > 0 ? 1 : 0)) return false;
    grid.DefaultRowHeight = 15;
    grid.CanSizeRows = grid.CanSizeColumns = grid.CanEdit = grid.ThumbTracking = true;
    return true;
}

bool TMatrix::FromGrid(TStringGrid& grid) {
    SetRowCount(grid.RowCount());
    SetColCount(grid.ColCount());
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            SetCell(col, row, grid.Cell(col, row));
    for (int col = 0; col < grid.ColCount(); ++col)
        SetColWidth(col, grid.ColWidths[static_cast<std::size_t>(col)]);
    return true;
}

} // namespace kq
