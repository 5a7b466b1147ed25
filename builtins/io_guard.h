#pragma once
// The file built-ins run their operating-system steps through GuardedIo: a failure there (a file
// that cannot be created, read, written or renamed) is reported naming the built-in, as the guarded
// evaluation reports an error raised under a built-in, and the call yields its failure result. The
// debugger's abort is no std::exception and passes through.

#include <exception>

#include "kernel/script/interpreter.h"

namespace kq {

template <typename TAction> long double GuardedIo(TScriptNode* node, long double failure, TAction&& action) {
    try {
        return action();
    } catch (const std::exception&) {
        gInterpreter->ReportEvaluationException(node, std::current_exception());
        return failure;
    }
}

} // namespace kq
