#pragma once
// The resource built-ins that look resources up by name or id, open the resource dialogs and play
// the sounds of the sound system.

#include "builtins/function_table.h"

namespace kq {

void RegisterResourceLookupBuiltins(TFunctionTable& table);

} // namespace kq
