#pragma once
// The language core of Q7 Script: operators, control flow, assignment and variables. Parameters are
// evaluated lazily by each built-in in its own order; truth is the number 1 exactly; the call's text
// is the text of the parameter evaluated last unless a built-in sets it.

#include "kernel/script/interpreter.h"

namespace kq {

// Arithmetic, comparison, logical and bitwise operators (builtins/core.cpp).
void RegisterCoreBuiltins(TFunctionTable& table);
// If, Do, the loops and their counters, Case, InList (builtins/core_control.cpp).
void RegisterCoreControlBuiltins(TFunctionTable& table);
// Set, :=, Inc, Dec, p, ParamCount, Dim, VariableExists (builtins/core_variables.cpp).
void RegisterCoreVariableBuiltins(TFunctionTable& table);

} // namespace kq
