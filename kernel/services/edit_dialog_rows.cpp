#include "kernel/services/edit_dialog_rows.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq {

namespace {

// Stands for a text value while the write code compiles; replaced in the tree before it runs.
const std::string kValueMarker = "kqEditRowValue7d1f93b2";

bool PassesSyntaxCheck(const std::string& code) {
    if (gInterpreter == nullptr) return false;
    const int savedSilent = gSilentMode;
    gSilentMode = 2;
    PScriptNode node = gInterpreter->CompileText(code);
    gSilentMode = savedSilent;
    const bool passed = node != nullptr && !gInterpreter->CompileError;
    FreeExprNode(node);
    return passed;
}

// Each line of Text followed by a carriage return.
std::string LinesWithReturns(const std::string& text) {
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        result += text.substr(start, end - start) + "\r";
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return result;
}

std::string Line(int id) { return GetLangText(id); }

std::string LengthMessage(const TEditFieldEntry& row) {
    return Line(5706) + " " + FormatFixed(row.Minimum, 0) + " " + Line(5707) + " " + FormatFixed(row.Maximum, 0) +
           " " + Line(5708);
}

std::string RangeMessage(const TEditFieldEntry& row, const char* beforeLast) {
    return Line(5710) + " " + FormatFixed(row.Minimum, row.Decimals) + " " + Line(5711) + " " +
           FormatFixed(row.Maximum, row.Decimals) + beforeLast + Line(5712);
}

bool LengthInBounds(const std::string& text, const TEditFieldEntry& row) {
    const long double length = static_cast<long double>(text.size());
    return row.Minimum <= length && length <= row.Maximum;
}

// The number as the row's decimals show it: the write code gets what the modeller sees.
TEditRowValue NumberValue(long double number, int decimals) { return {false, FormatFixed(number, decimals)}; }

TEditRowValue TextValue(const std::string& text, bool bracketed) { return {true, text, bracketed}; }

// A text value stands in the tree as a text constant: alone it is the text itself; inside a longer
// text constant it is the value as written into the code, brackets and all.
void PutValue(TScriptNode* node, const TEditRowValue& value) {
    if (node == nullptr) return;
    if ((node->Flags & kNodeText) != 0 && node->Text.find(kValueMarker) != std::string::npos) {
        if (node->Text == kValueMarker) {
            node->Text = value.Text;
            return;
        }
        const std::string bracketed = "[" + kValueMarker + "]";
        const std::string written = value.Bracketed ? "[" + value.Text + "]" : value.Text;
        std::string replaced;
        std::size_t start = 0;
        for (std::size_t at; (at = node->Text.find(bracketed, start)) != std::string::npos;
             start = at + bracketed.size())
            replaced += node->Text.substr(start, at - start) + written;
        node->Text = replaced + node->Text.substr(start);
    }
    for (TScriptNode* param : node->Params) PutValue(param, value);
}

// The write code with every "&" put in place. A number goes in as its text, which this program
// formatted from the checked number, so it reads as the number wherever it stands (an operand, a
// part of a text). A text goes in as a constant of the compiled tree (PutValue), never as script
// text, so no "]" or line a modeller types can end the constant and run as code.
std::string WithValueInPlace(const std::string& writeCode, const TEditRowValue& value) {
    const std::string inPlace = value.IsText ? "[" + kValueMarker + "]" : value.Text;
    std::string code;
    for (char ch : writeCode) {
        if (ch == '&')
            code += inPlace;
        else
            code += ch;
    }
    return code;
}

// Makes the code run while it lives undebuggable; other changes of the debug state made meanwhile
// (debugging switched on or off) stay.
class TUndebuggable {
public:
    TUndebuggable(TInterpreter& interpreter, bool on)
        : Interpreter_(interpreter), Added_(on && (interpreter.DebugState & kDebugNotDebuggable) == 0) {
        if (Added_) Interpreter_.DebugState |= kDebugNotDebuggable;
    }
    ~TUndebuggable() {
        if (Added_) Interpreter_.DebugState &= static_cast<std::uint8_t>(~kDebugNotDebuggable);
    }
    TUndebuggable(const TUndebuggable&) = delete;
    TUndebuggable& operator=(const TUndebuggable&) = delete;

private:
    TInterpreter& Interpreter_;
    bool Added_;
};

} // namespace

std::vector<std::string> SplitEditList(const std::string& listText) {
    std::vector<std::string> entries(1);
    for (char ch : listText) {
        if (ch == '/')
            entries.emplace_back();
        else
            entries.back() += ch;
    }
    return entries;
}

void ApplyRowDefaults(TEditFieldEntry& row, const TEfi& definition) {
    if (row.Hint.empty()) row.Hint = definition.Hint;
    if (row.Caption.empty()) row.Caption = definition.Caption;
    if (row.Minimum == 0) row.Minimum = definition.Minimum;
    if (row.Maximum == 0) row.Maximum = definition.Maximum;
    if (row.Decimals == 0) row.Decimals = std::clamp(definition.Decimals, 0, 10);
}

