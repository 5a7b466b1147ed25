#include "kernel/simulation/table_window.h"

#include <algorithm>
#include <cstdint>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/matrix.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// The last change of tables that CatchUpTableWindow has compared the window with.
std::uint64_t gCaughtUpWith = 0;

// The cells and column widths in which Grid differs from Filled go into Table where it has them.
void WriteChangedCells(TStringGrid& filled, TStringGrid& grid, TMatrix& table) {
    if (filled.RowCount() != grid.RowCount() || filled.ColCount() != grid.ColCount()) return;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            if (grid.Cell(col, row) != filled.Cell(col, row) && table.InRange(col, row))
                table.SetCell(col, row, grid.Cell(col, row));
    for (int col = 0; col < std::min(grid.ColCount(), table.ColCount()); ++col) {
        const auto c = static_cast<std::size_t>(col);
        if (grid.ColWidths[c] != filled.ColWidths[c]) table.SetColWidth(col, grid.ColWidths[c]);
    }
}

// The window that a refill may go into now. Refilling the grid takes the cell editor away with what
// the modeller typed, so while a cell is typed in the refill waits for CatchUpTableWindow.
TableEditor* RefillableTableWindow() {
    TableEditor& window = Environment().TableEdit();
    return window.Visible() && !window.EditingCell() ? &window : nullptr;
}

} // namespace

void ShowTableInWindow(TableEditor& window, const TAtom* atom) {
    TStringGrid& grid = window.Grid();
    const TMatrix* table = atom != nullptr ? atom->Table.get() : nullptr;
    if (table != nullptr) {
        table->ToGrid(grid);
        grid.Col = std::clamp(grid.Col, 0, std::max(grid.ColCount() - 1, 0));
        grid.Row = std::clamp(grid.Row, 0, std::max(grid.RowCount() - 1, 0));
    }
    window.Filled = {table != nullptr ? table->Version() : 0, grid};
    window.SetGridShown(table != nullptr);
}

TAtom* TableWindowAtom(const TableEditor& window) {
    if (gSimulator == nullptr) return nullptr;
    const TAtomHandler& atoms = gSimulator->Handler;
    TAtom* atom = FindAtomByID(atoms.MainRoot, window.AtomNumber());
    return atom != nullptr ? atom : FindAtomByID(atoms.LibraryRoot, window.AtomNumber());
}

void RefreshTableWindow(const TAtom& atom) {
    TableEditor* window = RefillableTableWindow();
    if (window != nullptr && window->AtomNumber() == atom.ID) ShowTableInWindow(*window, &atom);
}

void RefreshTableWindow() {
    if (TableEditor* window = RefillableTableWindow()) ShowTableInWindow(*window, TableWindowAtom(*window));
}

// What the modeller types meanwhile goes in beside the table's change (WriteTableWindowBack).
void CatchUpTableWindow() {
    TableEditor* window = RefillableTableWindow();
    if (window == nullptr || TMatrix::LastVersion() == gCaughtUpWith) return;
    gCaughtUpWith = TMatrix::LastVersion();
    const TAtom* atom = TableWindowAtom(*window);
    const std::uint64_t version = atom != nullptr && atom->Table ? atom->Table->Version() : 0;
    if (version != window->Filled.Version) ShowTableInWindow(*window, atom);
}

void WriteTableWindowBack(TableEditor& window) {
    TAtom* atom = TableWindowAtom(window);
    if (atom == nullptr || !atom->Table) return;
    TMatrix& table = *atom->Table;
    if (table.Version() != window.Filled.Version) {
        WriteChangedCells(window.Filled.Grid, window.Grid(), table);
        window.Filled.Grid = window.Grid(); // written: these changes are not the modeller's again
        return;
    }
    table.FromGrid(window.Grid());
    window.Filled = {table.Version(), window.Grid()};
}

void ResetUnderTableWindow(const std::function<void()>& reset) {
    TableEditor& window = Environment().TableEdit();
    if (!window.Visible()) return reset();
    window.SetCellEditHandlerAttached(false);
    window.SetShown(false);
    reset();
    window.SetShown(true);
    ShowTableInWindow(window, TableWindowAtom(window));
    window.SetCellEditHandlerAttached(true);
}

} // namespace kq
