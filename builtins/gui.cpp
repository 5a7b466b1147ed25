/*
 * Connects the GUI built-ins of the script language to the FormInspector that GuiBuilder()
 * provides. Many are generated by a macro and pass the call node on unevaluated, so the inspector
 * reads the parameters itself; the others evaluate them here and pass plain values. Where a
 * routine clears the text buffer, it first copies out what it needs, so that no parameter text is
 * left as the result. The error count lives in the inspector: Gui raises it, and GuiError reads or
 * sets it.
 */
#include "builtins/gui.h"

#include "kernel/script/builtin_support.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// The parameter count of a call node.
int ParamCount(TScriptNode* node) {
    // The routines here leave the count they are passed unnamed and take it from the node, which
    // therefore must not be null.
    return static_cast<int>(node->Params.size());
}

FormInspector& Inspector() {
    return GuiBuilder().Inspector();
}

// Makes one routine for each name in KQ_GUI_INSPECTOR_OPERATIONS: GuiAdd becomes GuiAddBuiltin,
// which calls the inspector's GuiAdd with the parameter count, the node and the text buffer. A new
// operation needs its name in that list and a row in kGuiRows before a script can reach it.
#define KQ_FORWARD_GUI_OPERATION(Name)                                                                       \
    long double Name##Builtin(int, TScriptNode* node, std::string& text) {                                   \
        return GuiBuilder().Inspector().Name(ParamCount(node), node, text);                                  \
    }
KQ_GUI_INSPECTOR_OPERATIONS(KQ_FORWARD_GUI_OPERATION)
#undef KQ_FORWARD_GUI_OPERATION

long double GuiError(int, TScriptNode* node, std::string& text) {
    // A reference, so the assignment below changes the inspector's own count. Without a parameter
    // the call only reads it; with 0 it starts the count afresh and returns 0.
    int& counter = Inspector().ErrorCount();
    if (ParamCount(node) == 0) return counter;
    counter = Int(node, 1, text);
    text.clear();
    return counter;
}

// The older single GUI command; a failed command raises the error count.
long double Gui(int, TScriptNode* node, std::string& text) {
    // GuiCommand fills this through a reference. It is returned after a failure too, so a script
    // tells success from failure by the error count.
    long double result = 0;
    if (!GuiBuilder().Inspector().GuiCommand(ParamCount(node), node, text, result))
        ++GuiBuilder().Inspector().ErrorCount();
    return result;
}

// The name is copied before the buffer is cleared; the inspector's answer becomes the numeric
// result.
long double GuiDeleteTreeNode(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    text.clear();
    return Inspector().GuiDeleteTreeNode(name);
}

long double GuiTableDeleteRow(int, TScriptNode* node, std::string& text) {
    const std::int32_t row = Int(node, 1, text);
    text.clear();
    return Inspector().GuiTableDeleteRow(row);
}

long double GuiTableInsertRow(int, TScriptNode* node, std::string& text) {
    const std::int32_t row = Int(node, 1, text);
    text.clear();
    return Inspector().GuiTableInsertRow(row);
}

long double GuiTableSortByColumn(int, TScriptNode* node, std::string& text) {
    const std::int32_t column = Int(node, 1, text);
    // Only exactly 1 counts as yes for both switches; 2 or -1 means no, unlike the Gantt
    // built-ins, where any value but 0 does.
    const bool ascending = Int(node, 2, text) == 1;
    const bool keepFixedRows = Int(node, 3, text) == 1;
    text.clear();
    return Inspector().GuiTableSortByColumn(column, ascending, keepFixedRows);
}

long double GuiStatusPanelAdd(int, TScriptNode* node, std::string& text) {
    // Without a parameter the index is 0.
    const std::int32_t index = ParamCount(node) >= 1 ? Int(node, 1, text) : 0;
    text.clear();
    Inspector().GuiStatusPanelAdd(index);
    return 0;
}

long double GuiStatusPanelDelete(int, TScriptNode* node, std::string& text) {
    const std::int32_t index = Int(node, 1, text);
    text.clear();
    return Inspector().GuiStatusPanelDelete(index);
}

long double GuiSaveTableToFile(int, TScriptNode* node, std::string& text) {
    // The name goes to the inspector as the script gave it; ResolvePath is not applied here.
    const std::string fileName = Text(node, 1, text);
    text.clear();
    return Inspector().GuiSaveTableToFile(fileName);
}

long double GuiLoadTableFromFile(int, TScriptNode* node, std::string& text) {
    const std::string fileName = Text(node, 1, text);
    text.clear();
    return Inspector().GuiLoadTableFromFile(fileName);
}

