// The function registry: built-in and user-defined functions with their categories, parameter
// counts and help texts, and the named constants.

#include <algorithm>
#include <iterator>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// Fills and edits the interpreter's function table. A function's id is its position plus one in
// several parallel lists (names, categories, owners, syntax records), while a sorted name list
// refers back to those positions. Categories have to be registered first, because functions and
// constants look theirs up by name; then the built-ins go into an empty table, their help texts
// follow, and user functions come after them. Removing one user function leaves its slot in place,
// so ids stay stable until all user functions are dropped together. Changes to the functions raise
// NameEdits, which is part of the stamp that kept trees are checked against.
struct TBuiltinRow {
    int Id;
    const char* Name; // empty for a reserved id
    int Category;
    int MinParams;
    int MaxParams;
    int Flags;
};

// Bits of the Flags column, which may be combined: 3 makes a built-in both settable and invisible.
constexpr int kFlagSettable = 1;
constexpr int kFlagInvisible = 2;
constexpr const char* kEngineOwner = "Engine";

constexpr TBuiltinRow kBuiltins[] = {
#define KQ_BUILTIN(id, name, category, minParams, maxParams, flags)                                          \
    {id, name, category, minParams, maxParams, flags},
#include "kernel/script/vocabulary.def"
#undef KQ_BUILTIN
};

// The macro drops the number, so the rows must stand in number order from 1: BuiltinCategoryName
// reads entry number - 1.
constexpr const char* kCategoryNames[] = {
#define KQ_CATEGORY(number, name) name,
#include "kernel/script/categories.def"
#undef KQ_CATEGORY
};

constexpr TNamedConstantRow kNamedConstants[] = {
#define KQ_CONSTANT(name, category, value, helpNumber, helpText, syntaxNumber, syntaxText)                   \
    {name, category, value, helpNumber, helpText, syntaxNumber, syntaxText},
#include "kernel/script/named_constants.def"
#undef KQ_CONSTANT
};

// Row 0 must carry id 1, row 1 id 2 and so on. Registration ignores the id in the row and numbers
// functions by the order they are appended, so a gap or swap would give built-ins the wrong ids;
// here it stops the build instead.
constexpr bool IdsFollowPositions() {
    for (int i = 0; i < static_cast<int>(std::size(kBuiltins)); ++i)
        if (kBuiltins[i].Id != i + 1) return false;
    return true;
}

static_assert(std::size(kBuiltins) == kBuiltinCount && IdsFollowPositions());
static_assert(std::size(kCategoryNames) == kBuiltinCategoryCount);
// Adding or removing a constant in the list means changing this count too, or the build stops.
static_assert(std::size(kNamedConstants) == 150);

// Only A to Z change, whatever the locale: 'C' is 2 past 'A' and becomes 'c'. Other bytes,
// accented letters among them, must match exactly.
char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

int IndexIgnoringCase(const std::vector<std::string>& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (NamesEqualIgnoringCase(list[i], name)) return static_cast<int>(i);
    return -1;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::string UnknownCategoryMessage(const std::string& name, const std::string& category) {
    return GetLangText(3004) + " " + Quoted(name) + " " + GetLangText(3005) + " " + Quoted(category) + " " +
           GetLangText(3006);
}

} // namespace

// With both ends given, std::equal finds texts of different length unequal and never reads past
// the shorter one.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// The size test comes first so that the substring has the full length of the prefix. An empty
// prefix fits every text.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && NamesEqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string BuiltinCategoryName(int number) {
    return number >= 1 && number <= kBuiltinCategoryCount ? kCategoryNames[number - 1] : std::string();
}

// Ids start at 1; one outside the table gives an empty text. A function that was unregistered
// still has its id, and its name comes back with a leading blank.
std::string TInterpreter::FunctionName(int id) const {
    return id >= 1 && id <= FunctionCount() ? fFunctionNames.Strings(id - 1) : std::string();
}

// A linear search in which the lowest id wins when several names differ only in case. Returns 0,
// which is no valid id, when nothing matches.
int TInterpreter::FunctionIdInIdOrder(std::string_view name) const {
    for (int index = 0; index < FunctionCount(); ++index)
        if (NamesEqualIgnoringCase(fFunctionNames.Strings(index), name)) return index + 1;
    return 0;
}

// Reserved ids are stored under an empty name, so an empty name is turned away before the look-up.
bool TInterpreter::FunctionNameExists(const std::string& name) const {
    return !name.empty() && fFunctionNames.IndexOf(name) >= 0;
}

// The table keeps ownership of the record. Registering a user function again under its name
// replaces the record, so the pointer must not be held across that.
const TSyntax* TInterpreter::Syntax(int id) const {
    return id >= 1 && id <= FunctionCount() ? fSyntax[id - 1].get() : nullptr;
}

std::string TInterpreter::FunctionCategory(int id) const {
    return id >= 1 && id <= FunctionCount() ? fFunctionCategories[id - 1] : std::string();
}

std::string TInterpreter::FunctionOwner(int id) const {
    return id >= 1 && id <= FunctionCount() ? fFunctionOwners[id - 1] : std::string();
}

