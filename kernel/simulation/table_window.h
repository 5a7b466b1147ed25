#pragma once
// The table window as the core keeps it in step with the table it shows: its grid shows the table of
// the atom whose number it holds, and what goes back from the grid into the table is only what the
// modeller changed there.

#include <functional>

namespace kq {

struct TAtom;
class TableEditor;

// Fills the window's grid from Atom's table, the grid's current cell kept inside it, and shows the
// grid; without Atom or its table the grid is hidden. Every refill goes through here.
void ShowTableInWindow(TableEditor& window, const TAtom* atom);

// The atom the window shows, found by its number in the model and then in the library.
TAtom* TableWindowAtom(const TableEditor& window);

// Refills the grid of the visible table window from Atom's table when the window shows Atom; while
// the modeller types in a cell, CatchUpTableWindow refills it once the cell is left.
void RefreshTableWindow(const TAtom& atom);
// Refills the grid of the visible table window from the table of the atom it shows, as above.
void RefreshTableWindow();

// Once a frame: refills the visible table window when the table it shows changed, went or came since
// its grid was filled, whatever changed it; not while the modeller types in a cell.
void CatchUpTableWindow();

// The grid back into the table of the atom shown, when that atom still exists and has a table: the
// whole grid while the table is as the grid was filled from it; after the table changed meanwhile,
// only the cells and column widths the modeller changed, so that the grid's older cells never go
// over newer ones (the next frame then shows the table).
void WriteTableWindowBack(TableEditor& window);

// Runs Reset with the visible table window hidden and its cell-edit handler detached; afterwards the
// window shows again with the table of its atom (its grid hidden when that atom or its table is
// gone), and its handler is attached again.
void ResetUnderTableWindow(const std::function<void()>& reset);

} // namespace kq
