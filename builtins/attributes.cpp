/*
 * Implements the script built-ins that read and change an atom's attributes, labels, name, icon,
 * color and draw flags, as routines called in expressions and as targets of assignments. A routine
 * resolves its atom, in general through WithAtom, evaluates its other parameters while that atom's
 * record is kept, and returns a number with any text in result. Attribute reads may end at a
 * record inherited from another atom, while writes select an index and change the atom's own
 * record. Parameters are script code that can alter the model, so writers look a record up by
 * index only after the value is known. Two tables bind the ids to these functions, and
 * RegisterAttributeBuiltins applies both.
 */
#include "builtins/attributes.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq {

namespace {

constexpr int kUnknownIconText = 3538;
const char* const kRefusedLabel =
    "The character combination \".>\" is not allowed in Dynamic Database fieldnames "
    "or values, \":\" is not allowed in fieldnames";

// Dereferences the interpreter's atom handler without a test, so it is called only from WithAtom
// bodies, which run once an atom has resolved.
TAtomHandler& Handler() {
    return *gInterpreter->Atoms;
}

// Resolves atom parameter K and runs Body on it, the record kept while Body evaluates further
// parameters (they may destroy the atom); 0 when the atom does not resolve.
template <typename TBody> long double WithAtom(TScriptNode* node, int k, TBody body) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, k, atom)) return 0;
    const TAtomRunGuard keep(atom);
    return body(*atom);
}

// An attribute count within the range of the attribute array.
std::uint16_t AttributeCountOf(std::int64_t count) {
    // The sum arrives in 64 bits, so it is clamped before it is narrowed and cannot wrap: 65530 +
    // 10 gives 65535, and 3 - 5 gives 0.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 0, UINT16_MAX));
}

// --- Attributes ---

enum class TAttributeKind { Number = 0, Text = 1, Expression = 2 };

TAttributeKind KindOf(const TAttribute& attribute) {
    // The number flag is tested first because a number record may still hold the text of an
    // earlier kind. A record without compiled code counts as text.
    if (attribute.IsNumber) return TAttributeKind::Number;
    return attribute.Expr.Code != nullptr ? TAttributeKind::Expression : TAttributeKind::Text;
}

// Atom's own record Index (from 1); nullptr outside 1..count.
TAttribute* RecordAt(TAtom& atom, int index) {
    // Scripts count from 1 and the array from 0: with three attributes, index 3 reads element 2,
    // while 0 and 4 give nullptr.
    return index >= 1 && index <= atom.AttributeCount()
               ? atom.Attributes[static_cast<std::size_t>(index - 1)].get()
               : nullptr;
}

// The expression may replace its own code or destroy the atom that owns it: both stay until it ends.
long double EvaluateAttribute(const TAttributeOwner& found, std::string& text) {
    const TAtomRunGuard keep(found.Owner);
    // The pointer is copied out of the record because a SetAtt on this same attribute, run by the
    // expression, passes the record's own pointer to FreeExprNode.
    PScriptNode code = found.Record->Expr.Code;
    const TNodeHold hold(code, gSimulator->EventList, false);
    return gInterpreter->EvaluateGuarded(code, text);
}

long double Att(int, TScriptNode* node, std::string& result) {
    // The return type is spelled out because the branches return int, the stored value's type and
    // long double, from which a lambda cannot deduce one type.
    return WithAtom(node, 2, [&](TAtom& atom) -> long double {
        // The owner comes back with the record because it may be another atom than the one named,
        // and EvaluateAttribute has to keep that owner while the expression runs.
        const TAttributeOwner found = InheritedAttributeParam(node, 1, atom);
        result.clear();
        if (found.Record == nullptr) return 0;
        switch (KindOf(*found.Record)) {
        case TAttributeKind::Number:
            // A number leaves result empty; TextAtt and DocAtt are the routines that also give it
            // as text.
            return found.Record->Value;
        case TAttributeKind::Expression:
            return EvaluateAttribute(found, result);
        case TAttributeKind::Text:
            break;
        }
        result = found.Record->Expr.Text;
        return 0;
    });
}

