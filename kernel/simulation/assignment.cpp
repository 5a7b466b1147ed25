// The assignment dispatcher: the function id of the target call selects what is written. Targets
// whose readers are not built yet are refused with one report naming the call.

#include "kernel/simulation/assignment.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/atoms/matrix.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/table_window.h"

namespace kq {

namespace {

// Function ids of the target calls.
constexpr int kTextAttId = 180;
constexpr int kCellId = 441;
constexpr int kColumnCountId = 443;
constexpr int kRowCountId = 444;
constexpr int kDdbId = 527;
constexpr int kDdbRecId = 529;
constexpr int kLabelId = 626;

// Language texts.
constexpr int kRefusedLabelText = 3540;
constexpr int kNotSettableYetText = 3541;
constexpr int kUnknownTargetText = 3544;
constexpr int kNotANumberAttributeText = 3545;
constexpr int kNotIncrementableText = 3546;

// The readers the dispatcher writes to whose writers come with their own families of built-ins
// (registered through ApplyTargetRows); until a family is built its targets are refused.
constexpr int kFamilyTargets[] = {
    37,   40,   46,   65,   70,   90,   91,   92,   93,   94,   95,   96,   100,  101,  102,  103,  104,
    105,  110,  111,  112,  113,  114,  115,  116,  117,  118,  124,  159,  160,  162,  170,  171,  172,
    173,  174,  175,  176,  177,  178,  241,  274,  275,  276,  279,  280,  286,  287,  288,  289,  304,
    331,  332,  333,  334,  391,  406,  416,  420,  430,  438,  439,  449,  450,  451,  452,  453,  460,
    487,  488,  490,  501,  510,  572,  633,  658,  659,  660,  661,  662,  663,  664,  665,  678,  680,
    689,  690,  691,  692,  713,  714,  715,  744,  760,  901,  905,  1000, 1001, 1002, 1039, 1040, 1042,
    1047, 1048, 1050, 1051, 1053, 1054, 1058, 1106, 1107, 1109, 1217, 1218, 1219, 1266,
};

TAtomHandler* AtomContext() {
    return gInterpreter->Atoms;
}

// --- Targets ---

void StoreNumber(TAttribute& attribute, long double value) {
    attribute.IsNumber = true;
    attribute.Value = static_cast<double>(value);
    attribute.Expr.Text.clear();
}

void StoreText(TAttribute& attribute, const std::string& text) {
    attribute.IsNumber = false;
    attribute.Value = 0;
    attribute.Expr.Text = text;
}

// Att and TextAtt: with one target parameter the atom is c, not a; the write lands on the atom's
// own record, which stops inheriting.
void SetAtt(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (assignment.Target->ParamCount >= 2) {
        if (!AtomParameter(assignment.Target, 2, atom)) return;
    } else {
        atom = AtomContext() != nullptr ? AtomContext()->CurrentAtom : nullptr;
        if (atom == nullptr) return ReportNilAtom(assignment.Target);
    }
    TAttribute* attribute = AttributeParam(assignment.Target, 1, *atom);
    if (attribute == nullptr) return;
    attribute->Inherited = false;
    FreeExprNode(attribute->Expr.Code);
    if (assignment.Value != 0 || assignment.Text.empty())
        StoreNumber(*attribute, assignment.Value);
    else
        StoreText(*attribute, assignment.Text);
}

// NamedAtt: a write to an inherited attribute lands on the record it is inherited from.
void SetNamedAtt(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 2, atom)) return;
    TAttribute* attribute = InheritedAttributeParam(assignment.Target, 1, *atom).Record;
    if (attribute == nullptr) return;
    FreeExprNode(attribute->Expr.Code);
    if (!assignment.Text.empty())
        StoreText(*attribute, assignment.Text);
    else
        StoreNumber(*attribute, assignment.Value);
}

// LabelTextSet changes nothing for these; they are reported instead.
bool IsRefusedLabel(const std::string& name, const std::string& value) {
    return name.empty() || name.find(".>") != std::string::npos || name.find(':') != std::string::npos ||
           value.find(".>") != std::string::npos;
}

