#pragma once
// The built-ins that expand text templates: texts with script blocks ".[" code "]." replaced by
// their values, once, as numbered table rows, or from a template file into an output file.

#include "builtins/function_table.h"

namespace kq {

void RegisterTemplateBuiltins(TFunctionTable& table);

} // namespace kq
