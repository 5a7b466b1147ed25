#include "builtins/automation.h"

#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/settings/com_server_path.h"

namespace kq {

namespace {

// FindApplicationFor(ProgID): the result text is the registered server's command line, empty when
// the ProgID is not registered.
long double FindApplicationFor(int, TScriptNode* node, std::string& result) {
    const std::string progID = Text(node, 1, result);
    result = ComServerPathFromProgID(progID);
    return 0;
}

const TFunctionTableRow kAutomationRoutines[] = {
    {578, FindApplicationFor},
};

} // namespace

void RegisterAutomationBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kAutomationRoutines);
}

} // namespace kq
