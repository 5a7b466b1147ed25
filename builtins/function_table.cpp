/*
 * Builds the interpreter's table from built-in ids to routines. InitFunctionTable resets the
 * table, lets each registration in the list apply its rows through ApplyRoutineRows, and last
 * copies the routines that some ids borrow from others. UnbuiltRoutine is the marker the steps
 * share: it shows that an id may still be filled, that a routine has nothing to lend yet, and, in
 * UnbuiltIds, what remains to be built. A row that breaks the rules raises std::logic_error and so
 * stops the whole set-up.
 */
#include "builtins/function_table.h"

#include <stdexcept>
#include <string>

#include "builtins/aggregates.h"
#include "builtins/application.h"
#include "builtins/atom_resource_lists.h"
#include "builtins/atom_tree.h"
#include "builtins/attached_files.h"
#include "builtins/attributes.h"
#include "builtins/automation.h"
#include "builtins/background_2d.h"
#include "builtins/cad_import.h"
#include "builtins/cameras_3d.h"
#include "builtins/channels.h"
#include "builtins/core.h"
#include "builtins/database.h"
#include "builtins/datetime.h"
#include "builtins/dialogs.h"
#include "builtins/draw_2d.h"
#include "builtins/draw_3d.h"
#include "builtins/edit_dialog.h"
#include "builtins/events.h"
#include "builtins/files.h"
#include "builtins/function_registration.h"
#include "builtins/gantt.h"
#include "builtins/graphs.h"
#include "builtins/gui.h"
#include "builtins/gui_targets.h"
#include "builtins/history.h"
#include "builtins/layer_resources.h"
#include "builtins/lights_3d.h"
#include "builtins/math.h"
#include "builtins/menus.h"
#include "builtins/model_file_statements.h"
#include "builtins/model_views.h"
#include "builtins/modeler.h"
#include "builtins/network.h"
#include "builtins/obsolete_visuals.h"
#include "builtins/ole_dde.h"
#include "builtins/opc.h"
#include "builtins/position.h"
#include "builtins/process.h"
#include "builtins/reports.h"
#include "builtins/resource_lookups.h"
#include "builtins/resource_registration.h"
#include "builtins/resource_targets.h"
#include "builtins/save_statements.h"
#include "builtins/script_execution.h"
#include "builtins/serial_ports.h"
#include "builtins/status.h"
#include "builtins/stochastic.h"
#include "builtins/system_windows.h"
#include "builtins/tables.h"
#include "builtins/templates.h"
#include "builtins/text.h"
#include "builtins/text_convert.h"
#include "builtins/tracer_output.h"
#include "builtins/triggers.h"
#include "builtins/units.h"
#include "builtins/user_libraries.h"
#include "builtins/various.h"
#include "builtins/view_pictures.h"
#include "builtins/view_targets.h"
#include "builtins/views_2d.h"
#include "builtins/visual_entries.h"
#include "kernel/script/default_routines.h"

