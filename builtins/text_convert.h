#pragma once
// The built-ins that turn numbers into texts and back: fixed-point formatting, the shortest form of
// a number, reading a number from a text, the parameter-list texts that carry several values in one
// text, the four-byte packing of a 32-bit integer and colours as hexadecimal digits.

#include "builtins/function_table.h"

namespace kq {

void RegisterTextConversionBuiltins(TFunctionTable& table);

} // namespace kq