// A number attribute gives its value with that value as text, unless TextOnly; the others 0 with
// their (source) text. Expressions are not evaluated.
long double AttributeText(TScriptNode* node, std::string& result, bool withTextOnly) {
    return WithAtom(node, 2, [&](TAtom& atom) -> long double {
        const TAttribute* record = InheritedAttributeParam(node, 1, atom).Record;
        result.clear();
        if (record == nullptr) return 0;
        if (!record->IsNumber) {
            result = record->Expr.Text;
            return 0;
        }
        // The order of the test matters: for DocAtt the flag is false, so parameter 3 is not
        // evaluated at all. The evaluation may leave text in result, which is why it is cleared
        // before returning 0.
        if (withTextOnly && Num(node, 3, result) != 0) {
            result.clear();
            return 0;
        }
        result = FormatShortest(record->Value);
        return record->Value;
    });
}

// A nonzero parameter 3 asks for text only: an attribute holding 2.5 then gives 0 and an empty
// text, whereas a text attribute is unaffected.
long double TextAtt(int, TScriptNode* node, std::string& result) {
    return AttributeText(node, result, true);
}

// Differs from TextAtt in having no text-only parameter, so a number attribute comes back with
// both its value and its text.
long double DocAtt(int, TScriptNode* node, std::string& result) {
    return AttributeText(node, result, false);
}

// 0 number, 1 text, 2 expression, 3 more when inherited; -1 when the atom or attribute is missing.
long double AttInfo(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    // WithAtom is not used here, since its 0 for an unresolved atom would read as "own number
    // attribute"; this routine needs -1.
    if (!AtomParameter(node, 2, atom)) return -1;
    const TAtomRunGuard keep(atom);
    const TAttributeOwner found = InheritedAttributeParam(node, 1, *atom);
    if (found.Record == nullptr) return -1;
    // An own text attribute gives 1 + 0 = 1, an inherited expression 2 + 3 = 5. Inheritance shows
    // in the owner found, not in the record's Inherited flag.
    return static_cast<int>(KindOf(*found.Record)) + (found.Owner != atom ? 3 : 0);
}

// Atom parameter 3, then the attribute that parameter 1 selects, then Write with the atom and the
// attribute's number. Write takes the record after evaluating the value: the value expression may
// have removed it.
template <typename TWrite> long double WriteOwnAttribute(TScriptNode* node, TWrite write) {
    return WithAtom(node, 3, [&](TAtom& atom) {
        const int index = AttributeIndexParam(node, 1, atom);
        // Index 0 means that no attribute was selected; the value parameter is then not evaluated
        // and no model change is noted.
        if (index == 0) return 0.0L;
        NoteModelChange();
        write(atom, index);
        return 0.0L;
    });
}

// The record stops inheriting and loses its compiled code.
void MakeOwn(TAttribute& record) {
    record.Inherited = false;
    // KindOf goes by the code pointer, so a text attribute that kept its old code would still be
    // evaluated as an expression.
    FreeExprNode(record.Expr.Code);
}

long double SetAtt(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WriteOwnAttribute(node, [&](TAtom& atom, int index) {
        const long double value = Num(node, 2, text);
        if (TAttribute* record = RecordAt(atom, index)) {
            MakeOwn(*record);
            // The value is computed as long double but stored as double, so digits beyond double
            // precision are lost. The old expression text stays in the record and is ignored while
            // IsNumber is set.
            record->Value = static_cast<double>(value);
            record->IsNumber = true;
        }
    });
}

long double SetTextAtt(int, TScriptNode* node, std::string& result) {
    const long double done = WriteOwnAttribute(node, [&](TAtom& atom, int index) {
        std::string text;
        Text(node, 2, text);
        if (TAttribute* record = RecordAt(atom, index)) {
            MakeOwn(*record);
            record->IsNumber = false;
            record->Expr.Text = text;
        }
    });
    result.clear();
    return done;
}

// The expression is compiled with the atom's attribute names as local names.
long double SetExprAtt(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WriteOwnAttribute(node, [&](TAtom& atom, int index) {
        const std::string source = Text(node, 2, text);
        if (TAttribute* record = RecordAt(atom, index)) {
            // CompileExpression receives the whole Expr to fill, so the two flags are set here
            // instead of through MakeOwn. If it leaves no code, KindOf classes the attribute as
            // text.
            gInterpreter->CompileExpression(source, &atom, record->Expr);
            record->IsNumber = false;
            record->Inherited = false;
        }
    });
}

long double NrOfAttributes(int, TScriptNode* node, std::string&) {
    return WithAtom(node, 1, [](TAtom& atom) -> long double { return atom.AttributeCount(); });
}

