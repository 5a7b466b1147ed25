#pragma once
// The channel and network built-ins: channel counts and ranges, connections, opening and closing
// single channels or a whole side of an atom (opening pushes waiting atoms through), readiness and
// connection tests, channel names and styles, listening on inputs, and the least-cost route search
// over the channel network with its cost expression.

#include "builtins/function_table.h"

namespace kq {

void RegisterChannelBuiltins(TFunctionTable& table);

} // namespace kq
