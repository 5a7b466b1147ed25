/*
 * Writes parts of a model, or all of it, as statements to the file that is open in gFile. Each
 * routine clears the text result and leaves the writing to TFile; those that save an atom share
 * one helper, which takes the TFile method to call. The order is fixed: the file is checked first,
 * then the atom parameter is resolved, then the statements are written.
 */
#include "builtins/save_statements.h"

#include "kernel/script/builtin_support.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/models/model_file.h"

namespace kq {

namespace {

// Checks the file under Name, resolves atom parameter 1 and hands it to Save. Always 0.
long double SaveOfAtom(TScriptNode* node, const char* name, void (TFile::*save)(TAtom*)) {
    // With no file open the atom parameter is not evaluated at all. The name passed is that of the
    // script function.
    if (!gFile->CheckOpen(name)) return 0;
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    // Lives until the function returns, so it covers the whole save.
    const TAtomRunGuard keep(atom);
    ((*gFile).*save)(atom);
    return 0;
}

long double SaveAtom(int, TScriptNode* node, std::string& result) {
    result.clear();
    return SaveOfAtom(node, "SaveAtom", &TFile::SaveAtom);
}

long double SaveAtomConnect(int, TScriptNode* node, std::string& result) {
    result.clear();
    return SaveOfAtom(node, "SaveAtomConnect", &TFile::SaveAtomConnect);
}

long double SaveAtomEvents(int, TScriptNode* node, std::string& result) {
    result.clear();
    return SaveOfAtom(node, "SaveAtomEvents", &TFile::SaveAtomEvents);
}

long double SaveWait(int, TScriptNode*, std::string& result) {
    result.clear();
    gFile->SaveWait("SaveWait");
    return 0;
}

long double SaveFinish(int, TScriptNode*, std::string& result) {
    result.clear();
    gFile->SaveFinish("SaveFinish");
    return 0;
}

// Obsolete: checks the file and the atom and writes nothing.
long double SaveInit(int, TScriptNode* node, std::string& result) {
    result.clear();
    if (!gFile->CheckOpen("SaveInit")) return 0;
    TAtom* atom = nullptr;
    // The order of the conditions matters: the atom is still null until AtomParameter has
    // succeeded.
    if (AtomParameter(node, 1, atom) && atom->Mother != nullptr) gFile->SaveInit();
    return 0;
}

// The template argument gives each variant its own function for the table: 1265 saves with false,
// 1287 with true. The result is 1 once the save has been called and 0 when no file is open.
template <bool Intermediate> long double SaveModel(int, TScriptNode*, std::string& result) {
    result.clear();
    if (!gFile->CheckOpen("SaveModel")) return 0;
    gFile->SaveModel(gInterpreter->Atoms->ModelAtom, Intermediate);
    return 1;
}

long double ExperimentSaveSettings(int, TScriptNode*, std::string& result) {
    result.clear();
    if (gFile->CheckOpen("ExperimentSaveSettings")) gFile->SaveExperimentSettings();
    return 0;
}

const TFunctionTableRow kSaveStatementRoutines[] = {
    {223, SaveAtom},
    {260, SaveWait},
    {369, SaveFinish},
    {454, SaveAtomEvents},
    {547, SaveInit},
    {551, SaveAtomConnect},
    {1086, ExperimentSaveSettings},
    {1265, SaveModel<false>},
    {1287, SaveModel<true>},
};

} // namespace

void RegisterSaveStatementBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kSaveStatementRoutines);
}

} // namespace kq
