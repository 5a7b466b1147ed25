/*
 * Detaches a GUI control from its disposed atom.
 */
#include "kernel/services/guibuilder_services.h"

namespace kq {

void TGuiControlLink::AtomDisposed() {
    // Cleared first, so the callback sees null.
    Atom = nullptr;
    if (OnAtomDestroyed)
        OnAtomDestroyed(*this);
}

} // namespace kq
