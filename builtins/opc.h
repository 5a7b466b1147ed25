#pragma once
// OPC built-ins: connections to OPC servers, groups and items, reads and writes, properties,
// configurations, the browser, and data changes that fire an atom's OnEvent.

#include "builtins/function_table.h"

namespace kq {

void RegisterOpcBuiltins(TFunctionTable& table);

// The start-up and shutdown of the OPC state: no registrations, error mode 0, no last error.
void ResetOpcBuiltinState();

} // namespace kq
