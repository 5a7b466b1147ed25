#pragma once
// User libraries: External calls the fixed library kqUserDll.so; LoadLibrary, FreeLibrary, UseLibrary
// and CallLibrary call libraries a model loads by file name; GenerateDLLFuncIndices writes the built-in
// ids as named constants for library authors. Every call hands the library CallInDispatch
// (kernel/script/callin.h); the entry points are described in include/kq_callin.h.

#include <string>
#include <vector>

#include "builtins/function_table.h"

namespace kq {

void RegisterUserLibraryBuiltins(TFunctionTable& table);

// Binds FileName as the fixed user library of External, releasing the one bound before; an empty name
// only releases it. False, with the loader's reason in Error, when the file cannot be loaded or has no
// entry point External. Without a binding, External binds kqUserDll.so beside the program on first use.
bool BindUserDll(const std::string& fileName, std::string& error);

// The id lists for library authors: language 1 Pascal, 2 C; empty for another language. The first line
// names the program version; then one line per id 1..1289 giving "KQFUNC_" + the built-in's name, upper
// case, operator characters spelt as words. A name that still cannot stand as an identifier (a reserved
// id, "%", "^") gets a commented-out line, so that the list compiles.
std::vector<std::string> FunctionIdLines(const TInterpreter& interpreter, int language);

} // namespace kq
