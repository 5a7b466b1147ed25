#include "builtins/tables.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/atoms/matrix.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/table_window.h"

namespace kq {

namespace {

// The place found by the last storage-grid search (MatrixGetRow, MatrixGetColumn).
std::int32_t gMatrixRow = 0;
std::int32_t gMatrixColumn = 0;

TAtomHandler& Atoms() {
    return *gInterpreter->Atoms;
}

// The atom of parameter K and its table; nullptr when the atom does not resolve or has no table.
TMatrix* TableParam(TScriptNode* node, int k, TAtom*& atom) {
    atom = nullptr;
    if (!AtomParameter(node, k, atom)) return nullptr;
    return atom->Table.get();
}

// --- Size and cells ---

long double EditTable(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    TMatrix* table = TableParam(node, 1, atom);
    if (table == nullptr) return 0;
    TableEditor& editor = Environment().TableEdit();
    editor.SetCellEditHandlerAttached(false);
    editor.SetAtomNumber(atom->ID);
    editor.SetCaption("Table of " + atom->Name);
    ShowTableInWindow(editor, atom);
    editor.ShowAndFocus();
    editor.SetCellEditHandlerAttached(true);
    return 1;
}

long double SetTable(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const long double rows = Num(node, 1, scratch);
    const long double cols = Num(node, 2, scratch);
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 3, atom)) return 0;
    // A size refused (negative, or beyond the option Table Cells) leaves the table as it was and
    // answers 0, so that the script can tell that its table was not sized.
    if (!Atoms().SetTableSize(*atom, rows, cols)) return 0;
    RefreshTableWindow();
    return 1;
}

long double Cell(int, TScriptNode* node, std::string& text) {
    std::string scratch;
    const std::int32_t row = Int(node, 1, scratch);
    const std::int32_t col = Int(node, 2, scratch);
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 3, atom)) return 0;
    text = Atoms().GetCell(*atom, row, col);
    long double number = 0;
    ConvertByValueKind(node, 4, number, text);
    return number;
}

long double SetCell(int, TScriptNode* node, std::string& text) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 4, atom)) return 0;
    const int written = SetTableCellFromParams(*atom, node, text, false, 0);
    RefreshTableWindow(*atom);
    return written;
}

long double ColumnCount(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const TMatrix* table = TableParam(node, 1, atom);
    return table != nullptr ? table->ColCount() - 1 : 0;
}

long double RowCount(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const TMatrix* table = TableParam(node, 1, atom);
    return table != nullptr ? table->RowCount() - 1 : 0;
}

// --- Rows and columns ---

// Delete or insert one row or column of the table of atom parameter 2, at index parameter 1.
template <bool (TMatrix::*Change)(int), int (TMatrix::*Count)() const>
long double ChangeTable(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t index = Int(node, 1, scratch);
    TAtom* atom = nullptr;
    TMatrix* table = TableParam(node, 2, atom);
    if (table == nullptr) return 0;
    NoteModelChange();
    const bool changed = index < (table->*Count)() && (table->*Change)(index);
    RefreshTableWindow(*atom);
    return changed ? 1 : 0;
}

long double SortTable(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    TMatrix* table = TableParam(node, 1, atom);
    if (table == nullptr) return 0;
    std::string scratch;
    const std::int32_t col = Int(node, 2, scratch);
    const bool ascending = Int(node, 3, scratch) == 1;
    const bool numeric = Int(node, 4, scratch) == 1;
    const bool keepFirstColumn = Int(node, 5, scratch) == 1;
    NoteModelChange();
    table->Sort(col, ascending, numeric, keepFirstColumn);
    RefreshTableWindow(*atom);
    return 1;
}

