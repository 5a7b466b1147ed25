#pragma once
// Built-ins that reach devices: serial ports by number (open, line settings, write, read, and a
// listen mode that runs a script for every piece received) and the RCX brick through the infrared
// tower. The ports and the tower belong to the links; these pick up parameters and turn the answers
// into numbers and texts.

#include "builtins/function_table.h"

namespace kq {

void RegisterSerialPortBuiltins(TFunctionTable& table);

} // namespace kq
