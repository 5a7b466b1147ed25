#pragma once
// The loop aggregates of category Math: Mean, StDev, Sum, Minimum, Maximum, IndexMin, IndexMax,
// CountMatch, IndexMatch, IndexMatchClosest, IndexMatchRank and Correlation.

#include "kernel/script/interpreter.h"

namespace kq {

void RegisterAggregateBuiltins(TFunctionTable& table);

} // namespace kq
