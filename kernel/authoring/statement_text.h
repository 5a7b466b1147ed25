#pragma once
// The text of a compiled statement as the debugger shows it: calls on one line while they fit in 80
// columns, otherwise one parameter per line, with the span of every node in that text.

#include <string>

#include "kernel/script/script_node.h"

namespace kq {

class TInterpreter;

inline constexpr int kStatementLineWidth = 80;

// Renders the statement whose topmost node is Top; names come from Interpreter (none without one).
TDebugNodeInfo RenderStatement(const TInterpreter* interpreter, const TScriptNode* top);

// The display block of the statement that holds Node, rendered and attached to its topmost node on
// first use; nullptr for a node without a link word.
TDebugNodeInfo* AttachDebugNodeInfo(TScriptNode* node, const TInterpreter* interpreter);

// The record of Node in Info; nullptr when Node is not part of that statement.
const TDisplayRecord* FindDisplayRecord(const TDebugNodeInfo& info, const TScriptNode* node);

} // namespace kq
