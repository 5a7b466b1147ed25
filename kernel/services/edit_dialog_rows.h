#pragma once
// The Edit dialog's rows without any window: the defaults a row takes from its edit-field
// definition, the check of an entered value, and the running of the write code with that value.
// A text value reaches the write code as a constant of its compiled tree, never as script text, so
// a typed "]" or a memo's lines cannot run as code; a number as the text this program formatted.

#include <optional>
#include <string>
#include <vector>

#include "kernel/services/guibuilder_services.h"

namespace kq {

struct TAtom;

// The edit-field types as the Field built-ins number them.
enum TEditFieldKind : int {
    kFieldCheckBox = 1, kFieldText, kFieldScrollBar, kFieldListBox, kFieldMemo, kFieldValue, kFieldIcon,
    kFieldSyntax, kFieldButton, kFieldListBoxEdit, kFieldListBoxSyntax, kFieldSmartList, kFieldColor,
    kFieldLabel, kFieldScript, kFieldPassword
};

// The list text split at each "/", an empty entry included ("" gives one empty entry).
std::vector<std::string> SplitEditList(const std::string& listText);

// An empty caption or hint, a bound of 0 and decimals of 0 take the definition's.
void ApplyRowDefaults(TEditFieldEntry& row, const TEfi& definition);

// The value a row hands to its write code: a number (Text holds it with the row's decimals) or a
// text, which the code receives in brackets where the row's type writes them.
struct TEditRowValue {
    bool IsText = false;
    std::string Text;
    bool Bracketed = false;
    bool Secret = false; // a password: its write code runs where the debugger cannot show it
};

// Reads the entered value of Row (Value for numbers, ValueText for texts) and checks it as its
// type asks. The value for the write code, or nothing with Message set to the refusal.
std::optional<TEditRowValue> CollectRowValue(const TEditFieldEntry& row, const TEfi& definition,
                                             std::string& message);

// Runs WriteCode as user-event code with every "&" standing for Value (inside a text constant a
// bracketed text keeps its brackets), with c and a set to Atom
// and the current field context set to the row's. A secret value's code is not debuggable, so
// the debugger never stops in it nor shows the value.
void RunRowWriteCode(const std::string& writeCode, const TEditRowValue& value, TAtom* atom, int contextInteger,
                     const std::string& contextText);

// A refused value: the message box's text and the 1-based row it is about.
struct TEditRefusal {
    std::string Message;
    int Row = 0;
};

// How the entered values are applied: by OK or Finish, which close the dialog, or by Apply, which
// leaves it open.
enum class TEditApply { Close, Keep };

// The Edit dialog's apply step: checks every row (stopping at the first refusal) and, when all
// pass, runs the write code of each row that is neither a button nor a label with c and a set to
// Atom (forgotten when it left the model tree). Closing, it then runs the finish code in wizard
// mode and puts c and a back as they were; Apply leaves them as the write codes left them. When c
// is then the atom selected in the model tree window, the tree is rebuilt: after Apply also when a
// row was refused, after closing only when the values were applied.
std::optional<TEditRefusal> ApplyEditRows(const std::vector<TEditFieldEntry>& rows, const EditFields& fields,
                                          TAtom* atom, bool wizardMode, const std::string& finishCode,
                                          TEditApply how);

} // namespace kq
