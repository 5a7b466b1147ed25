/*
 * Lets scripts drive the one Gantt chart that Environment() holds. Each routine evaluates its
 * parameters from the call node, hands them to the chart and returns a number to the script. The
 * string passed in serves both as the working buffer for evaluating parameters and as the text
 * result, so values needed later are copied out of it, and routines that read text parameters
 * mostly clear it before they return. No chart state is kept here.
 */
#include "builtins/gantt.h"

#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {

namespace {

// Asks the service registry on each call, so no routine holds on to a chart reference between
// calls.
GanttChart& Gantt() {
    return Environment().Gantt();
}

long double GanttChangedJob(int, TScriptNode*, std::string&) {
    return Gantt().ChangedJob();
}

long double GanttChangedSeq(int, TScriptNode*, std::string&) {
    return Gantt().ChangedSequence();
}

// Without a parameter, or with any value but 0, the chart is shown; only an explicit 0 hides it.
// The count is tested first, so that parameter 1 is read only when it was given.
long double GanttShow(int count, TScriptNode* node, std::string& text) {
    if (count >= 1 && Int(node, 1, text) == 0)
        Gantt().Hide();
    else
        Gantt().ShowChart();
    return 0;
}

long double GanttClear(int, TScriptNode*, std::string&) {
    Gantt().Clear();
    return 0;
}

// A given name goes through ResolvePath before the chart opens it; without one the choice is left
// to DoOpen.
long double GanttLoad(int count, TScriptNode* node, std::string& text) {
    if (count >= 1)
        Gantt().DoOpenWithName(ResolvePath(Text(node, 1, text)));
    else
        Gantt().DoOpen();
    // Otherwise the evaluated file name would remain behind as the text result of the call.
    text.clear();
    return 0;
}

// The counterpart of GanttLoad, with the same split between a named file and DoSave.
long double GanttSave(int count, TScriptNode* node, std::string& text) {
    if (count >= 1)
        Gantt().DoSaveWithName(ResolvePath(Text(node, 1, text)));
    else
        Gantt().DoSave();
    text.clear();
    return 0;
}

long double GanttAddActivity(int, TScriptNode* node, std::string& text) {
    Gantt().AddActivity(Text(node, 1, text));
    text.clear();
    return 0;
}

// The script gives title, bottom, activity and sequence title, but they are evaluated in the order
// 3, 4, 2, 1. This matters when a parameter expression has side effects. Each value gets its own
// string, because the next evaluation reuses the buffer.
long double GanttLabels(int, TScriptNode* node, std::string& text) {
    const std::string activityTitle = Text(node, 3, text);
    const std::string sequenceTitle = Text(node, 4, text);
    const std::string bottomTitle = Text(node, 2, text);
    const std::string title = Text(node, 1, text);
    text.clear();
    Gantt().SetLabels(title, bottomTitle, activityTitle, sequenceTitle);
    return 0;
}

long double GanttAddSequence(int, TScriptNode* node, std::string& text) {
    Gantt().AddSequence(Text(node, 1, text));
    text.clear();
    return 0;
}

// The script's order is sequence, start, end, activity, label, while AddJob takes the activity
// second: the values 1, 0, 10, 3 reach it as sequence 1, activity 3, start 0, end 10.
long double GanttAddJob(int count, TScriptNode* node, std::string& text) {
    const int start = Int(node, 2, text);
    const int end = Int(node, 3, text);
    std::string label;
    // Evaluated straight into its own string; with four parameters the label stays empty.
    if (count >= 5) Text(node, 5, label);
    const int activity = Int(node, 4, text);
    const int sequence = Int(node, 1, text);
    Gantt().AddJob(sequence, activity, start, end, label);
    return 0;
}

// With a second parameter the search is confined to that sequence, otherwise FindJob gets the
// label alone. The label is copied first, since evaluating the sequence number uses the same
// buffer.
long double GanttFindJob(int count, TScriptNode* node, std::string& text) {
    const std::string label = Text(node, 1, text);
    text.clear();
    if (count >= 2) return Gantt().FindJobInSequence(label, Int(node, 2, text), 1);
    return Gantt().FindJob(label);
}

long double GanttLegVisible(int, TScriptNode* node, std::string& text) {
    Gantt().SetLegendVisible(Int(node, 1, text) != 0);
    return 0;
}

long double GanttFindSeqByJob(int, TScriptNode* node, std::string& text) {
    const std::string label = Text(node, 1, text);
    text.clear();
    return Gantt().FindSequenceOfJob(label);
}

long double GanttFindSequence(int, TScriptNode* node, std::string& text) {
    const std::string title = Text(node, 1, text);
    text.clear();
    return Gantt().FindSequence(title, 1);
}

// Two parameters ask for the colour, three set it; the setting form returns 0, not the colour.
long double GanttJobColor(int count, TScriptNode* node, std::string& text) {
    const int sequence = Int(node, 1, text);
    const int job = Int(node, 2, text);
    if (count < 3) return Gantt().GetJobColor(sequence, job);
    Gantt().SetJobColor(sequence, job, Int(node, 3, text));
    return 0;
}

// Unlike GanttJobColor, the setting form also answers with the colour, read back from the chart
// after the change.
long double GanttSeqColor(int count, TScriptNode* node, std::string& text) {
    if (count >= 2) {
        const int sequence = Int(node, 1, text);
        Gantt().SetSequenceColor(sequence, Int(node, 2, text));
    }
    return Gantt().GetSequenceColor(Int(node, 1, text));
}

long double GanttSeqLegVisible(int, TScriptNode* node, std::string& text) {
    const int sequence = Int(node, 1, text);
    Gantt().SetSequenceInLegend(sequence, Int(node, 2, text) != 0);
    return 0;
}

long double GanttJobStart(int, TScriptNode* node, std::string& text) {
    // Read in a statement of its own: C++ leaves the order of evaluating function arguments open,
    // and the script's parameters should run from left to right.
    const int sequence = Int(node, 1, text);
    return Gantt().GetJobStart(sequence, Int(node, 2, text));
}

long double GanttJobEnd(int, TScriptNode* node, std::string& text) {
    const int sequence = Int(node, 1, text);
    return Gantt().GetJobEnd(sequence, Int(node, 2, text));
}

long double GanttJobChangeScript(int, TScriptNode* node, std::string& text) {
    Gantt().SetJobChangeScript(Text(node, 1, text));
    text.clear();
    return 0;
}

// The Gantt window, which can be resized, becomes the target of the window-control built-ins. Its
// reference number is the result, so that a script can name the window to SaveAsBitmap, as it names
// a form by the number GuiCreate gave.
long double GanttWindow(int, TScriptNode*, std::string&) {
    SetPrintTarget(Gantt().WindowHandle(), 1);
    return kGanttWindowReference;
}

// An id may stand here once only and in no other category, or ApplyRoutineRows raises at start-up.
const TFunctionTableRow kGanttRoutines[] = {
    {798, GanttChangedJob},    {799, GanttChangedSeq},   {800, GanttShow},        {801, GanttClear},
    {802, GanttLoad},          {803, GanttSave},         {804, GanttAddActivity}, {805, GanttLabels},
    {806, GanttAddSequence},   {807, GanttAddJob},       {808, GanttFindJob},     {809, GanttLegVisible},
    {810, GanttFindSeqByJob},  {811, GanttFindSequence}, {812, GanttJobColor},    {813, GanttSeqColor},
    {814, GanttSeqLegVisible}, {815, GanttJobStart},     {816, GanttJobEnd},      {817, GanttJobChangeScript},
    {818, GanttWindow},
};

} // namespace

void RegisterGanttBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kGanttRoutines);
}

} // namespace kq