long double AttributeName(int, TScriptNode* node, std::string& result) {
    return WithAtom(node, 2, [&](TAtom& atom) {
        const int index = Int(node, 1, result);
        const TAttribute* record = RecordAt(atom, index);
        // The assignment also replaces whatever evaluating the index left in result, so an index
        // outside the list gives an empty name.
        result = record != nullptr ? record->Name : std::string();
        return 0.0L;
    });
}

long double SetAttributeName(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WithAtom(node, 3, [&](TAtom& atom) {
        const int index = Int(node, 1, text);
        Handler().SetAttributeName(atom, index, Text(node, 2, text));
        return 0.0L;
    });
}

long double CreateAttributes(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WithAtom(node, 3, [&](TAtom& atom) {
        const std::int64_t added = Int(node, 1, text);
        // The count is read after parameter 1 has run, so attributes which that parameter added or
        // removed are included. A negative parameter lowers the count, at the least to 0.
        Handler().SetAttributeCount(atom, AttributeCountOf(atom.AttributeCount() + added),
                                    Text(node, 2, text));
        return 0.0L;
    });
}

long double SetAttributes(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WithAtom(node, 2, [&](TAtom& atom) {
        // Parameter 1 is the new total here, not an increment as in CreateAttributes, and the text
        // argument is fixed to an empty one.
        Handler().SetAttributeCount(atom, AttributeCountOf(Int(node, 1, text)), "");
        return 0.0L;
    });
}

long double CleanAttributes(int, TScriptNode* node, std::string&) {
    return WithAtom(node, 1, [](TAtom& atom) {
        Handler().ClearAttributes(atom);
        // The 1 tells the script that the attributes were cleared, as an atom that does not
        // resolve gives 0.
        return 1.0L;
    });
}

// N plus the attribute count of the mother of a: the number of an attribute counted after the
// mother's ones.
long double AttributeAfterMother(int, TScriptNode* node, std::string& text) {
    const long double n = Num(node, 1, text);
    // The last atom is read after N, so an atom reference made inside N decides which mother
    // counts. With a mother of 4 attributes, N = 2 gives 6; without a mother it gives 2.
    const TAtom* atom = LastAtom();
    const TAtom* mother = atom != nullptr ? atom->Mother : nullptr;
    return mother != nullptr ? n + mother->AttributeCount() : n;
}

// --- Labels ---

bool IsRefusedLabel(const std::string& name, const std::string& value) {
    // The colon is refused in names only: a value such as 12:30 passes, while a.>b is refused on
    // either side.
    return name.find(".>") != std::string::npos || name.find(':') != std::string::npos ||
           value.find(".>") != std::string::npos;
}

long double Label(int, TScriptNode* node, std::string& result) {
    return WithAtom(node, 2, [&](TAtom& atom) {
        std::string name;
        Text(node, 1, name);
        result = LabelTextGet(atom.Rare().Labels, name);
        // The number stays 0 unless ConvertByValueKind, steered by parameter 3, sets it from the
        // label's text.
        long double number = 0;
        ConvertByValueKind(node, 3, number, result);
        return number;
    });
}

long double SetLabel(int, TScriptNode* node, std::string& result) {
    const long double done = WithAtom(node, 3, [&](TAtom& atom) {
        std::string value;
        // Parameter 2 is evaluated before the name in parameter 1, and both its number and its
        // text are kept, because LabelTextSet takes the two. Swapping the order would change
        // scripts whose parameters have side effects.
        const long double number = Num(node, 2, value);
        std::string name;
        Text(node, 1, name);
        if (IsRefusedLabel(name, value))
            gInterpreter->ReportError(kRefusedLabel);
        else {
            NoteModelChange();
            // The labels are fetched for writing only after both parameters have run and passed
            // the check, so a refused label leaves the atom's labels and the change mark
            // untouched.
            LabelTextSet(atom.EditRare().Labels, name, value, number);
        }
        return 0.0L;
    });
    result.clear();
    return done;
}

long double LabelRecord(int, TScriptNode* node, std::string& result) {
    return WithAtom(node, 1, [&](TAtom& atom) {
        result = atom.Rare().Labels;
        return 0.0L;
    });
}

long double CountLabels(int, TScriptNode* node, std::string&) {
    return WithAtom(node, 1, [](TAtom& atom) -> long double { return LabelTextCount(atom.Rare().Labels); });
}

