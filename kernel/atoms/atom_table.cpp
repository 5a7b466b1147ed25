/*
 * Keeps an atom's table and attached file name, and adds its 3D model references. Row 0 and column
 * 0 of a table hold the headers, so data cells count from 1; TMatrix takes the column first, the
 * methods here the row. The cell and column setters create no table, so SetTableSize has to come
 * before them. The TAtomHandler methods that change an atom call NoteModelChange ahead of their
 * checks, so a refused change is noted too.
 */
#include "kernel/atoms/atom_table.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

namespace {

constexpr int kTextTableSizeRefused = 3782;

void NumberEmptyHeader(TMatrix& table, std::int32_t col, std::int32_t row, std::int32_t number) {
    if (table.GetCell(col, row).empty()) table.SetCell(col, row, std::to_string(number));
}

} // namespace

std::int32_t AddAtomModel3D(TAtom& atom, std::int32_t modelId) {
    return AddResourceRef(atom.EditRare().Models3D, modelId) + 1;
}

// A table holds at most the cells of the setting "Table Cells", headers included: a mistyped or
// negative size is refused with text 3782 rather than run the program out of memory.
bool TAtomHandler::TableSizeFits(long double rows, long double cols) {
    const long double limit = gPreferences.TableCells;
    // Written as a negated conjunction so that a NaN, which fails every comparison, is refused as
    // well. With a limit of 100, 9 rows by 9 columns fit (10 * 10), 10 by 9 do not (11 * 10).
    if (!(rows >= 0 && cols >= 0 && rows <= limit && cols <= limit && (rows + 1) * (cols + 1) <= limit)) {
        AddTraceLine(LangTextWith(kTextTableSizeRefused, {FormatShortest(rows), FormatShortest(cols),
                                                          std::to_string(gPreferences.TableCells)}),
                     true);
        return false;
    }
    return true;
}

bool TAtomHandler::SetTableSize(TAtom& atom, long double rowCount, long double colCount) {
    NoteModelChange();
    if (!TableSizeFits(rowCount, colCount)) return false;
    const auto rows = static_cast<std::int32_t>(RoundToInt(rowCount));
    const auto cols = static_cast<std::int32_t>(RoundToInt(colCount));
    // A zero in either direction removes the table with all its cells and counts as success.
    if (rows == 0 || cols == 0) {
        atom.Table.reset();
        return true;
    }
    if (!atom.Table) atom.Table = std::make_unique<TMatrix>();
    TMatrix& table = *atom.Table;
    table.SetColCount(cols + 1);
    table.SetRowCount(rows + 1);
    // Starts at 1, which leaves the corner cell unnumbered; headers that already have text keep
    // it.
    for (std::int32_t row = 1; row <= rows; ++row)
        NumberEmptyHeader(table, 0, row, row);
    for (std::int32_t col = 1; col <= cols; ++col)
        NumberEmptyHeader(table, col, 0, col);
    return true;
}

bool TAtomHandler::CellInRange(const TMatrix* table, std::int32_t row, std::int32_t col) {
    return table != nullptr && table->InRange(col, row);
}

bool TAtomHandler::SetCell(TAtom& atom, std::int32_t row, std::string_view text, double number,
                           std::int32_t col) {
    NoteModelChange();
    if (!CellInRange(atom.Table.get(), row, col)) return false;
    // Text wins over the number; an empty text stores the number's text, so it cannot blank a
    // cell.
    atom.Table->SetCell(col, row, text.empty() ? FormatShortest(number) : std::string(text));
    return true;
}

std::string TAtomHandler::GetCell(const TAtom& atom, std::int32_t row, std::int32_t col) const {
    return CellInRange(atom.Table.get(), row, col) ? atom.Table->GetCell(col, row) : std::string{};
}

void TAtomHandler::SetTableColumn(TAtom& atom, std::int32_t col, std::string_view lines, std::int32_t width) {
    NoteModelChange();
    if (!atom.Table) return;
    TMatrix& table = *atom.Table;
    table.SetColWidth(col, width);
    const std::vector<std::string_view> texts = SplitLines(lines);
    for (std::int32_t row = 0; row < table.RowCount(); ++row) {
        // Each row, header included, needs its own line. With 4 rows and 2 lines, rows 0 and 1 and
        // the width are already set when row 2 throws; surplus lines are ignored.
        if (static_cast<std::size_t>(row) >= texts.size())
            throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
        table.SetCell(col, row, texts[static_cast<std::size_t>(row)]);
        // A line of exactly one blank stands for a cleared cell.
        if (texts[static_cast<std::size_t>(row)] == " " && table.InRange(col, row)) table.ClearCell(col, row);
    }
}

void TAtomHandler::SetAttachedFileName(TAtom& atom, std::string_view fileName, bool isExpression) {
    NoteModelChange();
    SetRareText(atom, &TAtomRare::AttachedFileName, std::string(fileName));
    atom.HasAttachedFile = !fileName.empty();
    atom.AttachedFileIsExpression = isExpression;
}

} // namespace kq