long double CopyTable(int paramCount, TScriptNode* node, std::string&) {
    TAtom* source = nullptr;
    TAtom* dest = nullptr;
    const TMatrix* from = TableParam(node, 1, source);
    TMatrix* to = TableParam(node, 2, dest);
    if (from == nullptr || to == nullptr) return 0;
    std::string scratch;
    const std::int32_t fromRow = paramCount >= 3 ? Int(node, 3, scratch) : 1;
    const std::int32_t fromCol = paramCount >= 4 ? Int(node, 4, scratch) : 1;
    const std::int32_t toRow = paramCount >= 5 ? Int(node, 5, scratch) : from->RowCount() - 1;
    const std::int32_t toCol = paramCount >= 6 ? Int(node, 6, scratch) : from->ColCount() - 1;
    NoteModelChange();
    if (!from->CopyRangeTo(*to, fromRow, fromCol, toRow, toCol)) return 0;
    // The editor showing the destination shows what was copied: the cells it showed before would go
    // back into the table when the modeller leaves or closes it.
    RefreshTableWindow(*dest);
    return 1;
}

// --- Files ---

struct TFileParams {
    std::string FileName;
    std::string Separator;
    std::string Quote;
    bool SkipHeaders = false;
};

// File name, separator, quote and headers: parameters 2 to 5.
TFileParams FileParams(TScriptNode* node) {
    TFileParams params;
    Text(node, 2, params.FileName);
    params.FileName = ResolvePath(params.FileName);
    Text(node, 3, params.Separator);
    Text(node, 4, params.Quote);
    std::string scratch;
    params.SkipHeaders = Int(node, 5, scratch) == 1;
    return params;
}

long double WriteTableToFile(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const TMatrix* table = TableParam(node, 1, atom);
    const TFileParams file = FileParams(node);
    if (table == nullptr) return 0;
    try {
        table->WriteToFile(file.FileName, file.Separator, file.Quote, file.SkipHeaders);
    } catch (const EMatrixFile& error) {
        ReportBuiltinError(node, error.what());
    }
    return 0;
}

// A table made for the read goes again when the read fails, so a refused file changes nothing.
long double ReadTableFromFile(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TFileParams file = FileParams(node);
    const bool made = !atom->Table;
    NoteModelChange();
    if (made) atom->Table = std::make_unique<TMatrix>();
    try {
        atom->Table->ReadFromFile(file.FileName, file.Separator, file.Quote, file.SkipHeaders);
    } catch (const EMatrixFile& error) {
        if (made) atom->Table.reset();
        ReportBuiltinError(node, error.what());
    }
    RefreshTableWindow(*atom); // as CopyTable's destination
    return 0;
}

// --- Storage-grid searches ---

// A cell's row and column; 64 bits wide so that the segment ends of a row given far outside the
// table can be computed.
struct TPlace {
    std::int64_t Row = 0;
    std::int64_t Col = 0;
};

enum class TCellTest { No, Yes, Failed };

// What qualifies an occupied place: the atom's label Label, when named, must be non-empty and,
// when Value is given, equal to it.
struct TPickFilter {
    std::string Label;
    std::optional<std::string> Value;
};

// Label, value kind and value from parameter First on (label First, value First + 1, value kind
// First + 2); a value of kind 1 is compared in the general number format, any other as text.
TPickFilter PickFilterParams(int paramCount, TScriptNode* node, int first) {
    TPickFilter filter;
    Text(node, first, filter.Label);
    if (paramCount < first + 1) return filter;
    std::string scratch;
    const std::int32_t kind = paramCount >= first + 2 ? Int(node, first + 2, scratch) : 2;
    std::string value;
    if (kind == 1)
        value = FormatShortest(Num(node, first + 1, scratch));
    else
        Text(node, first + 1, value);
    filter.Value = value;
    return filter;
}

bool IsFreeText(const std::string& text) {
    return text.empty() || text == "0";
}

// The atom reference of an occupied cell; reported like a failed text-to-integer conversion when
// the text is not an integer.
std::optional<std::int64_t> CellReference(TScriptNode* node, const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    std::int64_t value = 0;
    const char* first = text.data() + (start == std::string::npos ? text.size() : start);
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && first != last) return value;
    ReportBuiltinError(node, "'" + text + "' is not a valid integer value");
    return std::nullopt;
}

