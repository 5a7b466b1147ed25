#pragma once
// Start-up and shutdown of the core: what the program needs before its first script runs, made in
// the order of the application's start-up, and freed again in the reverse order.

#include <string>

namespace kq {

class TInterpreter;

// Puts the routines of the built-ins into an interpreter's function table. The built-ins lie above
// the core, so start-up is handed theirs (InitFunctionTable of builtins/function_table.h).
using TFunctionTableFill = void (*)(TInterpreter& interpreter);

// In this order: the preferences get their defaults, and WorkFolder (when not empty; a missing
// trailing "/" is added) becomes their work folder; the language texts that the stored "Application
// Language" names (9 when there is none) are loaded (LoadStartupLanguage); the interpreter
// (gInterpreter) is made with its categories, built-ins and named constants, and FillFunctionTable
// fills its function table; the random streams (gRandomGenerators) are made; the simulator
// (gSimulator) is made and reset with its events cleared, which opens "kq.his" in the work folder (a
// failure there is reported and start-up goes on); the preference items are registered; the
// interpreter gets the syntax help of every built-in. Call FinalizeCore before calling it again.
void InitializeCore(TFunctionTableFill fillFunctionTable, const std::string& workFolder = {});

// Loads the language texts of language Number; when its catalogue is missing, an error box names the
// file and the program goes on without texts. False then.
bool LoadStartupLanguage(int number);

// Frees the simulator, the random streams, the preference items and the interpreter; the globals
// become empty. Nothing happens when the core is not initialised.
void FinalizeCore();

} // namespace kq
