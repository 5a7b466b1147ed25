/*
 * Implements the script built-ins that define edit fields and build an edit dialog from them. Edit
 * prepares an empty dialog for the last atom and evaluates its own parameters; calls nested in
 * them, such as Ef, the field type built-ins and SetEditStyle, fill the dialog before Edit shows
 * it. Field definitions, the dialog and the current context live in the GUI builder and are shared
 * by these calls, so their order matters. Most results are returned as a number, with the text
 * result cleared.
 */
#include "builtins/edit_dialog.h"

#include <algorithm>

#include "builtins/triggers.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// Which parameters a Field built-in stores into the pending field type.
enum TFieldParams { kNoParams, kBounds, kBoundsDecimals, kRowsAndList, kFlag };

// One body for the field type rows of the table; the template arguments fix the type and the
// parameters it reads. Members that a type does not use keep the defaults of TEditFieldType.
template <int Type, TFieldParams Params> long double SetFieldType(int, TScriptNode* node, std::string& text) {
    TEditFieldType type;
    type.Type = Type;
    if constexpr (Params == kBounds || Params == kBoundsDecimals) {
        type.Minimum = static_cast<double>(Num(node, 1, text));
        type.Maximum = static_cast<double>(Num(node, 2, text));
    }
    if constexpr (Params == kBoundsDecimals) type.Decimals = Int(node, 3, text);
    if constexpr (Params == kRowsAndList) {
        // For list types the bounds hold row numbers, from 1 to the row count in parameter 1;
        // parameter 2 is the list text.
        type.Minimum = 1;
        type.Maximum = static_cast<double>(Num(node, 1, text));
        type.ListText = Text(node, 2, text);
    }
    // Exactly 1 sets the flag; 2 or -1 gives 0.
    if constexpr (Params == kFlag) type.Flag = Int(node, 1, text) == 1 ? 1 : 0;
    GuiBuilder().Edit().SetFieldType(type);
    text.clear();
    return 0;
}

long double RegisterEditField(int paramCount, TScriptNode* node, std::string& text) {
    // Evaluated before the other parameters, so a field type built-in called in it has stored its
    // pending type before RegisterField runs. Its text becomes the text result at the end, because
    // the later evaluations reuse that string.
    std::string typeText = Text(node, 5, text);
    std::string readCode = Text(node, 3, text);
    std::string writeCode = Text(node, 4, text);
    std::string rangeText = paramCount >= 7 ? Text(node, 7, text) : std::string();
    std::string hint = paramCount >= 6 ? Text(node, 6, text) : std::string();
    std::string caption = Text(node, 2, text);
    std::string name = Text(node, 1, text);
    bool added = GuiBuilder().Fields().RegisterField(name, caption, readCode, writeCode, rangeText, hint);
    text = typeText;
    return added ? 1 : 0;
}

long double UnregisterEditFields(int, TScriptNode*, std::string& text) {
    GuiBuilder().Fields().UnregisterAll();
    text.clear();
    return 0;
}

long double EditFieldExists(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    text.clear();
    // Field indexes start at 1, and 0 means not found.
    return GuiBuilder().Fields().IndexOfField(name) > 0 ? 1 : 0;
}

long double ListEditFields(int, TScriptNode*, std::string& text) {
    GuiBuilder().Fields().ListToTrace();
    text.clear();
    return 0;
}

long double DisplayEditFields(int, TScriptNode*, std::string& text) {
    GuiBuilder().ShowEditFieldsOverview();
    text.clear();
    return 0;
}

long double Edit(int paramCount, TScriptNode* node, std::string& text) {
    text.clear();
    TAtom* atom = LastAtom();
    if (atom == nullptr) return 0;
    EditDialog& dialog = GuiBuilder().Edit();
    // An open dialog is cancelled while its fields still exist; resetting them first would pull
    // them away from under it.
    if (dialog.Visible()) dialog.CancelAndClose();
    dialog.ResetFields();
    // Ef makes this atom the last one again, since scripts evaluated in between may have changed
    // it.
    dialog.RememberedAtom() = atom;
    // Set before the parameters are evaluated, so a SetEditStyle among them replaces these
    // defaults.
    dialog.SetEditStyle({"Editor", 100, 150, 40, 0, 400, 0});
    // Evaluated for their side effects, with the values dropped. Rows are added in the order of
    // the Ef calls, so the parameter order is the row order.
    for (int i = 1; i <= paramCount; ++i) gInterpreter->EvalParam(node, i);
    dialog.BuildAndShow();
    text.clear();
    return 0;
}