int TInterpreter::CategoryIndex(std::string_view name) const {
    return IndexIgnoringCase(fCategories, name);
}

// Index counts from 0. The name alone is not enough: the entry found may belong to another
// function, so the position it holds must be Index too, else the result is -1.
int TInterpreter::SortedEntryOf(int index) const {
    int sorted = 0;
    if (!fSortedNames.Find(fFunctionNames.Strings(index), sorted)) return -1;
    return fSortedNames.Objects(sorted) == index ? sorted : -1;
}

// Every list grows by one here, reserved ids included, which keeps them parallel. A nameless
// function gets no sorted entry and so cannot be found by name there.
void TInterpreter::AppendFunction(const std::string& name, const std::string& category,
                                  const std::string& owner, std::unique_ptr<TSyntax> record) {
    const int index = fFunctionNames.Add(name);
    if (!name.empty()) {
        fSortedNames.Add(name, index);
        IndexAddedFunction(name, index);
    }
    fFunctionCategories.push_back(category);
    fFunctionOwners.push_back(owner);
    fSyntax.push_back(std::move(record));
}

void TInterpreter::RegisterFunction(const std::string& name, const std::string& category,
                                    const std::string& helpText, const std::string& syntaxText,
                                    const std::string& body, int minParams, int maxParams, bool builtIn,
                                    bool settable, bool visible, const std::string& owner) {
    // Raised before any check, so even a refused registration makes the kept trees stale.
    ++NameEdits;
    if (name.empty()) {
        ReportError(GetLangText(3004) + " " + Quoted(name) + ". " + GetLangText(3039));
        return;
    }
    auto record = std::make_unique<TSyntax>();
    // Each count is kept in one byte, so it must lie within 0 to 255; 256 would be stored as 0.
    record->MinParams = static_cast<std::uint8_t>(minParams);
    record->MaxParams = static_cast<std::uint8_t>(maxParams);
    record->BuiltIn = builtIn;
    record->Settable = settable;
    record->HelpText = helpText;
    record->SyntaxText = syntaxText;
    record->Visible = visible;
    const std::string recordOwner = owner.empty() ? GetLangText(3001) : owner;
    // The body is compiled before the record enters the table. If the category then proves
    // unknown, the record is dropped and the function lists stay as they were.
    if (!body.empty()) CompileExpression(body, nullptr, record->Body);
    if (CategoryIndex(category) < 0) {
        ReportError(UnknownCategoryMessage(name, category));
        return;
    }
    // Three cases: a new name is appended, a known user function is replaced in its slot and keeps
    // its id, and the name of a built-in is refused.
    const int index = fFunctionNames.IndexOf(name);
    if (index < 0) {
        record->Generation = fUserGeneration;
        AppendFunction(name, category, recordOwner, std::move(record));
    } else if (index >= kBuiltinCount) {
        fFunctionCategories[index] = category;
        fFunctionOwners[index] = recordOwner;
        // The replacement takes over the old generation, since the id still stands for the same
        // user function.
        record->Generation = fSyntax[index]->Generation;
        fSyntax[index] = std::move(record);
    } else {
        ReportError(GetLangText(3002) + " " + Quoted(name) + " " + GetLangText(3003));
    }
}

// Fills a slot without a name, so that the built-ins after it keep the ids their rows state.
void TInterpreter::RegisterReservedId() {
    ++NameEdits;
    auto record = std::make_unique<TSyntax>();
    record->BuiltIn = true;
    record->Visible = false;
    AppendFunction("", "", kEngineOwner, std::move(record));
}

bool TInterpreter::SetSyntaxHelp(int id, const std::string& helpText, const std::string& syntaxText) {
    if (id < 1 || id > FunctionCount()) return false;
    fSyntax[id - 1]->HelpText = helpText;
    fSyntax[id - 1]->SyntaxText = syntaxText;
    return true;
}

// The constant stores its category as a position in the list, so the category must be registered
// beforehand.
void TInterpreter::AddConstant(const std::string& name, const std::string& category, std::int32_t value,
                               const std::string& helpText, const std::string& syntaxText) {
    const int categoryIndex = CategoryIndex(category);
    if (categoryIndex < 0) ReportError(UnknownCategoryMessage(name, category));
    fConstants.push_back(TConstant{name, value, categoryIndex, helpText, syntaxText});
}

// The slot is kept and only its name is spoilt with a leading blank. Deleting it would shift the
// ids of all later functions. Built-ins and unknown names are refused with different texts.
void TInterpreter::UnregisterFunction(const std::string& name) {
    ++NameEdits;
    const int index = fFunctionNames.IndexOf(name);
    if (index < 0 || index < kBuiltinCount) {
        ReportError(GetLangText(3032) + " " + Quoted(name) + " " + GetLangText(index < 0 ? 3033 : 3003));
        return;
    }
    TSyntax& record = *fSyntax[index];
    if (record.Visible) {
        if (const int sorted = SortedEntryOf(index); sorted >= 0) {
            fSortedNames.PutString(sorted, " " + fSortedNames.Strings(sorted));
            ++fSortedNamesEdits;
        }
    }
    fFunctionNames.PutString(index, " " + name);
    record.Visible = false;
}