// Sets label Name of Atom to Text, or to Number when Text is empty (a 0 then removes the label).
void WriteLabel(const TScriptNode* call, TAtom& atom, const std::string& name, const std::string& text,
                long double number) {
    if (IsRefusedLabel(name, text)) {
        ReportBuiltinError(call, GetLangText(kRefusedLabelText));
        return;
    }
    LabelTextSet(atom.EditRare().Labels, name, text, number);
}

// Label and Ddb: the atom is target parameter 2, the name target parameter 1.
void SetLabel(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 2, atom)) return;
    std::string name;
    Text(assignment.Target, 1, name);
    WriteLabel(assignment.Call, *atom, name, assignment.Text, assignment.Value);
}

// DdbRec: the whole label text, every label name lower-cased.
void SetLabelRecord(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 1, atom)) return;
    SetRareText(*atom, &TAtomRare::Labels, LowerCaseAfterMarker(assignment.Text));
}

// Cell(row, column, atom): the value's text, or its number when it has no text.
void SetCell(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 3, atom)) return;
    std::string text = assignment.Text;
    SetTableCellFromParams(*atom, assignment.Target, text, true, static_cast<double>(assignment.Value));
    RefreshTableWindow(*atom);
}

// The data rows and columns of Atom's table; 1 and 1 when it has none.
std::int32_t DataRows(const TAtom& atom) {
    return atom.Table ? atom.Table->RowCount() - 1 : 1;
}
std::int32_t DataColumns(const TAtom& atom) {
    return atom.Table ? atom.Table->ColCount() - 1 : 1;
}

void SetColumnCount(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 1, atom)) return;
    AtomContext()->SetTableSize(*atom, DataRows(*atom), assignment.Value);
    RefreshTableWindow(*atom);
}

void SetRowCount(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 1, atom)) return;
    AtomContext()->SetTableSize(*atom, assignment.Value, DataColumns(*atom));
    RefreshTableWindow(*atom);
}

constexpr TTargetRow kTargets[] = {
    {kAttFunctionId, SetAtt},
    {kTextAttId, SetAtt},
    {kNamedAttFunctionId, SetNamedAtt},
    {kDdbId, SetLabel},
    {kLabelId, SetLabel},
    {kDdbRecId, SetLabelRecord},
    {kCellId, SetCell},
    {kColumnCountId, SetColumnCount},
    {kRowCountId, SetRowCount},
};

// Targets that hold no part of the model: writing them is no change of it. gData, gString,
// GlobalText, GlobalNumber, Title, Maintenance, ApplicationTitle, ModelChanged.
constexpr int kTargetsOutsideTheModel[] = {37, 40, 487, 488, 522, 572, 633, 1042};

bool IsModelTarget(int id) {
    return id != 0 && std::find(std::begin(kTargetsOutsideTheModel), std::end(kTargetsOutsideTheModel), id) ==
           std::end(kTargetsOutsideTheModel);
}

// Targets that are accepted and change nothing: vrSound, Int023, vrAntialiasLines,
// vrAntialiasPolygons, vrTwoSideLighting, vrClickCode, Online.
constexpr int kIgnoredTargets[] = {679, 693, 708, 709, 710, 757, 758};

void IgnoreTarget(const TAssignment&) {}

// The writer of every settable reader built so far, by function id.
std::array<TTargetWriter, kBuiltinCount + 1>& TargetWriters() {
    static std::array<TTargetWriter, kBuiltinCount + 1> writers = [] {
        std::array<TTargetWriter, kBuiltinCount + 1> table{};
        for (const TTargetRow& row : kTargets)
            table[static_cast<std::size_t>(row.Id)] = row.Write;
        for (int id : kIgnoredTargets)
            table[static_cast<std::size_t>(id)] = IgnoreTarget;
        return table;
    }();
    return writers;
}

TTargetWriter FindTargetWriter(int id) {
    return id >= 1 && id <= kBuiltinCount ? TargetWriters()[static_cast<std::size_t>(id)] : nullptr;
}

bool IsTargetNotBuiltYet(int id) {
    return std::find(std::begin(kFamilyTargets), std::end(kFamilyTargets), id) != std::end(kFamilyTargets);
}

