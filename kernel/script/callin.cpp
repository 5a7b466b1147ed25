/*
 * Lets library code call back into the interpreter through one dispatcher with three plain
 * integers, which stores numbers for CallInParam, runs a built-in by its number or evaluates
 * script text. Result texts go out in static buffers, so each holds only until the next result of
 * its kind. CallOutside and CallInDispatch work as a pair: an exception raised in a call-in is
 * held while the library's frames are on the stack and raised again once the library has returned.
 */
#include "kernel/script/callin.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/trace.h"

// The signature and limits that outside code is built against must agree with the kernel's own; a
// mismatch stops the build.
static_assert(std::is_same_v<decltype(&CallInDispatch), KqCallInDispatch>);
static_assert(kq::kMaxCallParams == KQ_CALLIN_MAX_PARAMS && kq::kBuiltinCount == KQ_CALLIN_LAST_FUNCTION);

namespace kq {

std::array<double, kCallInParamCount> gCallInParams{};

namespace {

using TResultBuffer = std::array<char, KQ_CALLIN_RESULT_SIZE>;

TResultBuffer gDispatchResult{};
// A buffer of its own keeps a DDE request from overwriting a result that a library still reads.
TResultBuffer gDdeResult{};

// The call node of call-ins and its constant parameters, filled anew for each call. The parameter
// list never reallocates, so a call-in made while an outer one runs leaves no dangling parameter.
std::array<TScriptNode, kMaxCallParams> gCallInConstants;
TScriptNode gCallInNode = [] {
    TScriptNode node;
    node.Params.reserve(kMaxCallParams);
    return node;
}();

// The library calls in progress, and the first exception a call-in raised during the innermost one.
int gOutsideDepth = 0;
std::exception_ptr gHeldError;

// The text, or the number as text when the text is empty.
std::string ResultText(long double number, const std::string& text) {
    return text.empty() ? FormatShortest(number) : text;
}

// Text, one extra zero character and the terminator, cut to fit the buffer.
const char* FillResult(TResultBuffer& buffer, const std::string& text) {
    // Two places are kept for the zeros, so a text longer than the buffer size less 2 loses its
    // end.
    const std::size_t length = std::min(text.size(), buffer.size() - 2);
    std::memcpy(buffer.data(), text.data(), length);
    buffer[length] = '\0';
    buffer[length + 1] = '\0';
    return buffer.data();
}

intptr_t AsResult(const char* result) {
    return reinterpret_cast<intptr_t>(result);
}

void Report(const std::string& text) {
    if (gInterpreter != nullptr)
        gInterpreter->ReportError(text);
    else
        AddTraceLine(text, true);
}

intptr_t CallInSetParams(const double* params, intptr_t count) {
    if (params == nullptr || count <= 0) return 0;
    // Numbers beyond the array are ignored; after a shorter list, the remaining places keep their
    // earlier values.
    const auto n = static_cast<std::size_t>(std::min<intptr_t>(count, kCallInParamCount));
    std::copy_n(params, n, gCallInParams.begin());
    return 0;
}

// Parameter Index of the call node from Param; raises for an unknown type.
void FillConstant(int index, const KqCallInParam& param) {
    TScriptNode& constant = gCallInConstants[static_cast<std::size_t>(index)];
    constant = TScriptNode{};
    if (param.Type == KQ_PARAM_TEXT) {
        // A null pointer gives an empty text here, while a number without data falls through to
        // the error.
        constant.Flags = kNodeText;
        if (param.Data != nullptr) constant.Text = static_cast<const char*>(param.Data);
    } else if (param.Type == KQ_PARAM_NUMBER && param.Data != nullptr) {
        constant.Flags = kNodeNumber;
        constant.Value = *static_cast<const double*>(param.Data);
    } else {
        throw std::runtime_error("Wrong parameter type passed to Korvantile Velastro.");
    }
}

intptr_t CallInCallFunction(intptr_t id, intptr_t count, const KqCallInParam* params) {
    // The range is tested on the wide integer first, as the cast to int could turn an id far out
    // of range into a valid one.
    const TSyntax* syntax =
        id >= 1 && id <= kBuiltinCount ? gInterpreter->Syntax(static_cast<int>(id)) : nullptr;
    if (syntax == nullptr) {
        Report("Invalid function index specified.");
        return 0;
    }
    if (count < syntax->MinParams || count > syntax->MaxParams || (count > 0 && params == nullptr)) {
        Report("Incorrect number of parameters specified.");
        return 0;
    }
    gCallInNode.Params.clear();
    for (int k = 0; k < count; ++k) {
        FillConstant(k, params[k]);
        gCallInNode.Params.push_back(&gCallInConstants[static_cast<std::size_t>(k)]);
    }
    gCallInNode.ParamCount = static_cast<std::uint8_t>(count);
    gCallInNode.FunctionId = static_cast<std::uint16_t>(id);
    gCallInNode.Routine = gInterpreter->FunctionTable[static_cast<std::size_t>(id)];
    std::string text;
    const long double number = gCallInNode.Routine(static_cast<int>(count), &gCallInNode, text);
    return AsResult(FillResult(gDispatchResult, ResultText(number, text)));
}

intptr_t CallInEvaluateText(const char* script) {
    std::string text;
    const long double number = gInterpreter->ExecuteCommand(script, text);
    return AsResult(FillResult(gDispatchResult, ResultText(number, text)));
}

intptr_t Route(intptr_t first, intptr_t second, intptr_t third) {
    if (first == KQ_CALLIN_SET_PARAMS) return CallInSetParams(reinterpret_cast<const double*>(second), third);
    // Small values are function numbers, larger ones the address of a script text. Apart from the
    // code tested above, 0 and negative values also go this way and are reported as an invalid
    // index.
    if (first <= kBuiltinCount)
        return CallInCallFunction(first, second, reinterpret_cast<const KqCallInParam*>(third));
    return CallInEvaluateText(reinterpret_cast<const char*>(first));
}

// An exception outside any library call has no built-in to report it: its message is reported here.
void ReportUnheld(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
    }
}

} // namespace

