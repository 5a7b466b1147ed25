// Control flow: If, Do, Case, InList and the loops with their counters Count, mcX and mcY.

#include <cstdint>
#include <string>

#include "builtins/core.h"
#include "builtins/function_table.h"
#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/loop_counter.h"

namespace kq {

namespace {

constexpr int kMaxCaseSelector = 254;

// Only the branch taken is evaluated; a condition other than exactly 1 is false.
long double If(int paramCount, TScriptNode* node, std::string& text) {
    if (Num(node, 1, text) == 1) return Num(node, 2, text);
    return paramCount == 3 ? Num(node, 3, text) : 0;
}

long double Do(int paramCount, TScriptNode* node, std::string& text) {
    return gInterpreter->EvalParamsInSequence(node, paramCount, text);
}

long double Repeat(int, TScriptNode* node, std::string& text) {
    TLoopCounterKeeper keeper(gInterpreter->LoopCounter);
    std::int32_t count = 0;
    if (!CountParam(node, 1, text, count)) return 0;
    long double result = 0;
    for (std::int64_t round = 1; round <= count; ++round) {
        gInterpreter->LoopCounter = static_cast<std::int32_t>(round);
        result = Num(node, 2, text);
    }
    return result;
}

// The counted loop of LoopUntil: before each round the loop counter is the round number; the loop
// ends when Rounds reaches 0 (a negative Rounds never does) or when parameter 1 is not 0; otherwise
// parameter 2 runs. The value of the last run of parameter 2, 0 when it never ran.
long double RunLoopUntil(TScriptNode* node, std::string& text, std::int32_t rounds) {
    TLoopCounterKeeper keeper(gInterpreter->LoopCounter);
    long double result = 0;
    for (std::int64_t round = 1;; ++round) {
        gInterpreter->LoopCounter = static_cast<std::int32_t>(round);
        if (rounds == 0 || Num(node, 1, text) != 0) break;
        result = Num(node, 2, text);
        if (rounds > 0) --rounds;
    }
    return result;
}

// The loop's evaluations go to a text of their own, so the call's text is not theirs.
long double LoopUntil(int paramCount, TScriptNode* node, std::string& text) {
    const std::int32_t limit = paramCount == 3 ? Int(node, 3, text) : -1;
    gInterpreter->SavedLoopCounter = gInterpreter->LoopCounter;
    std::string loopText;
    const long double result = RunLoopUntil(node, loopText, limit);
    gInterpreter->LoopCounter = gInterpreter->SavedLoopCounter;
    return result;
}

long double Case(int, TScriptNode* node, std::string& text) {
    const std::int32_t selector = Int(node, 1, text);
    if (selector <= 0 || selector > kMaxCaseSelector) return 0;
    return Num(node, selector + 1, text);
}

// One value as the text comparison of InList sees it: its text, or its number in shortest form
// when it has no text, so that a number never equals an empty text.
struct TListValue {
    long double Number = 0;
    std::string Text;

    std::string ValueText() const { return Text.empty() ? FormatShortest(Number) : Text; }
};

TListValue EvalListValue(TScriptNode* node, int index) {
    TListValue value;
    value.Number = Num(node, index, value.Text);
    return value;
}

// The position of the first of parameters 2 .. ParamCount equal to parameter 1 (parameter 2 is 1),
// 0 when none is. A non-zero parameter 1 compares numbers, a zero with a text compares texts
// exactly; a zero without text lets parameter 2 decide the mode (and matches it only when that is
// a zero without text too). Candidates after a match are not evaluated.
std::int32_t MatchParamInList(TScriptNode* node, int paramCount) {
    const TListValue wanted = EvalListValue(node, 1);
    bool compareTexts = wanted.Number == 0;
    int first = 2;
    if (wanted.Number == 0 && wanted.Text.empty()) {
        const TListValue decider = EvalListValue(node, 2);
        if (decider.Number == 0 && decider.Text.empty()) return 1;
        compareTexts = decider.Number == 0;
        first = 3;
    }
    const std::string wantedText = wanted.ValueText();
    for (int index = first; index <= paramCount; ++index) {
        const TListValue candidate = EvalListValue(node, index);
        if (compareTexts ? candidate.ValueText() == wantedText : candidate.Number == wanted.Number)
            return index - 1;
    }
    return 0;
}

long double InList(int paramCount, TScriptNode* node, std::string&) {
    return MatchParamInList(node, paramCount);
}

long double Count(int, TScriptNode*, std::string&) {
    return gInterpreter->LoopCounter;
}

// Columns are evaluated anew for every row.
long double MatrixRepeat(int, TScriptNode* node, std::string& text) {
    TInterpreter& interpreter = *gInterpreter;
    interpreter.SavedMatrixLoopX = interpreter.MatrixLoopX;
    std::int32_t rows = 0;
    if (!CountParam(node, 1, text, rows)) rows = 0;
    long double result = 0;
    for (std::int64_t x = 1; x <= rows; ++x) {
        interpreter.MatrixLoopX = static_cast<std::int32_t>(x);
        interpreter.SavedMatrixLoopY = interpreter.MatrixLoopY;
        std::int32_t columns = 0;
        if (!CountParam(node, 2, text, columns)) break;
        for (std::int64_t y = 1; y <= columns; ++y) {
            interpreter.MatrixLoopY = static_cast<std::int32_t>(y);
            result = Num(node, 3, text);
        }
        interpreter.MatrixLoopY = interpreter.SavedMatrixLoopY;
    }
    interpreter.MatrixLoopX = interpreter.SavedMatrixLoopX;
    return result;
}

long double MatrixX(int, TScriptNode*, std::string&) {
    return gInterpreter->MatrixLoopX;
}

long double MatrixY(int, TScriptNode*, std::string&) {
    return gInterpreter->MatrixLoopY;
}

const TFunctionTableRow kCoreControlRoutines[] = {
    {3, Repeat},    {4, If},        {23, Do},      {87, LoopUntil},
    {88, Case},     {154, Count},   {433, InList}, {771, MatrixRepeat},
    {772, MatrixX}, {773, MatrixY},
};

} // namespace

void RegisterCoreControlBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kCoreControlRoutines);
}

} // namespace kq
