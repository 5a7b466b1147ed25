#pragma once
// A line of a data file read as a value (FileNumRead, FileNumReadA): the line is an expression of
// constants, variables, operators and built-ins that only compute. Anything else it would call runs
// not at all: a data file must not act on the model or the program through a read.

#include <string>
#include <string_view>

namespace kq {

class TInterpreter;

// The value of Line, its text result in ResultText. A line that calls a built-in that does more than
// compute, or a user function, reads 0 and is reported naming Caller; so is one that does not compile.
long double EvaluateDataLine(TInterpreter& interpreter, const std::string& caller, std::string_view line,
                             std::string& resultText);

} // namespace kq