// The atom of an occupied cell that passes Filter; a reference that names no live atom passes only
// when no label is asked for.
TCellTest PickedAtom(TScriptNode* node, const std::string& text, const TPickFilter& filter, TAtom*& atom) {
    atom = nullptr;
    if (IsFreeText(text)) return TCellTest::No;
    const std::optional<std::int64_t> reference = CellReference(node, text);
    if (!reference) return TCellTest::Failed;
    atom = AtomOfValue(static_cast<long double>(*reference));
    if (filter.Label.empty()) return TCellTest::Yes;
    if (atom == nullptr) return TCellTest::No;
    const std::string label = LabelTextGet(atom->Rare().Labels, filter.Label);
    if (label.empty() || (filter.Value && label != *filter.Value)) return TCellTest::No;
    return TCellTest::Yes;
}

// Tests one data cell; Place searches test for a free cell, Pick searches for an occupied one.
class TGridSearch {
public:
    TGridSearch(TScriptNode* node, const TMatrix& table, const TPickFilter* filter)
        : Node_(node), Table_(table), Filter_(filter), R_(table.RowCount() - 1), C_(table.ColCount() - 1) {}

    // The place found scanning the steps from the low or the high end; Failed after a report.
    std::optional<TPlace> Search(int direction, std::int64_t a, bool fromHigh) {
        const std::int64_t steps = R_ + C_ + 1;
        for (std::int64_t n = 1; n <= steps && !Failed; ++n) {
            const std::int64_t k = fromHigh ? steps + 1 - n : n;
            const std::optional<TPlace> diagonal = Diagonal(a, k);
            if (Failed) break;
            const std::optional<TPlace> anti = AntiDiagonal(a, k, direction);
            if (diagonal && anti) return Prefer(*diagonal, *anti, direction);
            if (diagonal || anti) return diagonal ? diagonal : anti;
        }
        return std::nullopt;
    }

    bool Failed = false;

private:
    bool Inside(std::int64_t row, std::int64_t col) const {
        return row >= 1 && row <= R_ && col >= 1 && col <= C_;
    }

    // Row and Col lie inside the table.
    bool Qualifies(std::int64_t row, std::int64_t col) {
        const std::string text = Table_.GetCell(static_cast<int>(col), static_cast<int>(row));
        if (Filter_ == nullptr) return IsFreeText(text);
        TAtom* atom = nullptr;
        const TCellTest test = PickedAtom(Node_, text, *Filter_, atom);
        Failed = test == TCellTest::Failed;
        return test == TCellTest::Yes;
    }

    // Cells from (Row, Col) stepping (RowStep, +/-1) while the column has not passed EndCol.
    std::optional<TPlace> Walk(std::int64_t row, std::int64_t col, int rowStep, int colStep,
                               std::int64_t endCol) {
        for (; colStep > 0 ? col <= endCol : col >= endCol; row += rowStep, col += colStep) {
            if (Qualifies(row, col)) return TPlace{row, col};
            if (Failed) break;
        }
        return std::nullopt;
    }

    // Row - column = a - k, from its top-left end to column min(k, C).
    std::optional<TPlace> Diagonal(std::int64_t a, std::int64_t k) {
        const std::int64_t m = std::min(k, C_);
        const TPlace start = a - k + 1 >= 1 ? TPlace{a - k + 1, 1} : TPlace{1, k - a + 1};
        const TPlace end{a - k + m, m};
        if (!Inside(start.Row, start.Col) || !Inside(end.Row, end.Col)) return std::nullopt;
        return Walk(start.Row, start.Col, 1, 1, end.Col);
    }

    // Row + column = a + k, up from the lower-left end with direction 0, else down from the
    // upper-right end.
    std::optional<TPlace> AntiDiagonal(std::int64_t a, std::int64_t k, int direction) {
        const std::int64_t m = std::min(k, C_);
        const TPlace lower = a + k - 1 <= R_ ? TPlace{a + k - 1, 1} : TPlace{R_, a + k - R_};
        const TPlace upper{a + k - m, m};
        if (!Inside(lower.Row, lower.Col) || !Inside(upper.Row, upper.Col)) return std::nullopt;
        if (direction == 0) return Walk(lower.Row, lower.Col, -1, 1, upper.Col);
        return Walk(upper.Row, upper.Col, 1, -1, lower.Col);
    }

