#pragma once
// The table window as the core keeps it up to date: its grid shows the table of the atom whose
// number it holds.

#include <functional>

namespace kq {

struct TAtom;

// Refills the grid of the visible table window from Atom's table when the window shows Atom (its
// grid hidden when Atom has no table); the grid's current cell stays.
void RefreshTableWindow(const TAtom& atom);

// Runs Reset with the visible table window hidden and its cell-edit handler detached; afterwards the
// window shows again with the table of its atom, found by number under the main root (its grid
// hidden when that atom or its table is gone), and its handler is attached again.
void ResetUnderTableWindow(const std::function<void()>& reset);

} // namespace kq
