#include "kernel/simulation/table_window.h"

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/matrix.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

void Refill(TableEditor& window, const TAtom* atom) {
    const bool hasTable = atom != nullptr && atom->Table;
    if (hasTable) atom->Table->ToGrid(window.Grid());
    window.SetGridShown(hasTable);
}

} // namespace

void RefreshTableWindow(const TAtom& atom) {
    TableEditor& window = Environment().TableEdit();
    if (window.Visible() && window.AtomNumber() == atom.ID) Refill(window, &atom);
}

void ResetUnderTableWindow(const std::function<void()>& reset) {
    TableEditor& window = Environment().TableEdit();
    if (!window.Visible()) return reset();
    window.SetCellEditHandlerAttached(false);
    window.SetShown(false);
    reset();
    window.SetShown(true);
    Refill(window, FindAtomByID(gSimulator->Handler.MainRoot, window.AtomNumber()));
    window.SetCellEditHandlerAttached(true);
}

} // namespace kq
