/*
 * Handles assignments to built-ins that can be set as well as read. Each setter receives the
 * assigned value and either changes the last atom's first 3D model or stores a switch in the
 * environment. Values that name no existing model are ignored without a message.
 */
#include "builtins/resource_targets.h"

#include <cmath>
#include <cstdint>

#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// vrIcon acts on a; only a model of the 3D model list is taken.
void SetFirstModel(const TAssignment& assignment) {
    if (!CheckLastAtom()) return;
    const long double whole = std::trunc(assignment.Value);
    // Written as a negated range so that NaN fails too. 0.9 is cut to 0 and refused, 1.9 becomes
    // model 1.
    if (!(whole >= 1 && whole <= INT32_MAX)) return;
    const auto model = static_cast<std::int32_t>(whole);
    if (!Views().Models3D().Exists(model)) return;
    // Only the first entry changes: 5, 7 set to 9 becomes 9, 7, and an empty list becomes 9.
    RResourceIDs& models = LastAtom()->EditRare().Models3D;
    if (models.empty())
        models.push_back(model);
    else
        models.front() = model;
}

template <int& (EnvironmentServices::*Switch)()> void SetModelTreeSwitch(const TAssignment& assignment) {
    (Environment().*Switch)() = RoundToInt(assignment.Value);
}

const TTargetRow kResourceTargets[] = {
    {680, SetFirstModel},                                                    // vrIcon
    {1039, SetModelTreeSwitch<&EnvironmentServices::SaveAtomBeforeRefresh>}, // SaveAtomBeforeRefresh
    {1040, SetModelTreeSwitch<&EnvironmentServices::DontSaveAtomOnChange>},  // DontSaveAtomOnChange
};

} // namespace

void RegisterResourceTargets(TFunctionTable&) {
    ApplyTargetRows(kResourceTargets);
}

} // namespace kq