// N is read before the atom.
long double LabelNameByIndex(int, TScriptNode* node, std::string& result) {
    // Whatever the code of N does to atoms has taken effect before the atom is resolved. The text
    // it may leave in result is cleared next, so an unresolved atom gives an empty name.
    const std::int32_t n = Int(node, 1, result);
    result.clear();
    return WithAtom(node, 2, [&](TAtom& atom) {
        result = LabelTextNameAt(atom.Rare().Labels, n);
        return 0.0L;
    });
}

long double CleanLabels(int, TScriptNode* node, std::string&) {
    return WithAtom(node, 1, [](TAtom& atom) {
        NoteModelChange();
        // The labels are one text, so storing an empty text removes them all at once.
        SetRareText(atom, &TAtomRare::Labels, {});
        return 1.0L;
    });
}

// --- Name, number and appearance ---

long double AtomName(int, TScriptNode* node, std::string& result) {
    return WithAtom(node, 1, [&](TAtom& atom) {
        result = atom.Name;
        return 0.0L;
    });
}
long double AtomInfo(int, TScriptNode* node, std::string& result) {
    return WithAtom(node, 1, [&](TAtom& atom) {
        result = atom.Rare().Info;
        return 0.0L;
    });
}

long double NumberOf(const TAtom& atom) {
    // The cast keeps the result from being negative: an ID with its top bit set reads as a large
    // positive number.
    return static_cast<std::uint32_t>(atom.ID);
}
long double IconOf(const TAtom& atom) {
    return atom.Icon;
}
long double ColorOf(const TAtom& atom) {
    return Vector3fToColor({atom.Color.R, atom.Color.G, atom.Color.B});
}
long double DrawFlagsOf(const TAtom& atom) {
    return atom.DrawFlags;
}

// The reader is a template argument, so every instance is a plain function that fits a table row
// and the atom handling is written once.
template <long double (*Read)(const TAtom&)> long double AtomNumber(int, TScriptNode* node, std::string&) {
    return WithAtom(node, 1, [](TAtom& atom) { return Read(atom); });
}

bool AllBitsSet(const TAtom& atom, std::uint32_t bits) {
    // With flags 6, bits 2 gives true and bits 3 gives false, since the lowest bit is missing.
    // Bits 0 gives true for any flags.
    return (atom.DrawFlags & bits) == bits;
}

long double GetSetting(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WithAtom(node, 2, [&](TAtom& atom) {
        return AllBitsSet(atom, static_cast<std::uint32_t>(Int(node, 1, text))) ? 1.0L : 0.0L;
    });
}

// The bits value is added when switching on and not all bits are set, subtracted when switching off
// and all are set; flags with some of the bits set change by the whole value.
long double SetSetting(int, TScriptNode* node, std::string& result) {
    result.clear();
    std::string text;
    return WithAtom(node, 3, [&](TAtom& atom) {
        const auto bits = static_cast<std::uint32_t>(Int(node, 1, text));
        // Only exactly 1 switches on; any other number, 2 included, switches off.
        const bool on = Num(node, 2, text) == 1;
        NoteModelChange();
        // The tests keep a repeated call from counting twice: flags 1 with bits 4 become 5 when
        // switched on, stay 5 on a second call and return to 1 when switched off. With flags 4 and
        // bits 6, switching on gives 10, because the sum carries.
        if (on && !AllBitsSet(atom, bits))
            atom.DrawFlags += bits;
        else if (!on && AllBitsSet(atom, bits))
            atom.DrawFlags -= bits;
        return 0.0L;
    });
}

long double SetColumn(int, TScriptNode*, std::string&) {
    return 0;
}

// With one parameter the flag of a is set.
template <bool TAtom::*Flag> long double SetLockFlag(int, TScriptNode* node, std::string& result) {
    result.clear();
    return WithAtom(node, 2, [&](TAtom& atom) {
        // As in SetSetting, only exactly 1 sets the flag and other numbers clear it.
        const bool on = Num(node, 1) == 1;
        NoteModelChange();
        atom.*Flag = on;
        return 0.0L;
    });
}

