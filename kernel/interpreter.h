#pragma once
// The Q7 Script interpreter: the function registry, the compiler that turns one statement into a
// call tree, and error reporting.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/script_node.h"
#include "kernel/script_variable.h"
#include "kernel/support_lists.h"

namespace kq {

struct TAtom;
class TInterpreter;

inline constexpr int kBuiltinCount = 1287;      // ids 1..1287; user functions follow
inline constexpr int kFunctionTableSize = 1345; // ids 0..1344
inline constexpr int kBuiltinCategoryCount = 47;
inline constexpr int kMaxCallParams = 255;
inline constexpr int kHelpTextBase = 30000;   // language text of the help of built-in id
inline constexpr int kSyntaxTextBase = 40000; // language text of the syntax line of built-in id
inline constexpr int kNamedAttFunctionId = 648;

// Debug state: bits 0..6 the mode (0 off, 1 run, 2 step over, 3 step in), bit 7 not debuggable.
inline constexpr std::uint8_t kDebugModeMask = 0x7F;
inline constexpr std::uint8_t kDebugNotDebuggable = 0x80;

// 0 normal; at 2 ReportError writes nothing.
extern int gSilentMode;

// While files are opened with progress shown: compiling a statement advances the status window's
// progress by the statement's length.
extern bool gProgressBarForOpen;

// The registry record of one function.
struct TSyntax {
    std::uint8_t MinParams = 0;
    std::uint8_t MaxParams = 0; // 255: any number up to the compiler's limit
    bool BuiltIn = false;
    bool Settable = false;
    std::string HelpText;
    std::string SyntaxText;
    bool Visible = true;
    TExpression Body; // user functions: the definition
    // User functions: the registry generation in which the id was given to this function. Ids are
    // handed out again after UnregisterUserFunctions; a call node records the generation it was
    // compiled against, so a stale call can be told from a call of the new owner of the id.
    std::uint32_t Generation = 0;

    TSyntax() = default;
    TSyntax(const TSyntax&) = delete;
    TSyntax& operator=(const TSyntax&) = delete;
    ~TSyntax() { FreeExprNode(Body.Code); }
};

// One named constant as the editor's overview lists it.
struct TConstant {
    std::string Name;
    std::int32_t Value = 0;
    int CategoryIndex = -1; // index in the categories, -1 when the category was unknown
    std::string HelpText;
    std::string SyntaxText;
};

// One row of the built-in constant table.
struct TNamedConstantRow {
    const char* Name;
    int Category; // 1-based number of a built-in category
    std::int32_t Value;
    int HelpTextNumber; // language text, 0 for none: then HelpText is used
    const char* HelpText;
    int SyntaxTextNumber;
    const char* SyntaxText;
};

// The work record of SplitParameters.
struct TUserExpression {
    int FunctionId = 0;
    std::vector<std::string> Params;
};

// The local-name context of the compiler: the atom whose code is compiled, whose attribute names
// resolve before function names.
class TLocalSyntax {
public:
    explicit TLocalSyntax(TInterpreter& owner) : fOwner(owner) {}

    TAtom* Atom = nullptr;

    // The function id of Head, or the id of the local access that Text is rewritten to.
    int Resolve(std::string& text, std::string& head);

private:
    TInterpreter& fOwner;
};

class TInterpreter {
public:
    TInterpreter();
    virtual ~TInterpreter();
    TInterpreter(const TInterpreter&) = delete;
    TInterpreter& operator=(const TInterpreter&) = delete;

    // Writes a script error to the error tracer.
    virtual void ReportError(const std::string& text);

    // --- Registry ---
    void RegisterFunction(const std::string& name, const std::string& category, const std::string& helpText,
                          const std::string& syntaxText, const std::string& body, int minParams,
                          int maxParams, bool builtIn, bool settable, bool visible, const std::string& owner);
    // False when Id has no record.
    bool SetSyntaxHelp(int id, const std::string& helpText, const std::string& syntaxText);
    void AddConstant(const std::string& name, const std::string& category, std::int32_t value,
                     const std::string& helpText, const std::string& syntaxText);
    void UnregisterFunction(const std::string& name);
    void UnregisterUserFunctions();
    // A reserved built-in id: an entry without name that the compiler never finds.
    void RegisterReservedId();

