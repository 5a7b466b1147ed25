// Each aggregate takes the count n (parameter 1) and evaluates its expression (parameter 2) for the
// loop counter 1 .. n; the texts of these evaluations do not reach the call's text.

#include "builtins/aggregates.h"

#include <cstdint>
#include <string>

#include "builtins/function_table.h"
#include "kernel/script/builtin_support.h"

namespace kq {

namespace {

constexpr int kIndexMatchRankId = 213;

long double LoopAggregate(int, TScriptNode* node, std::string&) {
    std::string work;
    std::int32_t count = 0;
    if (!CountParam(node, 1, work, count)) return 0;
    const std::int32_t rank = node->FunctionId == kIndexMatchRankId ? Int(node, 4, work) : 0;
    return gInterpreter->EvalLoopAggregate(count, node->FunctionId, node, work, rank);
}

const TFunctionTableRow kAggregateRoutines[] = {
    {203, LoopAggregate}, {204, LoopAggregate}, {205, LoopAggregate}, {206, LoopAggregate},
    {207, LoopAggregate}, {208, LoopAggregate}, {209, LoopAggregate}, {210, LoopAggregate},
    {211, LoopAggregate}, {212, LoopAggregate}, {213, LoopAggregate}, {589, LoopAggregate},
};

} // namespace

void RegisterAggregateBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kAggregateRoutines);
}

} // namespace kq
