/*
 * Builds the core's global objects in the order they need each other and takes them down again.
 * The unique pointers here own the interpreter and the simulator; gInterpreter and gSimulator only
 * point at the same objects. The simulator is constructed with the interpreter, so it is created
 * after it and destroyed before it.
 */
#include "kernel/core_startup.h"

#include <memory>

#include "builtins/function_table.h"
#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"
#include "kernel/preferences.h"
#include "kernel/random_streams.h"
#include "kernel/simulator.h"

namespace kq {

namespace {

std::unique_ptr<TInterpreter> gCoreInterpreter;
std::unique_ptr<TSimulator> gCoreSimulator;

void SetDefaultsWithWorkFolder(const std::string& workFolder) {
    SetDefaultPreferences(gPreferences);
    if (workFolder.empty()) return;
    gPreferences.WorkDirectory = workFolder;
    // A folder "/work" becomes "/work/"; one that already ends in "/" stays as given.
    if (workFolder.back() != '/') gPreferences.WorkDirectory += '/';
}

void CreateInterpreter() {
    gCoreInterpreter = std::make_unique<TInterpreter>();
    TInterpreter& interpreter = *gCoreInterpreter;
    gInterpreter = &interpreter;
    RegisterFunctionCategories(interpreter);
    RegisterBuiltinFunctions(interpreter);
    RegisterNamedConstants(interpreter);
    InitFunctionTable(interpreter);
}

} // namespace

void InitializeCore(const std::string& workFolder) {
    SetDefaultsWithWorkFolder(workFolder);
    LoadLanguageModule(kDefaultLanguage);
    CreateInterpreter();
    gRandomGenerators = std::make_unique<TRandomGeneratorList>(kRandomStreamCount);
    gCoreSimulator = std::make_unique<TSimulator>(*gCoreInterpreter);
    gSimulator = gCoreSimulator.get();
    gSimulator->Reset(true);
    RegisterPreferenceItems();
    LoadSyntaxHelp(*gCoreInterpreter);
}

void FinalizeCore() {
    // The plain pointer is cleared first, so it does not point at a destroyed simulator.
    gSimulator = nullptr;
    gCoreSimulator.reset();
    gRandomGenerators.reset();
    gPreferenceItems.clear();
    gInterpreter = nullptr;
    gCoreInterpreter.reset();
}

} // namespace kq