    int FunctionCount() const { return static_cast<int>(fSyntax.size()); }
    std::string FunctionName(int id) const;      // "" when Id is not registered
    int FunctionId(std::string_view name) const; // case-insensitive; 0 when unknown
    const TSyntax* Syntax(int id) const;         // nullptr when Id is not registered
    std::string FunctionCategory(int id) const;
    std::string FunctionOwner(int id) const;
    const std::vector<TConstant>& Constants() const { return fConstants; }
    std::vector<std::string>& Categories() { return fCategories; }
    int CategoryIndex(std::string_view name) const; // case-insensitive; -1 when unknown
    int BuiltinCategories = 0;

    // --- Compiler ---
    PScriptNode CompileText(const std::string& text);
    PScriptNode CompileNode(const std::string& text);
    void CompileExpression(const std::string& text, TAtom* atom, TExpression& expression);
    bool IsScriptExpression(const std::string& text);
    int ResolveName(std::string& text, std::string& head);
    void SplitParameters(std::string text, TUserExpression& work);
    void CheckArity(int id, int count);
    std::string UnwrapProtectedCode(const std::string& text) const;
    // Appends the script text of Node to Text; MultiLine breaks calls over lines down to IndentLimit.
    void NodeToText(const TScriptNode* node, int indent, int indentStep, bool multiLine, int indentLimit,
                    std::string& text) const;

    bool CompileError = false;
    std::string SourceText; // the prepared statement being compiled
    bool UnwrapProtected = true;
    std::uint8_t DebugState = 0;
    TLocalSyntax LocalSyntax{*this};

    // The script variables in definition order (pointers stay valid for the nodes that use them).
    std::vector<std::unique_ptr<TScriptVariable>> Variables;
    TScriptVariable* FindVariable(std::string_view name) const; // exact name

    std::array<TBuiltinFunction, kFunctionTableSize> FunctionTable{};

private:
    PScriptNode NewNode(std::uint8_t flags) const;
    PScriptNode CompileCall(const std::string& text);
    int SortedEntryOf(int index) const; // the sorted entry of function index Index, -1 when none
    void AppendFunction(const std::string& name, const std::string& category, const std::string& owner,
                        std::unique_ptr<TSyntax> record);

    TSimpleStringList fFunctionNames;     // entry id-1: the name of id, exact search
    TSimpleStringList fSortedNames{true}; // case-insensitive, attached: index in fFunctionNames
    std::vector<std::string> fFunctionCategories;
    std::vector<std::string> fFunctionOwners;
    std::vector<std::unique_ptr<TSyntax>> fSyntax;
    std::vector<std::string> fCategories;
    std::vector<TConstant> fConstants;
    std::uint32_t fUserGeneration = 0;
};

// The name part of a call text: what stands before its trailing "(...)" or "[...]" group, the whole
// text when it has none, "" when the group is unbalanced or starts the text.
std::string ExtractCallHead(const std::string& text);

// Registers a built-in with owner "Engine" and no help texts; the id is its registration position.
void RegisterBuiltin(TInterpreter& interpreter, int id, const std::string& name, const std::string& category,
                     int minParams, int maxParams, bool settable);
void RegisterBuiltinEx(TInterpreter& interpreter, int id, const std::string& name,
                       const std::string& category, int minParams, int maxParams, bool settable,
                       bool visible);
void RegisterBuiltinFunctions(TInterpreter& interpreter);
void RegisterNamedConstant(TInterpreter& interpreter, const TNamedConstantRow& row);
void RegisterNamedConstants(TInterpreter& interpreter);
// Appends Name to List unless it is there (case-insensitive); Message says why not.
void AddFunctionCategory(std::vector<std::string>* list, const std::string& name, std::string& message);
void RegisterFunctionCategories(TInterpreter& interpreter);
// The help and syntax texts of ids 1..1287 from the language texts.
void LoadSyntaxHelp(TInterpreter& interpreter);

// Function and category names compare ignoring the case of the ASCII letters only.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// The name of built-in category Number (1..47).
std::string BuiltinCategoryName(int number);

} // namespace kq
