#pragma once
// The message, confirmation and input boxes of scripts. Without a display each gives the answer of a
// box closed at once: OK for a message, Cancel for a question, the initial value for an input.

#include "builtins/function_table.h"

namespace kq {

void RegisterDialogBuiltins(TFunctionTable& table);

} // namespace kq