double CallInParam(int index) {
    return index >= 1 && index <= kCallInParamCount ? gCallInParams[static_cast<std::size_t>(index - 1)]
                                                    : 0.0;
}

void CallOutside(const std::function<void()>& call) {
    // Sets aside an error held for an enclosing library call, so that the call-ins of this one are
    // not refused because of it.
    const std::exception_ptr outer = std::exchange(gHeldError, nullptr);
    ++gOutsideDepth;
    try {
        call();
    } catch (...) {
        --gOutsideDepth;
        // The call's own exception wins: one held meanwhile is dropped and the outer one put back.
        gHeldError = outer;
        throw;
    }
    --gOutsideDepth;
    // The outer state is back in place before the error is raised, so the enclosing call finds its
    // own.
    const std::exception_ptr held = std::exchange(gHeldError, outer);
    if (held) std::rethrow_exception(held);
}

void EvaluateToTextCallback(const std::string& text, std::string& result) {
    std::string scriptText;
    const long double number = gInterpreter->ExecuteUserEvent(text, scriptText);
    result = ResultText(number, scriptText);
}

} // namespace kq

intptr_t CallInDispatch(intptr_t first, intptr_t second, intptr_t third) {
    using namespace kq;
    // Once an error is held, the library's further call-ins do nothing and return 0 until
    // CallOutside raises it.
    if (gHeldError || gInterpreter == nullptr) return 0;
    try {
        return Route(first, second, third);
    } catch (...) {
        // The exception must not pass through the library's frames. Within CallOutside it is held
        // for the rethrow there; otherwise nothing would raise it later, so it is reported at
        // once.
        if (gOutsideDepth > 0)
            gHeldError = std::current_exception();
        else
            ReportUnheld(std::current_exception());
        return 0;
    }
}

const char* DdeEvaluateCallback(const char* text) {
    using namespace kq;
    std::string result;
    const long double number = gInterpreter->ExecuteCommand(text != nullptr ? text : "", result);
    return FillResult(gDdeResult, ResultText(number, result));
}
