// The fast compiler of plain statements, the shapes saved model files consist of. It builds the
// tree that CompileNode builds, in one pass over the prepared statement and without a text per
// call level, and resolves every name through the compiler's own look-ups in the compiler's order
// (number, text literal, variable, function). It takes a text only where the general compiler
// would neither rewrite it nor report an error; for anything else it gives nullptr and leaves the
// text to the general compiler as it is.

#include <algorithm>
#include <string_view>

#include "kernel/base/character_set.h"
#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

constexpr std::string_view kAssignment = ":=";

// Characters at which the operator rewrite splits a text, its arithmetic layer apart.
constexpr TCharacterSet kComparisonCharacters(":=<>&|^%");
constexpr TCharacterSet kArithmeticCharacters("*/-+");
constexpr TCharacterSet kBrackets("[]");
// Characters that cannot stand in the head of a call the compiler splits where the fast one does.
constexpr TCharacterSet kNoHeadCharacters(")[],");
constexpr TCharacterSet kNoTargetCharacters("()[],:=<>&|^%*/-+");
// Call levels kept free below the nesting limit, so that a plain text never meets the limit that
// the general compiler and its operator rewrite report.
constexpr std::int32_t kNestingReserve = 8;

// The literals and parentheses of a plain text, taken a character at a time: plain literals hold no
// bracket and are closed, parentheses balance.
struct TPlainNesting {
    int Parentheses = 0;
    bool Literal = false;

    // False when Ch breaks the plain nesting.
    bool Take(char ch) {
        if (Literal) {
            if (ch == '[') return false;
            Literal = ch != ']';
        } else if (ch == '[') {
            Literal = true;
        } else if (ch == ']' || (ch == ')' && --Parentheses < 0)) {
            return false;
        } else if (ch == '(') {
            ++Parentheses;
        }
        return true;
    }
    bool Outside() const { return !Literal && Parentheses == 0; }
};

// Calls OnParameter with each parameter of a parameter list, split at the commas outside literals
// and parentheses as the general compiler splits it. False, having stopped, when the list holds an
// empty parameter, a literal with a bracket inside or without its end, parentheses out of balance,
// or when OnParameter says false.
template <typename TOnParameter>
bool ForEachPlainParam(std::string_view list, TOnParameter&& onParameter) {
    std::size_t start = 0;
    TPlainNesting nesting;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || (nesting.Outside() && list[i] == ',')) {
            if (!nesting.Outside() || i == start) return false;
            if (!onParameter(list.substr(start, i - start))) return false;
            start = i + 1;
            continue;
        }
        if (!nesting.Take(list[i])) return false;
    }
    return true;
}

// The value of an assignment comes out of the operator rewrite unchanged: it does not start with a
// parenthesis, holds no comma and no operator outside its parentheses and literals (a number aside,
// whose sign the rewrite keeps), and its parentheses and literals are plain.
bool IsPlainValue(std::string_view value) {
    if (value.empty() || value.front() == '(') return false;
    TPlainNesting nesting;
    bool arithmetic = false;
    for (const char ch : value) {
        const bool inLiteral = nesting.Literal;
        if (!nesting.Take(ch)) return false;
        // Brackets and parentheses are in neither set, so only the characters outside are checked.
        if (!inLiteral && nesting.Outside()) {
            if (ch == ',' || kComparisonCharacters.Contains(ch)) return false;
            arithmetic = arithmetic || kArithmeticCharacters.Contains(ch);
        }
    }
    double number = 0;
    return nesting.Outside() && (!arithmetic || ReadDouble(value, number));
}

// The target of an assignment: a text that holds no operator, parenthesis, bracket or comma.
bool IsPlainTarget(std::string_view target) {
    return !target.empty() && !kNoTargetCharacters.AnyIn(target);
}

// Frees a tree being built unless it is released.
struct TPlainTree {
    PScriptNode Node;
    ~TPlainTree() { FreeExprNode(Node); }
    PScriptNode Release() {
        PScriptNode node = Node;
        Node = nullptr;
        return node;
    }
};

} // namespace