    static TPlace Prefer(const TPlace& diagonal, const TPlace& anti, int direction) {
        if (direction == 1) return anti.Row < diagonal.Row ? anti : diagonal;
        return anti.Col < diagonal.Col ? anti : diagonal;
    }

    TScriptNode* Node_;
    const TMatrix& Table_;
    const TPickFilter* Filter_;
    std::int64_t R_;
    std::int64_t C_;
};

bool IsGrid(const TMatrix* table) {
    return table != nullptr && table->RowCount() >= 2 && table->ColCount() >= 2;
}

long double Found(const TPlace& place) {
    gMatrixRow = static_cast<std::int32_t>(place.Row);
    gMatrixColumn = static_cast<std::int32_t>(place.Col);
    return 1;
}

long double NotFound() {
    gMatrixRow = -1;
    gMatrixColumn = -1;
    return 0;
}

// MatrixMinPlace, MatrixMaxPlace, MatrixMinPick, MatrixMaxPick: atom, direction, row, then the
// filter of a pick.
template <bool FromHigh, bool Pick> long double GridSearch(int paramCount, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const TMatrix* table = TableParam(node, 1, atom);
    if (atom == nullptr) return 0;
    std::string scratch;
    const std::int32_t direction = Int(node, 2, scratch);
    const std::int32_t row = paramCount >= 3 ? Int(node, 3, scratch) : 1;
    const TPickFilter filter = Pick ? PickFilterParams(paramCount, node, 4) : TPickFilter{};
    if (!IsGrid(table)) return NotFound();
    TGridSearch search(node, *table, Pick ? &filter : nullptr);
    const std::optional<TPlace> place = search.Search(direction, row, FromHigh);
    if (search.Failed) return 0;
    return place ? Found(*place) : NotFound();
}

// MatrixFIFO and MatrixLIFO: of the qualifying atoms, the first or last to enter its container;
// on equal times the first in row-by-row order.
template <bool Last> long double EntryOrderPick(int paramCount, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const TMatrix* table = TableParam(node, 1, atom);
    const TPickFilter filter = PickFilterParams(paramCount, node, 2);
    if (!IsGrid(table)) return 0;
    std::optional<TPlace> best;
    double bestTime = 0;
    for (int row = 1; row < table->RowCount(); ++row)
        for (int col = 1; col < table->ColCount(); ++col) {
            TAtom* picked = nullptr;
            const TCellTest test = PickedAtom(node, table->GetCell(col, row), filter, picked);
            if (test == TCellTest::Failed) return 0;
            if (test == TCellTest::No || picked == nullptr) continue;
            if (!best || (Last ? picked->EntryTime > bestTime : picked->EntryTime < bestTime)) {
                best = TPlace{row, col};
                bestTime = picked->EntryTime;
            }
        }
    return best ? Found(*best) : 0;
}

long double MatrixGetRow(int, TScriptNode*, std::string&) {
    return gMatrixRow;
}

long double MatrixGetColumn(int, TScriptNode*, std::string&) {
    return gMatrixColumn;
}

const TFunctionTableRow kTableRoutines[] = {
    {119, EditTable},
    {440, SetTable},
    {441, Cell},
    {442, SetCell},
    {443, ColumnCount},
    {444, RowCount},
    {746, ChangeTable<&TMatrix::DeleteColumn, &TMatrix::ColCount>},
    {747, ChangeTable<&TMatrix::InsertRow, &TMatrix::RowCount>},
    {748, ChangeTable<&TMatrix::InsertColumn, &TMatrix::ColCount>},
    {821, ChangeTable<&TMatrix::DeleteRow, &TMatrix::RowCount>},
    {933, WriteTableToFile},
    {934, ReadTableFromFile},
    {953, SortTable},
    {992, GridSearch<false, false>},
    {993, MatrixGetRow},
    {994, MatrixGetColumn},
    {995, GridSearch<true, false>},
    {996, GridSearch<false, true>},
    {997, GridSearch<true, true>},
    {998, EntryOrderPick<false>},
    {999, EntryOrderPick<true>},
    {1038, CopyTable},
};

} // namespace

void RegisterTableBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTableRoutines);
}

} // namespace kq
