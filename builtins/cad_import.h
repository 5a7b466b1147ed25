#pragma once
// CAD import built-ins: the import of a DXF drawing with an import script, its wizard, and the
// conversion of files by their extension.

#include "builtins/function_table.h"

namespace kq {

void RegisterCadImportBuiltins(TFunctionTable& table);

} // namespace kq
