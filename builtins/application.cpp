#include "builtins/application.h"

#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/simulation/application.h"
#include "kernel/simulation/assignment.h"
#include "kernel/simulation/program_end_check.h"

namespace kq {

namespace {

// Without an application object (a core without its program) only the request to end is made. The
// modeller may keep the program running to keep changes of form classes not yet saved.
long double Exit(int, TScriptNode*, std::string&) {
    if (!ProgramMayEnd()) return 0;
    if (gKQApplication != nullptr)
        gKQApplication->Shutdown();
    else
        RequestTerminate();
    return 0;
}

void ApplyFramesPerSecond(long double framesPerSecond) {
    if (gKQApplication != nullptr) gKQApplication->SetFramesPerSecond(static_cast<int>(RoundToInt(framesPerSecond)));
}

long double SetFramesPerSecond(int, TScriptNode* node, std::string& result) {
    ApplyFramesPerSecond(Int(node, 1, result));
    result.clear();
    return 0;
}

// 0 when there is no application object.
long double FramesPerSecond(int, TScriptNode*, std::string&) {
    return gKQApplication != nullptr ? gKQApplication->FramesPerSecond() : 0;
}

void SetFramesPerSecondTarget(const TAssignment& assignment) {
    ApplyFramesPerSecond(assignment.Value);
}

const TFunctionTableRow kApplicationRoutines[] = {
    {27, Exit},
    {408, SetFramesPerSecond},
    {664, FramesPerSecond},
};

const TTargetRow kApplicationTargets[] = {{664, SetFramesPerSecondTarget}};

} // namespace

void RegisterApplicationBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kApplicationRoutines);
    ApplyTargetRows(kApplicationTargets);
}

} // namespace kq
