#pragma once
// The Edit dialog built-ins: edit-field definitions registered by name with a field type, and the
// dialog (or wizard) an atom's edit code opens with one Ef row per field.

#include "builtins/function_table.h"

namespace kq {

void RegisterEditDialogBuiltins(TFunctionTable& table);

} // namespace kq
