// The Q7 Script compiler: one prepared statement to a call tree of script nodes. A text is a
// number, a text literal, a script variable or a call Name(p1,...,pn); infix operators are turned
// into calls only when the head of a text is not a known name.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/scramblers.h"
#include "kernel/script/atom_access.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_prepare.h"
#include "kernel/script/text_slots.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

constexpr int kTextNestedTooDeeply = 3780;
constexpr int kTextUnknownName = 3009, kTextInStatement = 3010;

// Sets a byte for the lifetime of the guard and puts the old value back, also on exceptions.
class TByteOverride {
public:
    TByteOverride(std::uint8_t& target, std::uint8_t value) : fTarget(target), fSaved(target) {
        fTarget = value;
    }
    ~TByteOverride() { fTarget = fSaved; }
    TByteOverride(const TByteOverride&) = delete;
    TByteOverride& operator=(const TByteOverride&) = delete;

private:
    std::uint8_t& fTarget;
    std::uint8_t fSaved;
};

bool IsDebugStatePositive(std::uint8_t state) {
    return (state & kDebugNotDebuggable) == 0 && (state & kDebugModeMask) != 0;
}

// The position of the "[" that matches the "]" at Close, or npos.
std::size_t MatchingOpenBracket(const std::string& text, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (text[i] == ']')
            ++depth;
        else if (text[i] == '[' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The position of the "(" that matches the ")" at the end of Text, or npos; literals are skipped.
std::size_t MatchingOpenParenthesis(const std::string& text) {
    int depth = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == ']') {
            i = MatchingOpenBracket(text, i);
            if (i == std::string::npos) return i;
        } else if (text[i] == ')') {
            ++depth;
        } else if (text[i] == '(' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// The length of the member-shorthand prefix of Text ("c", "Main", "model"), 0 when none applies.
std::size_t MemberPrefixLength(const std::string& text) {
    std::size_t prefix = 0;
    if (text.size() > 2 && text[1] == '.' &&
        std::string_view("aciACI").find(text[0]) != std::string_view::npos)
        prefix = 1;
    else if (text.size() > 5 && text[4] == '.' && StartsWithIgnoringCase(text, "main"))
        prefix = 4;
    else if (text.size() > 6 && text[5] == '.' && StartsWithIgnoringCase(text, "model"))
        prefix = 5;
    if (prefix != 0 && text.find_first_of("*+-/:<=>", prefix) != std::string::npos) return 0;
    return prefix;
}

// Takes the next parameter from the front of Rest: up to the first "," outside literals and
// parentheses, at least one character.
std::string TakeParameter(std::string& rest) {
    int brackets = 0;
    int parentheses = 0;
    std::size_t end = 1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char ch = rest[i];
        if (ch == '[')
            ++brackets;
        else if (ch == ']')
            --brackets;
        else if (brackets == 0 && ch == '(')
            ++parentheses;
        else if (brackets == 0 && ch == ')')
            --parentheses;
        end = i + 1;
        if (i > 0 && ch == ',' && brackets == 0 && parentheses == 0) {
            end = i;
            break;
        }
    }
    std::string parameter = rest.substr(0, end);
    rest.erase(0, end < rest.size() ? end + 1 : end);
    return parameter;
}

// The deepest nesting of parentheses outside literals; every level costs at least one level of
// compiling, so a text nested beyond the limit is refused before the work starts.
int ParenthesisDepth(const std::string& text) {
    int brackets = 0;
    int parentheses = 0;
    int deepest = 0;
    for (const char ch : text) {
        if (ch == '[')
            ++brackets;
        else if (ch == ']')
            --brackets;
        else if (brackets == 0 && ch == '(')
            deepest = std::max(deepest, ++parentheses);
        else if (brackets == 0 && ch == ')')
            --parentheses;
    }
    return deepest;
}

std::string QuotedName(const std::string& name) {
    return " \"" + name + "\" ";
}

} // namespace

std::string ExtractCallHead(const std::string& text) {
    if (text.empty()) return text;
    std::size_t open = std::string::npos;
    if (text.back() == ')')
        open = MatchingOpenParenthesis(text);
    else if (text.back() == ']')
        open = MatchingOpenBracket(text, text.size() - 1);
    else
        return text;
    if (open == std::string::npos || open == 0) return {};
    return text.substr(0, open);
}

int TLocalSyntax::Resolve(std::string& text, std::string& head) {
    const bool bareName = !head.empty() && text == head && HasLocalNames();
    const int storedItem = bareName && Instance != nullptr ? Instance->IndexOfStoredItem(text) : 0;
    const int attribute =
        bareName && storedItem == 0 && Atom != nullptr ? AttributeIndexByName(*Atom, text) : 0;
    const int functionId = fOwner.FunctionId(head);
    if (storedItem == 0 && attribute == 0) return functionId;
    if (functionId != 0) {
        const std::string context = Atom != nullptr
                                        ? GetLangText(3030) + " " + AtomName(*Atom) + " (" +
                                              GetLangText(3031) + std::to_string(AtomNumber(*Atom)) + ") "
                                        : std::string();
        fOwner.ReportError(context + GetLangText(3007) + QuotedName(head) + GetLangText(3008));
    }
    if (storedItem != 0) {
        text = "GUIInstance(" + std::to_string(Instance->Identity()) + ",GUIStore(" +
               std::to_string(storedItem) + "))";
        head = "GUIInstance";
        return kGuiInstanceFunctionId;
    }
    text = "NamedAtt(" + std::to_string(attribute) + ",c)";
    head = "NamedAtt";
    return kNamedAttFunctionId;
}

PScriptNode TInterpreter::NewNode(std::uint8_t flags) const {
    auto* node = new TScriptNode;
    node->Flags = flags;
    if ((DebugState & kDebugNotDebuggable) == 0) node->Flags |= kNodeLinked;
    return node;
}

void TInterpreter::AddOpenProgress(std::size_t preparedSize) {
    if (!gProgressBarForOpen) return;
    EnvironmentServices& environment = Environment();
    environment.SetStatusProgress(environment.GetStatusProgress() + static_cast<int>(preparedSize));
}

PScriptNode TInterpreter::CompilePrepared(std::string_view text, bool keepTree, bool inSource) {
    TByteOverride restoreDebugState(DebugState, DebugState);
    TRestoreOnExit<std::int32_t> depth(CompileDepth, 0);
    if (IsDebugStatePositive(DebugState)) DebugState = 1;
    // Prepared straight into the source text, whose room serves statement after statement.
    std::string copy;
    if (inSource) {
        copy = text;
        text = copy;
    }
    PrepareScriptText(text, SourceText);
    AddOpenProgress(SourceText.size());
    // A plain text nests its parentheses no deeper than its calls, which the fast compiler keeps
    // below the limit.
    if (keepTree) {
        if (PScriptNode node = MakeStatementTree(text)) return node;
    } else if (PScriptNode node = CompilePlain(SourceText, CompileDepth)) {
        return node;
    }
    if (ParenthesisDepth(SourceText) > gPreferences.ScriptNesting) {
        RefuseTooDeep();
        return nullptr;
    }
    PScriptNode node = CompileNode(SourceText);
    if (CompileError) FreeExprNode(node);
    return node;
}

PScriptNode TInterpreter::CompileConstant(std::string_view text) const {
    double number = 0;
    const std::uint8_t kind = ConstantKind(text, number);
    if (kind == 0) return nullptr;
    PScriptNode node = NewNode(kind);
    SetConstant(*node, kind, number, text);
    return node;
}

// A literal beyond the range of a double ("1e400") is no constant, so that the statement fails to
// compile and names it, rather than running on with an infinity no script variable can hold.
std::uint8_t TInterpreter::ConstantKind(std::string_view text, double& number) {
    if (text.empty() || ReadDouble(text, number)) return kNodeNumber;
    return text.front() == '[' ? kNodeText : 0;
}

void TInterpreter::SetConstant(TScriptNode& node, std::uint8_t kind, double number,
                               std::string_view text) {
    node.Flags = static_cast<std::uint8_t>((node.Flags & ~(kNodeNumber | kNodeText)) | kind);
    node.Value = kind == kNodeNumber ? number : 0;
    if (kind == kNodeNumber)
        node.Text.clear();
    else
        node.Text = text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
}

PScriptNode TInterpreter::CompileNode(std::string text) {
    if (PScriptNode constant = CompileConstant(text)) return constant;
    if (TScriptVariable* variable = FindVariable(text)) {
        PScriptNode node = NewNode(kNodeVariable);
        node->Variable = variable;
        return node;
    }
    return CompileCall(std::move(text));
}

// Each parameter text is handed on and freed as soon as it is split, so that a deep statement
// costs memory in proportion to its length, not to its length times its depth.
PScriptNode TInterpreter::CompileCall(std::string text) {
    TRestoreOnExit<std::int32_t> level(CompileDepth, CompileDepth + 1);
    if (CompileDepth > gPreferences.ScriptNesting) {
        RefuseTooDeep();
        return NewNode(kNodeNumber);
    }
    // "(x)" is x: a bracketed operand compiles as the operand, whatever it is (a variable, a number,
    // a call or an operator expression), not as a call without a name.
    if (text.size() > 2 && EnclosedInParentheses(text)) return CompileNode(text.substr(1, text.size() - 2));
    TUserExpression work;
    SplitParameters(std::move(text), work);
    PScriptNode node = NewCallNode(work.FunctionId);
    node->ParamCount = static_cast<std::uint8_t>(work.Params.size());
    CheckArity(work.FunctionId, static_cast<int>(work.Params.size()));
    node->Params.reserve(work.Params.size());
    for (std::string& parameter : work.Params)
        AddParam(node, CompileNode(std::move(parameter)));
    return node;
}

PScriptNode TInterpreter::NewCallNode(int id) const {
    PScriptNode node = NewNode(0);
    node->FunctionId = static_cast<std::uint16_t>(id);
    node->Routine = id < kFunctionTableSize ? FunctionTable[id] : nullptr;
    if (const TSyntax* syntax = Syntax(id); syntax != nullptr && !syntax->BuiltIn)
        node->Generation = syntax->Generation;
    return node;
}

void TInterpreter::AddParam(PScriptNode node, PScriptNode param) {
    if (param->Flags & kNodeLinked) param->Parent = node;
    node->Params.push_back(param);
}

void TInterpreter::SplitParameters(std::string text, TUserExpression& work) {
    work.Params.clear();
    text = UnwrapProtectedCode(text);
    std::string head;
    work.FunctionId = ResolveName(text, head);
    if (work.FunctionId == 0) {
        try {
            text = RewriteOperators(text, gPreferences.ScriptNesting - CompileDepth);
        } catch (const ENestingTooDeep&) {
            RefuseTooDeep();
            return;
        }
        work.FunctionId = ResolveName(text, head);
        if (work.FunctionId == 0) {
            ReportUnknownName(text, head);
            CompileError = true;
            return;
        }
    }
    text.back() = ',';
    text.erase(0, std::min(text.size(), head.size() + 1));
    while (!text.empty()) {
        if (work.Params.size() == kMaxCallParams) {
            ReportError(GetLangText(3011) + QuotedName(head) + GetLangText(3012) + " " + ShownSourceText());
            CompileError = true;
            return;
        }
        work.Params.push_back(TakeParameter(text));
    }
}

int TInterpreter::ResolveName(std::string& text, std::string& head) {
    head = ExtractCallHead(text);
    if (head == text) {
        if (const std::size_t prefix = MemberPrefixLength(text); prefix != 0) {
            text = "label([" + text.substr(prefix + 1) + "]," + text.substr(0, prefix) + ")";
            head = "label";
        }
    }
    return LocalSyntax.Resolve(text, head);
}

std::string TInterpreter::ShownSourceText() const {
    return QuotedStatement(SourceSlotTexts != nullptr ? ShowTextSlots(SourceText, *SourceSlotTexts) : SourceText);
}

// For a text without a name in front the text as the statement has it stands for the name (not the
// unwrapped body of protected code, which stays hidden).
void TInterpreter::ReportUnknownName(const std::string& text, const std::string& head) {
    const std::string& name = head.empty() && SourceText.find(text) != std::string::npos ? text : head;
    ReportError(GetLangText(kTextUnknownName) + QuotedName(name) + GetLangText(kTextInStatement) + " " + ShownSourceText());
}

// Reported once per statement; the statement does not compile.
void TInterpreter::RefuseTooDeep() {
    if (!CompileError) ReportError(GetLangText(kTextNestedTooDeeply) + " " + ShownSourceText());
    CompileError = true;
}

bool TInterpreter::ArityFits(int id, int count) const {
    const TSyntax* syntax = Syntax(id);
    return id == 0 || syntax == nullptr || (count >= syntax->MinParams && count <= syntax->MaxParams);
}

void TInterpreter::CheckArity(int id, int count) {
    if (ArityFits(id, count)) return;
    const TSyntax* syntax = Syntax(id);
    std::string message = GetLangText(3018) + QuotedName(FunctionName(id)) + GetLangText(3019) + " " +
                          std::to_string(count) + " " + GetLangText(count == 1 ? 3013 : 3014) + ", " +
                          GetLangText(3015) + " " + std::to_string(syntax->MinParams);
    if (syntax->MinParams < syntax->MaxParams)
        message +=
            " " + GetLangText(3016) + ", " + std::to_string(syntax->MaxParams) + " " + GetLangText(3017);
    ReportError(message + " " + GetLangText(3020) + " " + ShownSourceText());
    CompileError = true;
}

std::string TInterpreter::UnwrapProtectedCode(const std::string& text) const {
    if (!UnwrapProtected || text.size() <= 17 || text.compare(0, 13, "protectedcode") != 0) return text;
    const std::size_t close = text.rfind(')');
    std::string payload = text.substr(0, close == std::string::npos || close == 0 ? 0 : close - 1);
    payload.erase(0, std::min<std::size_t>(payload.size(), 15));
    static constexpr std::string_view kSeparator = ">.>";
    const std::size_t first = payload.find(kSeparator);
    const std::size_t second =
        first == std::string::npos ? std::string::npos : payload.find(kSeparator, first + kSeparator.size());
    const std::string check = payload.substr(0, first);
    const std::string key = first == std::string::npos ? std::string()
                                                       : payload.substr(first + kSeparator.size(),
                                                                        second - first - kSeparator.size());
    // A body that fails the key check gives a text that never compiles; spoiling the digits alone
    // would not do, as digits beyond the last whole group are ignored.
    const TScrambleKeys keys = ScrambleKeys();
    if (UnprotectCode(key, keys.ProtectAddend, keys.ProtectOffset) != check) return {};
    return UnprotectCode(second == std::string::npos ? std::string() : payload.substr(second + kSeparator.size()),
                         keys.ProtectAddend, keys.ProtectOffset);
}

bool TInterpreter::IsScriptExpression(const std::string& text) {
    if (text.empty()) return false;
    std::string resolved = text;
    std::string head;
    if (ResolveName(resolved, head) != 0) return true;
    return text.front() == '[' && text.back() == ']';
}

void TInterpreter::CompileExpression(const std::string& text, TAtom* atom, TExpression& expression) {
    FreeExprNode(expression.Code);
    expression.Text = text;
    if (text.empty()) return;
    TByteOverride debuggable(DebugState, 1);
    struct TContextGuard {
        TLocalSyntax& Local;
        ~TContextGuard() { Local.Atom = nullptr; }
    } clearContext{LocalSyntax};
    LocalSyntax.Atom = atom;
    expression.Code = CompileText(text);
}

void TInterpreter::NodeToText(const TScriptNode* node, int indent, int indentStep, bool multiLine,
                              int indentLimit, std::string& text) const {
    if (node->Flags & kNodeNumber) {
        text += FormatShortest(node->Value);
    } else if (node->Flags & kNodeText) {
        text += "[" + node->Text + "]";
    } else if (node->Flags & kNodeVariable) {
        text += node->Variable->Name;
    } else {
        text += FunctionName(node->FunctionId);
        if (node->Params.empty()) return;
        const bool breakLines = multiLine && indent < indentLimit;
        const std::string inner = breakLines ? "\r" + std::string(indent + indentStep, ' ') : std::string();
        const std::string outer = breakLines ? "\r" + std::string(indent, ' ') : std::string();
        text += "(";
        for (std::size_t i = 0; i < node->Params.size(); ++i) {
            if (i > 0) text += ",";
            text += inner;
            NodeToText(node->Params[i], indent + indentStep, indentStep, breakLines, indentLimit, text);
        }
        text += outer + ")";
    }
}

} // namespace kq
