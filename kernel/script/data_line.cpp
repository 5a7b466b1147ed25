#include "kernel/script/data_line.h"

#include <algorithm>
#include <iterator>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"

namespace kq {

namespace {

// The built-ins a data line may call: each only computes its result from its parameters (and reads
// the model's units or a loop counter of its own); none writes a variable, an atom, a file or a window.
constexpr std::string_view kComputingBuiltins[] = {
    // operators and logic
    "+", "-", "*", "/", "^", "%", "int", "=", "<>", "<", ">", "<=", ">=", "And", "Or", "Not", "|", "&", "If",
    // text
    "String", "Concat", "StringLength", "StringCopy", "StringPos", "StrSeparate", "SubstrCount", "StripString",
    "ValueToString", "CompareText",
    // mathematics
    "Round", "Min", "Max", "Mod", "Sin", "Cos", "Tan", "Ln", "Log", "Exp", "Sqrt", "Sqr", "Power", "Abs",
    "Frac", "Trunc", "Ceil", "Factorial", "Pi", "ArcTan", "aTan2", "ArcCos", "ArcSin", "Sign", "DiffSign",
    "Sum", "Mean", "StDev", "Minimum", "Maximum", "Count",
    // units
    "mm", "cm", "km", "Mins", "hr", "kmh", "Inch", "Feet", "Yard", "Mile", "mph", "PerHour", "PerMinute",
    "PerSecond", "cMin",
};

bool Computes(const TInterpreter& interpreter, int functionId) {
    if (functionId < 1 || functionId > kBuiltinCount) return false; // user functions
    const std::string name = interpreter.FunctionName(functionId);
    return std::any_of(std::begin(kComputingBuiltins), std::end(kComputingBuiltins),
                       [&name](std::string_view allowed) { return NamesEqualIgnoringCase(name, allowed); });
}

// The first call of Tree that a data line may not make; nullptr when there is none.
const TScriptNode* FirstForbiddenCall(const TInterpreter& interpreter, const TScriptNode* tree) {
    if (tree->Flags & (kNodeNumber | kNodeText | kNodeVariable)) return nullptr;
    if (!Computes(interpreter, tree->FunctionId)) return tree;
    for (const TScriptNode* param : tree->Params)
        if (const TScriptNode* forbidden = FirstForbiddenCall(interpreter, param)) return forbidden;
    return nullptr;
}

// A compiled line, freed however its evaluation ends.
struct TLineTree {
    PScriptNode Node;
    ~TLineTree() { FreeExprNode(Node); }
};

} // namespace

long double EvaluateDataLine(TInterpreter& interpreter, const std::string& caller, std::string_view line,
                             std::string& resultText) {
    resultText.clear();
    long double number = 0;
    if (ReadNumber(line, number)) return number;
    TLineTree tree{interpreter.CompileText(line)};
    if (tree.Node == nullptr) return 0;
    if (const TScriptNode* forbidden = FirstForbiddenCall(interpreter, tree.Node)) {
        interpreter.ReportError(caller + " reads 0: the line \"" + std::string(line) + "\" calls \"" +
                                interpreter.FunctionName(forbidden->FunctionId) +
                                "\", which a line of data may not run");
        return 0;
    }
    return interpreter.EvaluateGuarded(tree.Node, resultText);
}

} // namespace kq
