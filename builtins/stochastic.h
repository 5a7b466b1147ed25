#pragma once
// The built-ins of the category Stochastic: samplers that draw from the numbered random streams,
// and the reading and resetting of a stream's seed and switches. Every sampler takes its
// distribution's parameters first and, last and optional, the stream number (stream 1 when it is
// missing, 0 or out of range). The streams of gRandomGenerators must exist.

#include "builtins/function_table.h"

namespace kq {

void RegisterStochasticBuiltins(TFunctionTable& table);

} // namespace kq
