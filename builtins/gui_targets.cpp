/*
 * Lets scripts read and assign three help texts of the GUI builder: the setter and the reader of a
 * text are templates over the same member pointer, so a read returns what GuiBuilder().HelpTexts()
 * holds at that moment and nothing is cached here.
 */
#include "builtins/gui_targets.h"

#include <string>

#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/assignment.h"

namespace kq {

namespace {

template <std::string TGuiHelpTexts::*Field> void SetHelpText(const TAssignment& assignment) {
    GuiBuilder().HelpTexts().*Field = assignment.Text;
}

// The text that the setter of the same name stored; 0.
template <std::string TGuiHelpTexts::*Field> long double HelpText(int, TScriptNode*, std::string& text) {
    text = GuiBuilder().HelpTexts().*Field;
    return 0;
}

const TFunctionTableRow kGuiReaders[] = {
    {1000, HelpText<&TGuiHelpTexts::InstanceName>},
    {1001, HelpText<&TGuiHelpTexts::ControlName>},
    {1002, HelpText<&TGuiHelpTexts::ControlType>},
};

// Each number must name the same field as in kGuiReaders, or a script would assign one text and
// read back another.
const TTargetRow kGuiTargets[] = {
    {1000, SetHelpText<&TGuiHelpTexts::InstanceName>}, // GuiHelpInstanceName
    {1001, SetHelpText<&TGuiHelpTexts::ControlName>},  // GuiHelpControlName
    {1002, SetHelpText<&TGuiHelpTexts::ControlType>},  // GuiHelpControlType
};

} // namespace

void RegisterGuiTargets(TFunctionTable& table) {
    ApplyRoutineRows(table, kGuiReaders);
    ApplyTargetRows(kGuiTargets);
}

} // namespace kq
