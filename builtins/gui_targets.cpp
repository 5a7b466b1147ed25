#include "builtins/gui_targets.h"

#include <string>

#include "kernel/assignment.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

template <std::string TGuiHelpTexts::*Field> void SetHelpText(const TAssignment& assignment) {
    GuiBuilder().HelpTexts().*Field = assignment.Text;
}

const TTargetRow kGuiTargets[] = {
    {1000, SetHelpText<&TGuiHelpTexts::InstanceName>}, // GuiHelpInstanceName
    {1001, SetHelpText<&TGuiHelpTexts::ControlName>},  // GuiHelpControlName
    {1002, SetHelpText<&TGuiHelpTexts::ControlType>},  // GuiHelpControlType
};

} // namespace

void RegisterGuiTargets(TFunctionTable&) {
    ApplyTargetRows(kGuiTargets);
}

} // namespace kq