std::optional<TEditRowValue> CollectRowValue(const TEditFieldEntry& row, const TEfi& definition,
                                             std::string& message) {
    const std::string& text = row.ValueText;
    std::string reason;
    TEditRowValue value = TextValue(text, true);
    switch (definition.Type) {
    case kFieldCheckBox:
        value = NumberValue(row.Value == 1 ? 1 : 0, row.Decimals);
        break;
    case kFieldScrollBar:
    case kFieldIcon:
    case kFieldColor:
        value = NumberValue(static_cast<long double>(RoundToInt(row.Value)), row.Decimals);
        break;
    case kFieldText:
    case kFieldPassword:
        if (!LengthInBounds(text, row)) reason = LengthMessage(row);
        value.Secret = definition.Type == kFieldPassword;
        break;
    case kFieldListBox: {
        const std::vector<std::string> entries = SplitEditList(definition.ListText);
        auto found = std::find(entries.begin(), entries.end(), text);
        long double number = found == entries.end() ? 0 : static_cast<long double>(found - entries.begin() + 1);
        if (number < row.Minimum || number > row.Maximum) reason = Line(5709);
        value = NumberValue(number, row.Decimals);
        break;
    }
    case kFieldMemo:
        value = TextValue(LinesWithReturns(text), false);
        break;
    case kFieldValue: {
        long double number = 0;
        if (!ReadNumber(text, number) || number < row.Minimum || number > row.Maximum)
            reason = RangeMessage(row, " ");
        value = NumberValue(number, row.Decimals);
        break;
    }
    case kFieldSyntax:
        if (!PassesSyntaxCheck(text)) reason = Line(5722);
        value = TextValue(LinesWithReturns(text), true);
        break;
    case kFieldListBoxSyntax:
        if (!PassesSyntaxCheck(text)) reason = Line(5723);
        break;
    case kFieldSmartList:
        if (!PassesSyntaxCheck(text)) reason = Line(5722);
        break;
    case kFieldScript: {
        long double number = 0;
        if (!PassesSyntaxCheck(text))
            reason = Line(5722);
        else if (ReadNumber(text, number) && (number < row.Minimum || number > row.Maximum))
            reason = RangeMessage(row, "");
        break;
    }
    default: // edit, list with typing, label and button rows hand on their text
        break;
    }
    if (reason.empty()) return value;
    message = Line(5705) + " " + row.Caption + "\r" + definition.RangeText + "\r" + reason;
    return std::nullopt;
}

void RunRowWriteCode(const std::string& writeCode, const TEditRowValue& value, TAtom* atom, int contextInteger,
                     const std::string& contextText) {
    if (gInterpreter == nullptr) return;
    const std::string code = WithValueInPlace(writeCode, value);
    if (gInterpreter->Atoms != nullptr) {
        gInterpreter->Atoms->CurrentAtom = atom;
        gInterpreter->Atoms->LastAtom = atom;
    }
    EditFields& fields = GuiBuilder().Fields();
    fields.ContextInteger() = contextInteger;
    fields.ContextText() = contextText;
    const TUndebuggable hidden(*gInterpreter, value.Secret);
    std::string ignored;
    gInterpreter->ExecuteUserEvent(code, ignored, [&value](PScriptNode node) { PutValue(node, value); });
}

// The write code of every row that writes its value, with that value.
void RunWriteCodes(const std::vector<TEditFieldEntry>& rows, const std::vector<TEditRowValue>& values,
                   const std::vector<TEfi>& definitions, TAtom* atom) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TEfi& definition = definitions.at(static_cast<std::size_t>(rows[i].DefinitionIndex - 1));
        if (definition.Type == kFieldButton || definition.Type == kFieldLabel) continue;
        RunRowWriteCode(definition.WriteCode, values[i], atom, rows[i].ContextInteger, rows[i].ContextText);
    }
}

// Rebuilds the model tree when c is the atom it shows; the tree knows atoms by their ID.
void RebuildTreeShowingC(const TAtomHandler* handler) {
    const TAtom* current = handler != nullptr ? handler->CurrentAtom : nullptr;
    AtomEditor& tree = Environment().ModelTree();
    if (current != nullptr && current->ID == tree.SelectedAtom()) tree.RefreshTree();
}

std::optional<TEditRefusal> ApplyEditRows(const std::vector<TEditFieldEntry>& rows, const EditFields& fields,
                                          TAtom* atom, bool wizardMode, const std::string& finishCode,
                                          TEditApply how) {
    const std::vector<TEfi>& definitions = fields.Definitions();
    std::vector<TEditRowValue> values;
    std::optional<TEditRefusal> refusal;
    for (const TEditFieldEntry& row : rows) {
        const TEfi& definition = definitions.at(static_cast<std::size_t>(row.DefinitionIndex - 1));
        std::string message;
        std::optional<TEditRowValue> value = CollectRowValue(row, definition, message);
        if (!value) {
            refusal = TEditRefusal{message, static_cast<int>(values.size()) + 1};
            break;
        }
        values.push_back(*value);
    }
    if (gInterpreter == nullptr || (refusal && how == TEditApply::Close)) return refusal;
    TAtomHandler* handler = gInterpreter->Atoms;
    // Apply forgets a deleted atom too: the write codes would otherwise get a freed atom as c and a.
    if (handler != nullptr && atom != nullptr && !IsInTree(handler->MainRoot, atom)) atom = nullptr;
    if (!refusal) {
        std::optional<TWatchedAtomSave> current, last;
        if (handler != nullptr && how == TEditApply::Close) {
            current.emplace(*handler, handler->CurrentAtom);
            last.emplace(*handler, handler->LastAtom);
        }
        RunWriteCodes(rows, values, definitions, atom);
        // The finish code belongs to no row: it runs as written, each "&" standing for itself.
        if (how == TEditApply::Close && wizardMode && !finishCode.empty())
            RunRowWriteCode(finishCode, {false, "&"}, atom, 0, "");
    }
    // c as the write codes left it on Apply (refused or not), as it was before them on closing.
    RebuildTreeShowingC(handler);
    return refusal;
}

} // namespace kq
