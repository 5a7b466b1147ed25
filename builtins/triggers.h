#pragma once
// The built-ins of an atom's behaviour: the readers of the code of its 15 trigger slots (Set on them
// compiles new code into the slot), firing triggers on request, running the mother's code from inside
// an atom's own, the event code of the running event, bindings of OnEvent to changes of an atom, and
// code kept for a deferred start.

#include <string>

#include "builtins/function_table.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handles.h"

namespace kq {

// What the last trigger reader found as the code the atom would inherit for that slot.
struct TTriggerLookup {
    bool Found = false;
    std::string Text;
};
extern TTriggerLookup gTriggerLookup;

// The code text of LateInit and the atom that was current then; the internal statement of model
// files that starts it runs the text with that atom current.
extern std::string gLateInitCode;
extern TAtomRef gLateInitAtom;

// The data of a camera binding (kinds 3 and 4): the script camera's index.
struct TCameraBindingData : TBindingData {
    explicit TCameraBindingData(int cameraIndex) : CameraIndex(cameraIndex) {}
    int CameraIndex;
};

void RegisterTriggerBuiltins(TFunctionTable& table);

} // namespace kq
