#pragma once
// Built-ins that run further script (a text, a file, a section, a model file), install the per-frame
// script, report script errors, switch the debugger, time an expression and show or arrange the
// compiled form of a text.

#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/services/environment_services.h"

namespace kq {

void RegisterScriptExecutionBuiltins(TFunctionTable& table);

// The syntax window's trees of the statements of Text: control characters and blanks removed, one
// tree per statement, language text 5108 for a statement that does not compile. Protected code is
// shown in its protected form.
std::vector<TSyntaxTreeItem> BuildSyntaxTrees(TInterpreter& interpreter, const std::string& text);

// True when every statement of Text compiles (the syntax window's check without the tree).
bool CheckScriptSyntax(TInterpreter& interpreter, const std::string& text);

} // namespace kq