// The context first, then the name; the row's own caption, hint, bounds and decimals after the read
// code, which may set what they show.
long double Ef(int paramCount, TScriptNode* node, std::string& text) {
    EditDialog& dialog = GuiBuilder().Edit();
    EditFields& fields = GuiBuilder().Fields();
    SetLastAtom(dialog.RememberedAtom());
    // Set before the name is evaluated, so the name's script can already use CurField and
    // CurFieldName. A missing parameter resets the context to 0 or empty text and does not keep
    // that of the previous row.
    fields.ContextInteger() = paramCount >= 2 ? Int(node, 2, text) : 0;
    fields.ContextText() = paramCount >= 3 ? Text(node, 3, text) : std::string();
    const std::string name = Text(node, 1, text);
    const int index = fields.IndexOfField(name);
    if (index == 0) {
        gInterpreter->ReportError("EditField \"" + name + "\" not found");
        text.clear();
        return 0;
    }
    fields.CurrentDefinition() = index;
    TEditFieldEntry entry;
    entry.DefinitionIndex = index;
    // Copied into the entry because the next Ef overwrites the shared context.
    entry.ContextInteger = fields.ContextInteger();
    entry.ContextText = fields.ContextText();
    // The index is 1-based, so field 1 is element 0. The code is copied because running it could
    // change the definitions and invalidate a reference into them.
    const std::string readCode = fields.Definitions()[static_cast<std::size_t>(index - 1)].ReadCode;
    std::string readText;
    const long double value = gInterpreter->ExecuteCommand(readCode, readText);
    entry.Value = static_cast<double>(value);
    entry.ValueText = readText;
    // Must be taken right after the read code: the caption and the other parameters below may run
    // lookups of their own and overwrite it.
    entry.Inherited = gTriggerLookup.Found;
    entry.Caption = Text(node, 4, text);
    entry.Hint = Text(node, 5, text);
    entry.Minimum = static_cast<double>(Num(node, 6, text));
    entry.Maximum = static_cast<double>(Num(node, 7, text));
    // Keeps the decimals within 0 to 10, so 12 becomes 10 and -1 becomes 0.
    entry.Decimals = std::clamp(Int(node, 8, text), 0, 10);
    dialog.AddField(entry);
    text.clear();
    return value;
}

// Returns the context number that Ef took from its parameter 2, not a field index.
long double CurField(int, TScriptNode*, std::string& text) {
    text.clear();
    return GuiBuilder().Fields().ContextInteger();
}

// Returns the context text that Ef took from its parameter 3; the numeric result is 0.
long double CurFieldName(int, TScriptNode*, std::string& text) {
    text = GuiBuilder().Fields().ContextText();
    return 0;
}

long double SetEditStyle(int, TScriptNode* node, std::string& text) {
    TEditStyle style;
    style.Caption = Text(node, 1, text);
    style.LabelWidth = Int(node, 2, text);
    style.FieldWidth = Int(node, 3, text);
    style.MemoHeight = Int(node, 4, text);
    style.MinHeight = Int(node, 5, text);
    style.MaxHeight = Int(node, 6, text);
    style.RowSpacing = Int(node, 7, text);
    GuiBuilder().Edit().SetEditStyle(style);
    text.clear();
    return 0;
}

long double WizardPage(int, TScriptNode* node, std::string& text) {
    // Separate locals fix the evaluation order as 1, 2, 3, which call arguments would not
    // guarantee.
    const std::string caption = Text(node, 1, text);
    const std::string pageText = Text(node, 2, text);
    const std::string picture = Text(node, 3, text);
    GuiBuilder().Edit().AddWizardPage(caption, pageText, picture);
    text.clear();
    return 0;
}

long double WizardFinish(int, TScriptNode* node, std::string& text) {
    // Stores the text of the parameter and does not run it here.
    GuiBuilder().Edit().WizardFinishScript() = Text(node, 1, text);
    text.clear();
    return 0;
}

long double RegisterMemo(int, TScriptNode*, std::string& text) {
    text.clear();
    return 0;
}

// Binds script function numbers to routines. A further field type needs just a row, as long as one
// of the TFieldParams layouts fits its parameters.
const TFunctionTableRow kEditDialogRows[] = {
    {42, Edit},
    {43, RegisterEditField},
    {73, RegisterMemo},
    {78, Ef},
    {79, CurField},
    {123, UnregisterEditFields},
    {317, SetFieldType<kFieldCheckBox, kNoParams>},
    {318, SetFieldType<kFieldText, kBounds>},
    {319, SetFieldType<kFieldScrollBar, kBounds>},
    {320, SetFieldType<kFieldListBox, kRowsAndList>},
    {321, SetFieldType<kFieldMemo, kNoParams>},
    {322, SetFieldType<kFieldValue, kBoundsDecimals>},
    {323, SetFieldType<kFieldIcon, kNoParams>},
    {324, SetFieldType<kFieldSyntax, kFlag>},
    {325, SetFieldType<kFieldButton, kNoParams>},
    {514, SetEditStyle},
    {515, WizardPage},
    {516, WizardFinish},
    {518, SetFieldType<kFieldListBoxEdit, kRowsAndList>},
    {519, SetFieldType<kFieldListBoxSyntax, kRowsAndList>},
    {521, SetFieldType<kFieldSmartList, kRowsAndList>},
    {540, CurFieldName},
    {563, SetFieldType<kFieldColor, kNoParams>},
    {564, SetFieldType<kFieldLabel, kNoParams>},
    {596, SetFieldType<kFieldScript, kBounds>},
    {825, SetFieldType<kFieldPassword, kBounds>},
    {826, ListEditFields},
    {952, EditFieldExists},
    {1096, DisplayEditFields},
};

} // namespace

void RegisterEditDialogBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kEditDialogRows);
}

} // namespace kq
