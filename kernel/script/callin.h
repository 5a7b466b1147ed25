#pragma once
// The call-in interface: how code outside the program runs script. User libraries get CallInDispatch
// on every call into them (the contract library authors see is include/kq_callin.h); the DDE support
// gets DdeEvaluateCallback; EvaluateToTextCallback is the program's own hook that runs a script text
// and gives its result as text.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "include/kq_callin.h"

namespace kq {

inline constexpr int kCallInParamCount = 65535;

// The call-in data that a library hands over and gData reads: entry n (1..65535) is at index n - 1.
extern std::array<double, kCallInParamCount> gCallInParams;
// Entry Index of the call-in data; 0 for an index outside 1..65535.
double CallInParam(int index);

// Runs Call, a call of an outside library that was handed CallInDispatch. An exception that a call-in
// raises meanwhile (a script error, the debugger's abort) must not unwind through the library's frames:
// it is held, later call-ins of this call return at once, and it is raised here once Call has returned.
void CallOutside(const std::function<void()>& call);

// Runs Text as user-event code; Result is its text, or its number as text when the text is empty.
void EvaluateToTextCallback(const std::string& text, std::string& result);

} // namespace kq

extern "C" {
// See include/kq_callin.h.
intptr_t CallInDispatch(intptr_t first, intptr_t second, intptr_t third);
// Runs Text as command code; its result in the form of a call-in result, valid until the next call.
const char* DdeEvaluateCallback(const char* text);
}
