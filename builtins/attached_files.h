#pragma once
// The built-ins of the attached file of an atom: every atom has its own text-file channel, named by
// SetAttachedFilename and opened, read, written and closed by its code. Writes go to the file at
// once.

#include "builtins/function_table.h"

namespace kq {

void RegisterAttachedFileBuiltins(TFunctionTable& table);

} // namespace kq
