/*
 * Converts an old code-based atom name into the current library name by a prefix search through a
 * constant table. A name first has to pass the inline test on its first letter, is then copied in
 * upper case, and is compared with the codes row by row until one of them stands at its start. The
 * caller gets a new string either way: the name from the matching row, or its own name as it came
 * in. The table is constant, so look-ups share no changing state and need no set-up call.
 */
#include "kernel/atoms/atom_name_table.h"

#include <array>

#include "kernel/base/general_routines.h"

namespace kq {

namespace {

// One current name with up to three codes that lead to it. The crane rows use all three places,
// for the forms with B, with A and with neither, while a row with a single code leaves two views
// empty. Codes are written in upper case because the search compares them with an upper-cased
// name.
struct TLibraryName {
    std::array<std::string_view, 3> Codes; // unused places empty
    std::string_view Name;
};

// The first row with a matching code wins, so a longer code stands before a shorter one that begins
// the same way.
constexpr TLibraryName kLibraryNames[] = {
    {{"T050"}, "Product"},
    {{"T105"}, "Queue"},
    {{"T142"}, "Server"},
    {{"T054"}, "Sink"},
    {{"T107"}, "Source"},
    {{"T116"}, "Node"},
    {{"T059"}, "Container"},
    {{"T028"}, "Availability Control"},
    {{"T067"}, "Mtbf Mttr Availability"},
    {{"T069"}, "Switch Availability"},
    {{"T068"}, "Time Schedule Availability"},
    {{"T100"}, "Non Accumulating Conveyor"},
    {{"T101"}, "Accumulating Conveyor"},
    {{"T102"}, "Right Curved Accumulating Conveyor"},
    {{"T162"}, "Left Curved Accumulating Conveyor"},
    {{"T163"}, "Left Curved Non Accumulating Conveyor"},
    {{"T164"}, "Right Curved Non Accumulating Conveyor"},
    {{"T165"}, "Speed Changing Accumulating Conveyor"},
    {{"T166"}, "Buffer Conveyor"},
    {{"T152"}, "Fast Accumulating Conveyor"},
    {{"T114"}, "Fast Non Accumulating Conveyor"},
    {{"T192-TURNTABLEUNIT"}, "Turntable Unit"},
    {{"T192-TURNTABLE"}, "Turntable"},
    {{"T066"}, "Database Connection"},
    {{"T082"}, "Excel"},
    {{"T111"}, "ExcelTableRead"},
    {{"T112"}, "ExcelTableWrite"},
    {{"T078"}, "Export Table"},
    {{"T143"}, "Socket Listen"},
    {{"T144"}, "Socket Send"},
    {{"T098"}, "Table"},
    {{"T099"}, "Word"},
    {{"T086"}, "Experiment"},
    {{"T187"}, "Objective"},
    {{"T186"}, "Optimizer"},
    {{"T087"}, "PFM"},
    {{"T188"}, "Requirement"},
    {{"T189"}, "Variable"},
    {{"T138"}, "Condition Control"},
    {{"T014"}, "Lock"},
    {{"T139"}, "Notify Router"},
    {{"T015"}, "Unlock"},
    {{"T016"}, "MultiService"},
    {{"T132"}, "Assembler"},
    {{"T009"}, "Splitter"},
    {{"T007"}, "Unpack"},
    {{"T133"}, "Assembler with Inventory"},
    {{"T153"}, "Fast Server"},
    {{"T167"}, "Stacker"},
    {{"T127"}, "Team"},
    {{"T128"}, "Operator"},
    {{"T129"}, "Call Operators"},
    {{"T130"}, "Free Operators"},
    {{"T131"}, "Data Recorder"},
    {{"T033"}, "Graph"},
    {{"T154"}, "History Viewer"},
    {{"T149"}, "Model Documentation"},
    {{"T090"}, "Monitor"},
    {{"T147"}, "Report"},
    {{"T190"}, "Gantt Initialize"},
    {{"T191-GANTT CHART"}, "Gantt Chart"},
    {{"T191-ACTIVITYINFO"}, "ActivityInfo"},
    {{"T161"}, "Fast Queue FIFO"},
    {{"T134"}, "Kanban Bin"},
    {{"T151"}, "Reservoir"},
    {{"T108"}, "Warehouse"},
    {{"T031"}, "ArrivalList"},
    {{"T104"}, "Atom Manipulator"},
    {{"T088"}, "Atom Organizer"},
    {{"T103"}, "Composition Container"},
    {{"T058"}, "Empirical Distribution"},
    {{"T081"}, "Function Editor"},
    {{"T113"}, "Initialize"},
    {{"T092"}, "MultiTransform"},
    {{"T044"}, "ShowDateTime"},
    {{"T091"}, "SingleTransform"},
    {{"T011"}, "User Events"},
    {{"T106"}, "Transporter"},
    {{"T064"}, "Elevator"},
    {{"T120"}, "Advanced Transporter"},
    {{"T121"}, "Dispatcher"},
    {{"T122"}, "Destinator"},
    {{"T123"}, "Node Manipulator"},
    {{"T124"}, "Network Node"},
    {{"T126"}, "Network Controller"},
    {{"T135"}, "Robot"},
    {{"T136-B-PORTAL CRANE", "T136-A-PORTAL CRANE", "T136-PORTAL CRANE"}, "Portal Crane"},
    {{"T136-B-X DIRECTION", "T136-A-X DIRECTION", "T136-X DIRECTION"}, "X Direction"},
    {{"T136-B-Y DIRECTION", "T136-A-Y DIRECTION", "T136-Y DIRECTION"}, "Y Direction"},
    {{"T136-B-CRANE", "T136-A-CRANE", "T136-CRANE"}, "Crane"},
    {{"T168"}, "Carousel Server"},
    {{"T157"}, "VR Box"},
    {{"T159"}, "VR Cylinder"},
    {{"T160"}, "VR Flexbox"},
    {{"T156"}, "VR Plane"},
    {{"T155"}, "VR Sphere"},
    {{"T158"}, "VR Wall"},
    {{"T041"}, "Animation Recorder"},
    {{"T045"}, "Background"},
    {{"T140"}, "Bitmap"},
    {{"T037"}, "Camera"},
    {{"T038"}, "Light"},
    {{"T141"}, "Textbox"},
    {{"T169"}, "AVI Creator"},
    {{"T119"}, "Atom Versions"},
    {{"T036"}, "3DIcons"},
    {{"T148"}, "AtomLabels"},
    {{"T080"}, "AutoFit"},
    {{"T073"}, "Basic Icon Library"},
    {{"T076"}, "Goods Icon Library"},
    {{"T039"}, "Dynamic Database"},
    {{"T079"}, "Graphs"},
    {{"T097"}, "History"},
    {{"T029"}, "StatusList"},
};

// MayBeOldAtomName (inline, for the look-ups of a loading model) rejects every name that does not
// begin with "T" or "t"; that holds only while every code does.
constexpr bool EveryCodeBeginsWithT() {
    // Empty places are skipped before front() is called, because front() on an empty view is
    // undefined.
    for (const TLibraryName& row : kLibraryNames)
        for (const std::string_view& code : row.Codes)
            if (!code.empty() && code.front() != 'T') return false;
    return true;
}
// Stops the build when a row gets a code with another first letter. Without it a code such as X200
// would compile, yet names beginning with X200 would be turned away before the table is searched.
static_assert(EveryCodeBeginsWithT());

// Changes only the letters a to z, whatever the locale; digits, hyphens and bytes outside ASCII
// stay as they are, and so does the length. For example t192-Turntable becomes T192-TURNTABLE.
std::string UpperCaseAscii(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

} // namespace

std::string OldAtomNameToCurrent(std::string_view name) {
    // Also answers the empty name, which comes back empty.
    if (!MayBeOldAtomName(name)) return std::string(name);
    const std::string upper = UpperCaseAscii(name);
    // With t192-TurntableUnit4 the row for Turntable Unit matches first and the trailing 4 is
    // dropped from the result. T192-Turntable4 fails that row and matches the next one, Turntable.
    for (const TLibraryName& row : kLibraryNames)
        for (std::string_view code : row.Codes)
            if (!code.empty() && StartsWithText(code, upper)) return std::string(row.Name);
    // Returns the caller's spelling, not the upper-cased copy. Current names such as Team or Table
    // come this way too: they pass the first-letter test but match no row, since each code has a
    // digit after its T.
    return std::string(name);
}

} // namespace kq
