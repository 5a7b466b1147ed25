#pragma once
// The DDE, OLE document and late-bound automation built-ins: one DDE conversation of their own,
// document windows by name, automation objects created by program identifier and called by name,
// and the type-library windows.

#include "builtins/function_table.h"

namespace kq {

// The slot (1..20) of the built-ins' DDE conversation in the links' table; 0 while none is open.
extern int gDdeConversation;

void RegisterOleDdeBuiltins(TFunctionTable& table);

} // namespace kq