PScriptNode TInterpreter::CompilePlain(std::string_view text, std::int32_t depth) {
    // A literal is plain when it ends where it should and holds no bracket.
    if (!text.empty() && text.front() == '[' &&
        (text.size() < 2 || text.back() != ']' || kBrackets.AnyIn(text.substr(1, text.size() - 2))))
        return nullptr;
    if (PScriptNode constant = CompileConstant(text)) {
        if (fPlainConstants != nullptr)
            fPlainConstants->push_back(
                {static_cast<std::size_t>(text.data() - SourceText.data()), text.size(), constant});
        return constant;
    }
    if (TScriptVariable* variable = FindVariable(text)) {
        // A "(" in a plain text opens a call, so that its parentheses nest no deeper than its calls.
        if (text.find('(') != std::string_view::npos) return nullptr;
        PScriptNode node = NewNode(kNodeVariable);
        node->Variable = variable;
        return node;
    }
    return CompilePlainCall(text, depth);
}

// A call "Head(...)" or a bare name, whose head is found as a function; else an assignment.
PScriptNode TInterpreter::CompilePlainCall(std::string_view text, std::int32_t depth) {
    const std::int32_t level = depth + 1;
    if (level + kNestingReserve > gPreferences.ScriptNesting || text.starts_with("protectedcode"))
        return nullptr;
    const bool assignment = text.find(kAssignment) != std::string_view::npos;
    std::string_view head = text;
    std::string_view params;
    const bool call = text.back() == ')';
    if (call) {
        const std::size_t open = text.find('(');
        if (open == 0 || open == std::string_view::npos) return nullptr;
        head = text.substr(0, open);
        params = text.substr(open + 1, text.size() - open - 2);
        if (kNoHeadCharacters.AnyIn(head)) return nullptr;
    } else if (text.back() == ']') {
        // What stands before a trailing literal is a head the general compiler looks up too; only
        // an assignment of the literal is plain.
        const std::size_t open = text.rfind('[');
        head = open == std::string_view::npos ? std::string_view() : text.substr(0, open);
    } else if (text.find('(') != std::string_view::npos || LocalSyntax.HasLocalNames() ||
               (!assignment && text.find('.') != std::string_view::npos)) {
        // A bare name with a point may be a member shorthand ("c.Name"), which the compiler rewrites.
        return nullptr;
    }
    const int id = FunctionId(head);
    if (id == 0) return assignment ? CompilePlainAssignment(text, level) : nullptr;
    if (text.back() == ']') return nullptr;
    TPlainTree node{NewCallNode(id)};
    if (call && !AddPlainParams(node.Node, params, level)) return nullptr;
    if (!ArityFits(id, static_cast<int>(node.Node->Params.size()))) return nullptr;
    node.Node->ParamCount = static_cast<std::uint8_t>(node.Node->Params.size());
    return node.Release();
}

// "Target:=Value", which the operator rewrite turns into ":=(Target,Value)" unchanged otherwise.
PScriptNode TInterpreter::CompilePlainAssignment(std::string_view text, std::int32_t level) {
    const std::size_t at = text.find(kAssignment);
    const std::string_view target = text.substr(0, at);
    const std::string_view value = text.substr(at + kAssignment.size());
    if (!IsPlainTarget(target) || !IsPlainValue(value)) return nullptr;
    const int id = FunctionId(kAssignment);
    if (id == 0 || !ArityFits(id, 2)) return nullptr;
    TPlainTree node{NewCallNode(id)};
    node.Node->Params.reserve(2);
    for (const std::string_view param : {target, value}) {
        PScriptNode child = CompilePlain(param, level);
        if (child == nullptr) return nullptr;
        AddParam(node.Node, child);
    }
    node.Node->ParamCount = 2;
    return node.Release();
}

// The room reserved is one more than the commas of the list, those of inner calls and literals
// included: at least the parameters, in one allocation.
bool TInterpreter::AddPlainParams(PScriptNode node, std::string_view list, std::int32_t level) {
    node->Params.reserve(std::min<std::size_t>(std::count(list.begin(), list.end(), ',') + 1, kMaxCallParams));
    return ForEachPlainParam(list, [&](std::string_view param) {
        if (node->Params.size() == kMaxCallParams) return false;
        PScriptNode child = CompilePlain(param, level);
        if (child != nullptr) AddParam(node, child);
        return child != nullptr;
    });
}

} // namespace kq
