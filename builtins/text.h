#pragma once
// The built-ins that make, take apart and compare texts: joining, length, substrings, searching,
// splitting at a separator, counting, trimming, comparing, character codes, fixed-width texts, the
// constant texts of line breaks and brackets, and language texts by number. Texts are byte strings:
// lengths and positions count bytes, from 1. A built-in that yields a text returns 0; one that yields
// a number leaves the text of the last parameter it evaluated as the call's text.

#include "builtins/function_table.h"

namespace kq {

void RegisterTextBuiltins(TFunctionTable& table);

} // namespace kq