long double GuiSaveTableToFileExcel(int, TScriptNode* node, std::string& text) {
    const std::string fileName = Text(node, 1, text);
    // -1 stands for a row the script left out, so the first row and the last row can be omitted
    // separately, the last one alone or both.
    const std::int32_t fromRow = ParamCount(node) >= 2 ? Int(node, 2, text) : -1;
    const std::int32_t toRow = ParamCount(node) >= 3 ? Int(node, 3, text) : -1;
    text.clear();
    return Inspector().GuiSaveTableToFileExcel(fileName, fromRow, toRow);
}

// The number of instances linked to an atom (the last referenced one without argument), or with
// a position (1-based) that instance's handle and name.
long double AtomGuis(int, TScriptNode* node, std::string& text) {
    TAtom* atom = LastAtom();
    // A parameter that yields no atom must not fall back on the last referenced one, so the atom
    // is set to null and the result is 0.
    if (ParamCount(node) >= 1 && !AtomParameter(node, 1, atom)) atom = nullptr;
    // Evaluated before the buffer is cleared, because the buffer then has to stay empty unless an
    // instance name is found.
    const std::int32_t position = ParamCount(node) >= 2 ? Int(node, 2, text) : 0;
    text.clear();
    if (atom == nullptr) return 0;
    const auto linked = Inspector().InstancesOfAtom(atom);
    if (ParamCount(node) < 2) return static_cast<long double>(linked.size());
    // Tested before the subtraction and the cast, as position 0 would turn into a huge index. With
    // 3 linked instances, position 3 reads element 2, while 0 and 4 return 0 with an empty text.
    if (position < 1 || position > static_cast<std::int32_t>(linked.size())) return 0;
    // The pair holds the handle first and the name second; the name travels back through the text
    // buffer, the handle as the number.
    text = linked[static_cast<std::size_t>(position - 1)].second;
    return linked[static_cast<std::size_t>(position - 1)].first;
}

// The order of rows has no effect, since each is placed by its id. The names ending in Builtin
// exist only through the macro above, so an operation dropped from its list must lose its row here
// too.
const TFunctionTableRow kGuiRows[] = {
    {840, GuiInspectorBuiltin},
    {841, GuiError},
    {857, GuiAddBuiltin},
    {858, GuiBoundsBuiltin},
    {859, GuiControlBuiltin},
    {860, GuiCreateBuiltin},
    {861, GuiDeleteBuiltin},
    {862, GuiDestroyBuiltin},
    {863, GuiDestroyAllBuiltin},
    {864, GuiDestroyHiddenBuiltin},
    {865, GuiEditBuiltin},
    {866, GuiEventBuiltin},
    {867, GuiGetBuiltin},
    {868, GuiHideBuiltin},
    {869, GuiInstanceBuiltin},
    {883, Gui},
    {870, GuiInstancesBuiltin},
    {871, GuiListBuiltin},
    {872, GuiMoveBuiltin},
    {873, GuiPaintBuiltin},
    {874, GuiParametersBuiltin},
    {875, GuiRegisterBuiltin},
    {876, GuiRegistryBuiltin},
    {877, GuiRunBuiltin},
    {878, GuiSelectBuiltin},
    {879, GuiSetBuiltin},
    {880, GuiShowBuiltin},
    {881, GuiUnregisterBuiltin},
    {882, GuiUnregisterAllBuiltin},
    {890, GuiOwnerBuiltin},
    {891, GuiStackBuiltin},
    {893, GuiAtomBuiltin},
    {894, AtomGuis},
    {906, GuiStoreBuiltin},
    {1062, GuiMenuItemBuiltin},
    {1073, GuiCreateTreeNodeBuiltin},
    {1075, GuiTreeNodeBuiltin},
    {1074, GuiDeleteTreeNode},
    {1076, GuiTableDeleteRow},
    {1077, GuiTableInsertRow},
    {1078, GuiTableSortByColumn},
    {1082, GuiStatusPanelBuiltin},
    {1084, GuiStatusPanelAdd},
    {1085, GuiStatusPanelDelete},
    {1091, GuiSaveTableToFile},
    {1092, GuiLoadTableFromFile},
    {1094, GuiSaveTableToFileExcel},
    {1247, GuiCreateMenuItemBuiltin},
    {1273, GuiDestroyMenuItemBuiltin},
    {1274, GuiSubMenuItemNameBuiltin},
};

} // namespace

void RegisterGuiBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kGuiRows);
}

} // namespace kq