void TInterpreter::UnregisterUserFunctions() {
    ++NameEdits;
    // User categories stand behind the built-in ones, so cutting the list to its built-in length
    // removes just them. The test keeps resize from adding empty names to a shorter list.
    if (static_cast<int>(fCategories.size()) > BuiltinCategories) fCategories.resize(BuiltinCategories);
    // The sorted entries go by the index they hold, not by name: an unregistered invisible function
    // keeps its sorted entry under the name without the blank that its function name took.
    for (int sorted = fSortedNames.Count() - 1; sorted >= 0; --sorted) {
        if (fSortedNames.Objects(sorted) < kBuiltinCount) continue;
        fSortedNames.Delete(sorted);
        ++fSortedNamesEdits;
    }
    // Going from the end, each round deletes the last name, which matches the pop_back on the
    // other lists and keeps them parallel.
    for (int index = FunctionCount() - 1; index >= kBuiltinCount; --index) {
        fFunctionNames.Delete(index);
        fFunctionCategories.pop_back();
        fFunctionOwners.pop_back();
        fSyntax.pop_back();
    }
    // The ids just freed will be given out again; functions registered from now on carry a new
    // generation that tells them from the earlier holders.
    ++fUserGeneration;
}

// The id is not used: the function gets the next free position, so callers must register in id
// order.
void RegisterBuiltinEx(TInterpreter& interpreter, int /*id*/, const std::string& name,
                       const std::string& category, int minParams, int maxParams, bool settable,
                       bool visible) {
    interpreter.RegisterFunction(name, category, "", "", "", minParams, maxParams, true, settable, visible,
                                 kEngineOwner);
}

void RegisterBuiltin(TInterpreter& interpreter, int id, const std::string& name, const std::string& category,
                     int minParams, int maxParams, bool settable) {
    RegisterBuiltinEx(interpreter, id, name, category, minParams, maxParams, settable, true);
}

void RegisterBuiltinFunctions(TInterpreter& interpreter) {
    for (const TBuiltinRow& row : kBuiltins) {
        if (row.Name[0] == '\0') {
            interpreter.RegisterReservedId();
            continue;
        }
        RegisterBuiltinEx(interpreter, row.Id, row.Name, BuiltinCategoryName(row.Category), row.MinParams,
                          row.MaxParams, (row.Flags & kFlagSettable) != 0, (row.Flags & kFlagInvisible) == 0);
    }
}

// A constant is entered twice: as a variable, which gives statements its value, and in the
// constant list with its category and help. The added variable also changes the tree stamp,
// through the variable count and the last variable.
void RegisterNamedConstant(TInterpreter& interpreter, const TNamedConstantRow& row) {
    auto variable = std::make_unique<TScriptVariable>();
    variable->Name = row.Name;
    variable->Kind = TVariableKind::NamedConstant;
    variable->Number = row.Value;
    interpreter.Variables.push_back(std::move(variable));
    // A text number other than 0 takes the text from the language texts; 0 means the row holds the
    // text itself.
    const std::string help = row.HelpTextNumber != 0 ? GetLangText(row.HelpTextNumber) : row.HelpText;
    const std::string syntax = row.SyntaxTextNumber != 0 ? GetLangText(row.SyntaxTextNumber) : row.SyntaxText;
    interpreter.AddConstant(row.Name, BuiltinCategoryName(row.Category), row.Value, help, syntax);
}

void RegisterNamedConstants(TInterpreter& interpreter) {
    for (const TNamedConstantRow& row : kNamedConstants)
        RegisterNamedConstant(interpreter, row);
}

// Message doubles as the result: empty means the name was added. A null list or a name already
// there, case ignored, leaves a text in it and adds nothing.
void AddFunctionCategory(std::vector<std::string>* list, const std::string& name, std::string& message) {
    message.clear();
    if (list == nullptr) {
        message = GetLangText(3501);
    } else if (IndexIgnoringCase(*list, name) < 0) {
        list->push_back(name);
    } else {
        message = GetLangText(3502) + " " + Quoted(name) + " " + GetLangText(3503);
    }
}

// Needs the built-ins registered, since SetSyntaxHelp refuses ids beyond the table. Text numbers
// are the base plus the id, so id 5 reads base + 5; reserved ids are served as well.
void LoadSyntaxHelp(TInterpreter& interpreter) {
    for (int id = 1; id <= kBuiltinCount; ++id) {
        if (!interpreter.SetSyntaxHelp(id, GetLangText(kHelpTextBase + id),
                                       GetLangText(kSyntaxTextBase + id)))
            Environment().ShowError("Could not set syntax help of function " + std::to_string(id));
    }
}

void RegisterFunctionCategories(TInterpreter& interpreter) {
    std::string message;
    for (const char* name : kCategoryNames) {
        AddFunctionCategory(&interpreter.Categories(), name, message);
        if (!message.empty()) interpreter.ReportError(message);
    }
    // UnregisterUserFunctions cuts the categories back to this count, so the built-in ones must be
    // the first in the list.
    interpreter.BuiltinCategories = kBuiltinCategoryCount;
}

} // namespace kq
