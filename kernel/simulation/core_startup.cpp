/*
 * Builds and tears down the core's long-lived objects. Three file-local unique_ptrs own the
 * interpreter, simulator and atoms clipboard, while gInterpreter, gSimulator and gAtomsClipboard
 * are plain pointers to the same objects. The simulator is constructed from the interpreter and
 * the clipboard from the simulator, so creation follows that order and FinalizeCore runs it
 * backwards.
 */
#include "kernel/simulation/core_startup.h"

#include <memory>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_store.h"
#include "kernel/simulation/atom_clipboard.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

std::unique_ptr<TInterpreter> gCoreInterpreter;
std::unique_ptr<TSimulator> gCoreSimulator;
std::unique_ptr<TAtomsClipboard> gCoreAtomsClipboard;

// The defaults, then what the user stored; a work folder given at start wins over the stored one.
void LoadPreferencesWithWorkFolder(const std::string& workFolder) {
    LoadPreferences(Settings(), gPreferences, gAppScheme);
    // Returning here keeps the stored folder and also guards back() below, which is undefined on
    // an empty string.
    if (workFolder.empty()) return;
    gPreferences.WorkDirectory = workFolder;
    // "/data/run" becomes "/data/run/", while "/data/run/" stays as it is.
    if (workFolder.back() != '/') gPreferences.WorkDirectory += '/';
}

void CreateInterpreter(TFunctionTableFill fillFunctionTable) {
    // On a second start without FinalizeCore, this assignment would free the old interpreter while
    // the simulator built on it still exists.
    gCoreInterpreter = std::make_unique<TInterpreter>();
    TInterpreter& interpreter = *gCoreInterpreter;
    gInterpreter = &interpreter;
    RegisterFunctionCategories(interpreter);
    RegisterBuiltinFunctions(interpreter);
    RegisterNamedConstants(interpreter);
    fillFunctionTable(interpreter);
}

} // namespace

bool LoadStartupLanguage(int number) {
    if (LoadLanguageModule(number)) return true;
    Environment().ShowError(LanguageModuleMissingText(number));
    return false;
}

void InitializeCore(TFunctionTableFill fillFunctionTable, const std::string& workFolder) {
    // The result is dropped, so a missing catalogue does not stop start-up.
    LoadStartupLanguage(ReadApplicationLanguage(Settings()));
    LoadPreferencesWithWorkFolder(workFolder);
    CreateInterpreter(fillFunctionTable);
    gRandomGenerators = std::make_unique<TRandomGeneratorList>(kRandomStreamCount);
    gCoreSimulator = std::make_unique<TSimulator>(*gCoreInterpreter);
    gSimulator = gCoreSimulator.get();
    gSimulator->Reset(true);
    gCoreAtomsClipboard = std::make_unique<TAtomsClipboard>(*gSimulator);
    gAtomsClipboard = gCoreAtomsClipboard.get();
    RegisterPreferenceItems();
    LoadSyntaxHelp(*gCoreInterpreter);
}

void FinalizeCore() {
    // Each global is emptied before its owner is reset, so destructors cannot reach a
    // half-destroyed object through it.
    gAtomsClipboard = nullptr;
    gCoreAtomsClipboard.reset();
    gSimulator = nullptr;
    gCoreSimulator.reset();
    gRandomGenerators.reset();
    gPreferenceItems.clear();
    gInterpreter = nullptr;
    gCoreInterpreter.reset();
}

} // namespace kq