namespace kq {

namespace {

// Built-ins that run the routine of another one, when that one is built.
struct TSharedRoutine {
    // The id that receives the routine.
    int Id;
    // The id whose routine is lent; its own category has to register it.
    int SourceId;
};
constexpr TSharedRoutine kSharedRoutines[] = {
    {527, 626},  // Ddb: Label
    {528, 627},  // sDdb: SetLabel
    {1284, 188}, // %: Mod
};

using TCategoryRegistration = void (*)(TFunctionTable& table);

// The registration of every category file of builtins/.
const std::vector<TCategoryRegistration>& CategoryRegistrations() {
    // The order carries no meaning, because ApplyRoutineRows refuses an id that is already filled,
    // so no entry can override an earlier one. A category left out of the list keeps whatever
    // ResetFunctionTable put at its ids. The list is made once, on the first call.
    static const std::vector<TCategoryRegistration> registrations = {
        RegisterCoreBuiltins,
        RegisterCoreControlBuiltins,
        RegisterCoreVariableBuiltins,
        RegisterAggregateBuiltins,
        RegisterMathBuiltins,
        RegisterUnitBuiltins,
        RegisterVisualEntryBuiltins,
        RegisterDialogBuiltins,
        RegisterStochasticBuiltins,
        RegisterDateTimeBuiltins,
        RegisterScriptExecutionBuiltins,
        RegisterTextBuiltins,
        RegisterTextConversionBuiltins,
        RegisterTemplateBuiltins,
        RegisterEventBuiltins,
        RegisterModelerBuiltins,
        RegisterPositionBuiltins,
        RegisterTriggerBuiltins,
        RegisterAtomTreeBuiltins,
        RegisterAttributeBuiltins,
        RegisterStatusBuiltins,
        RegisterChannelBuiltins,
        RegisterTableBuiltins,
        RegisterHistoryBuiltins,
        RegisterVariousBuiltins,
        RegisterUserLibraryBuiltins,
        RegisterProcessBuiltins,
        RegisterFileBuiltins,
        RegisterApplicationBuiltins,
        RegisterTracerOutputBuiltins,
        RegisterAttachedFileBuiltins,
        RegisterModelFileStatementBuiltins,
        RegisterViewTargets,
        RegisterGuiTargets,
        RegisterGuiBuiltins,
        RegisterResourceTargets,
        RegisterSaveStatementBuiltins,
        RegisterLayerResourceBuiltins,
        RegisterResourceRegistrationBuiltins,
        RegisterAtomResourceListBuiltins,
        RegisterBackground2DBuiltins,
        RegisterCadImportBuiltins,
        RegisterGraphBuiltins,
        RegisterGanttBuiltins,
        RegisterReportBuiltins,
        RegisterResourceLookupBuiltins,
        RegisterFunctionRegistrationBuiltins,
        RegisterMenuBuiltins,
        Register3DDrawingBuiltins,
        Register2DDrawingBuiltins,
        Register2DViewBuiltins,
        RegisterViewCameraBuiltins,
        RegisterLightBuiltins,
        RegisterObsoleteVisualBuiltins,
        RegisterEditDialogBuiltins,
        RegisterModelViewBuiltins,
        RegisterSystemWindowBuiltins,
        RegisterViewPictureBuiltins,
        RegisterNetworkBuiltins,
        RegisterDatabaseBuiltins,
        RegisterSerialPortBuiltins,
        RegisterAutomationBuiltins,
        RegisterOleDdeBuiltins,
        RegisterOpcBuiltins,
    };
    return registrations;
}

// Copies the routine that stands in the source slot at this moment, so it has to run after the
// registrations; a later change of the source would not reach the borrower. For the row {1284,
// 188}, slot 1284 gets the pointer held by slot 188.
void ShareRoutines(TFunctionTable& table) {
    for (const TSharedRoutine& shared : kSharedRoutines) {
        const TBuiltinFunction source = table[static_cast<std::size_t>(shared.SourceId)];
        // With an unbuilt source the borrowing id keeps what it has. Set is called directly here,
        // without the check for a second routine that ApplyRoutineRows makes.
        if (source != UnbuiltRoutine) table.Set(static_cast<std::size_t>(shared.Id), source);
    }
}

} // namespace

// Rows are applied one by one, and those before a faulty row stay in the table when the exception
// leaves. A null routine is refused just as a bad id is, so a filled slot can be called.
void ApplyRoutineRows(TFunctionTable& table, std::span<const TFunctionTableRow> rows) {
    for (const TFunctionTableRow& row : rows) {
        // The range is tested while the id is still an int: cast to std::size_t first, an id of -1
        // would become a huge index. Id 0 is refused too, as ids start at 1.
        if (row.Id < 1 || row.Id > kBuiltinCount || row.Routine == nullptr)
            throw std::logic_error("function table row for id " + std::to_string(row.Id) + " is invalid");
        const auto id = static_cast<std::size_t>(row.Id);
        // Two families building one id would leave it to the order of registration.
        if (table[id] != UnbuiltRoutine)
            throw std::logic_error("function table row for id " + std::to_string(row.Id) + " is given twice");
        table.Set(id, row.Routine);
    }
}

// The reset must come first: ApplyRoutineRows accepts only slots on UnbuiltRoutine, so a second
// call for the same interpreter would otherwise raise at the first row. Sharing comes last, when
// the lending routines are in place.
void InitFunctionTable(TInterpreter& interpreter) {
    TFunctionTable& table = interpreter.FunctionTable;
    ResetFunctionTable(table);
    for (TCategoryRegistration registration : CategoryRegistrations())
        registration(table);
    ShareRoutines(table);
}

// Gives the ids in ascending order, and an empty list when every id has a routine. An id that
// borrows its routine is missing from the list once ShareRoutines has filled it.
std::vector<int> UnbuiltIds(const TInterpreter& interpreter) {
    std::vector<int> ids;
    for (int id = 1; id <= kBuiltinCount; ++id)
        if (interpreter.FunctionTable[static_cast<std::size_t>(id)] == UnbuiltRoutine) ids.push_back(id);
    return ids;
}

} // namespace kq