// --- Increments ---

// Att and NamedAtt: the atom's own number attribute; a text or expression attribute is refused.
long double IncrementAttribute(TScriptNode* call, TScriptNode* target, long double delta) {
    TAtom* atom = nullptr;
    if (!AtomParameter(target, 2, atom)) return 0;
    TAttribute* attribute = AttributeParam(target, 1, *atom);
    if (attribute == nullptr) return 0;
    if (!attribute->IsNumber) return ReportBuiltinError(call, GetLangText(kNotANumberAttributeText));
    attribute->Value = static_cast<double>(attribute->Value + delta);
    attribute->Inherited = false;
    return attribute->Value;
}

// Label and Ddb: an absent label, or one whose text is not a number, counts as 0; a sum of 0
// removes the label.
long double IncrementLabel(TScriptNode* call, TScriptNode* target, long double delta) {
    TAtom* atom = nullptr;
    if (!AtomParameter(target, 2, atom)) return 0;
    std::string name;
    Text(target, 1, name);
    if (IsRefusedLabel(name, {})) return ReportBuiltinError(call, GetLangText(kRefusedLabelText));
    long double present = 0;
    if (!ReadNumber(LabelTextGet(atom->Rare().Labels, name), present)) present = 0;
    const long double sum = present + delta;
    LabelTextSet(atom->EditRare().Labels, name, {}, sum);
    return sum;
}

// A target without a writer: refused while its family is not built, else written as a variable or
// reported. Out of line, so that the written targets keep a small frame.
[[gnu::noinline]] void SetTargetWithoutWriter(TScriptNode* node, TScriptNode* target, int id,
                                              const std::string& text, long double value) {
    if (IsTargetNotBuiltYet(id)) {
        ReportBuiltinError(node, GetLangText(kNotSettableYetText));
        return;
    }
    if (!gInterpreter->SetVariable(text, target, value))
        gInterpreter->ReportError(GetLangText(kUnknownTargetText) + " " + std::to_string(id));
}

TScriptVariable* NumberVariable(const TScriptNode* target) {
    if (target == nullptr || !(target->Flags & kNodeVariable) || target->Variable == nullptr) return nullptr;
    return target->Variable->Kind == TVariableKind::Number ? target->Variable : nullptr;
}

} // namespace

std::span<const int> FamilyTargetIds() { return kFamilyTargets; }

bool HasTargetWriter(int id) { return FindTargetWriter(id) != nullptr; }

void ApplyTargetRows(std::span<const TTargetRow> rows) {
    for (const TTargetRow& row : rows) {
        if (row.Id < 1 || row.Id > kBuiltinCount)
            throw std::logic_error("assignment target outside the built-in ids: " + std::to_string(row.Id));
        TargetWriters()[static_cast<std::size_t>(row.Id)] = row.Write;
    }
}

void SetTargetValue(TScriptNode* node, const std::string& text, long double value) {
    TScriptNode* target = gInterpreter->ParamNode(node, 1);
    // A script variable, the most frequent target, names no built-in: it is written at once.
    if (target != nullptr && (target->Flags & kNodeVariable) && gInterpreter->SetVariable(text, target, value))
        return;
    const int id = target != nullptr ? target->FunctionId : 0;
    if (IsModelTarget(id)) NoteModelChange();
    if (TTargetWriter write = FindTargetWriter(id)) return write({node, target, text, value});
    SetTargetWithoutWriter(node, target, id, text, value);
}

long double IncrementTarget(TScriptNode* node, long double delta) {
    TScriptNode* target = gInterpreter->ParamNode(node, 1);
    const int id = target != nullptr ? target->FunctionId : 0;
    if (IsModelTarget(id)) NoteModelChange();
    if (id == kAttFunctionId || id == kNamedAttFunctionId) return IncrementAttribute(node, target, delta);
    if (id == kDdbId || id == kLabelId) return IncrementLabel(node, target, delta);
    if (TScriptVariable* variable = NumberVariable(target))
        return variable->Number = StoredNumber(variable->Number + delta);
    return ReportBuiltinError(node, GetLangText(kNotIncrementableText));
}

} // namespace kq
