#pragma once
// The assignment dispatcher of Set, := , Inc and Dec: a statement names a reader built-in as its
// target (Set(Att(1), 5)) and the value is written to where that reader reads. The target call is
// never evaluated as an expression; its parameters say which atom, attribute, label or cell.

#include <span>
#include <string>

#include "kernel/script/script_node.h"

namespace kq {

// One assignment as a target writer receives it.
struct TAssignment {
    TScriptNode* Call;   // the Set or := call
    TScriptNode* Target; // its parameter 1, the reader call naming the target
    const std::string& Text;
    long double Value;
};

// Writes an assignment to where one settable reader reads.
using TTargetWriter = void (*)(const TAssignment& assignment);

struct TTargetRow {
    int Id; // the reader's function id
    TTargetWriter Write;
};

// Registers the writers of the settable readers of one family of built-ins; their registration
// function calls it next to ApplyRoutineRows. A settable reader without a writer reports that it
// cannot be set yet.
void ApplyTargetRows(std::span<const TTargetRow> rows);

// The settable readers whose writers come with their own families of built-ins.
std::span<const int> FamilyTargetIds();
// True when a writer is registered for reader Id.
bool HasTargetWriter(int id);

// Writes Value and Text (the number and text of Node's parameter 2, already evaluated) to the target
// named by Node's parameter 1. A target that is neither settable nor a script variable is reported
// with language text 3544 and its function id; nothing changes then.
void SetTargetValue(TScriptNode* node, const std::string& text, long double value);

// Adds Delta to the number attribute, label or number variable named by Node's parameter 1; the
// new value, 0 when nothing changed (language text 3545 for an attribute without a number, 3546 for
// any other target).
long double IncrementTarget(TScriptNode* node, long double delta);

} // namespace kq
