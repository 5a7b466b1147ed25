#include "builtins/model_views.h"

#include <string>

#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// Parameter 1 as an atom; when none results (the nil atom is reported) the model atom.
TAtom* ViewedAtom(TScriptNode* node) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom) && gSimulator) atom = gSimulator->Handler.ModelAtom;
    return atom;
}

// Runs the application script's Create3DModelView with the atom; its result. The title (p3) is
// evaluated but not passed.
long double Display3D(int, TScriptNode* node, std::string& text) {
    TAtom* atom = ViewedAtom(node);
    if (node->ParamCount >= 3) Text(node, 3, text);
    text.clear();
    const std::string call = "Create3DModelView(" + FormatShortest(AtomValue(atom)) + ")";
    return gInterpreter->ExecuteText(call, text);
}

const TFunctionTableRow kModelViewRoutines[] = {{39, Display3D}};

} // namespace

void RegisterModelViewBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kModelViewRoutines);
}

} // namespace kq
