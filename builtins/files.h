#pragma once
// The built-ins of the category Files: the one current file of the program (gFile) for reading and
// writing lines of text and numbers, and the helpers that test, copy, rename, delete, list and
// search files, take paths apart and name the program, work and current folders.

#include "builtins/function_table.h"

namespace kq {

void RegisterFileBuiltins(TFunctionTable& table);

} // namespace kq