// The ids are what compiled calls are bound to, so a changed number moves a built-in. The ids 70,
// 90, 91, 304, 391, 901 and 905 appear again in kAttributeTargets, which makes them assignable
// too; the two label listing routines answer to two ids each.
const TFunctionTableRow kAttributeRoutines[] = {
    {62, Att},
    {70, AtomName}, // Name
    {90, AtomNumber<IconOf>},     // Icon
    {91, AtomNumber<ColorOf>},    // Color
    {166, CreateAttributes},
    {167, NrOfAttributes},
    {180, TextAtt},
    {184, SetAtt},
    {185, SetTextAtt},
    {186, SetExprAtt},
    {304, AtomInfo}, // Info
    {370, AtomNumber<NumberOf>},    // AtomID
    {391, AtomNumber<DrawFlagsOf>}, // Setting
    {409, SetAttributes},
    {410, SetAttributeName},
    {529, LabelRecord},      // DdbRec
    {542, CountLabels},      // DdbNotEmptyCount
    {543, LabelNameByIndex}, // DdbNotEmptyName
    {570, AttributeName},
    {573, SetColumn},
    {585, SetSetting},
    {626, Label},                // and Ddb
    {627, SetLabel},             // and sDdb
    {646, AttributeAfterMother}, // r
    {650, DocAtt},
    {673, GetSetting},
    {901, SetLockFlag<&TAtom::LockPosition>}, // LockPosition
    {905, SetLockFlag<&TAtom::LockSize>},     // LockSize
    {950, AttInfo},
    {968, SetLockFlag<&TAtom::NoIconRotation>}, // DisableIconRotation
    {1044, CountLabels},
    {1045, LabelNameByIndex},
    {1055, CleanLabels},
    {1056, CleanAttributes},
};

// --- Set targets ---

// Runs Write on the atom of target parameter 1 when it resolves.
template <typename TWrite> void WriteTargetAtom(const TAssignment& assignment, TWrite write) {
    // No run guard is taken, unlike WithAtom, because the value to store is already in the
    // assignment and the writers evaluate no further parameter.
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) write(*atom);
}

void SetName(const TAssignment& assignment) {
    WriteTargetAtom(assignment, [&](TAtom& atom) { RenameAtom(atom, assignment.Text); });
}
void SetInfo(const TAssignment& assignment) {
    WriteTargetAtom(assignment, [&](TAtom& atom) { SetRareText(atom, &TAtomRare::Info, assignment.Text); });
}

// Only an icon of the 2D icon list is taken.
void SetIcon(const TAssignment& assignment) {
    WriteTargetAtom(assignment, [&](TAtom& atom) {
        const std::int32_t icon = LowInteger(assignment.Value);
        // An unknown icon leaves the atom's present icon in place and is reported against the
        // assigning call.
        if (Views().Icons2D().Exists(icon))
            atom.Icon = icon;
        else
            ReportBuiltinError(assignment.Call, GetLangText(kUnknownIconText));
    });
}

void SetColor(const TAssignment& assignment) {
    WriteTargetAtom(assignment, [&](TAtom& atom) {
        // The reverse of ColorOf: the color number is split into three components, stored as red,
        // green and blue in that order.
        const Vector3f color = ColorToVector3f(LowInteger(assignment.Value));
        atom.Color = {color.X, color.Y, color.Z};
    });
}

void SetDrawFlags(const TAssignment& assignment) {
    WriteTargetAtom(assignment, [&](TAtom& atom) {
        // The whole flag word is replaced, so bits missing from the assigned value are cleared;
        // SetSetting is the way to change chosen bits only.
        atom.DrawFlags = static_cast<std::uint32_t>(LowInteger(assignment.Value));
    });
}

template <bool TAtom::*Flag> void SetLockTarget(const TAssignment& assignment) {
    // Any nonzero integer sets the flag here, whereas the routine form SetLockFlag accepts only 1:
    // assigning 2 locks, but passing 2 to the routine unlocks.
    WriteTargetAtom(assignment, [&](TAtom& atom) { atom.*Flag = LowInteger(assignment.Value) != 0; });
}

const TTargetRow kAttributeTargets[] = {
    {70, SetName},          // Name
    {90, SetIcon},                              // Icon
    {91, SetColor},                             // Color
    {304, SetInfo},          // Info
    {391, SetDrawFlags},                        // Setting
    {901, SetLockTarget<&TAtom::LockPosition>}, // LockPosition
    {905, SetLockTarget<&TAtom::LockSize>},     // LockSize
};

} // namespace

void RegisterAttributeBuiltins(TFunctionTable& table) {
    // Only the routines go into the table that is passed in; the targets are registered by a call
    // that takes no table.
    ApplyRoutineRows(table, kAttributeRoutines);
    ApplyTargetRows(kAttributeTargets);
}

} // namespace kq
