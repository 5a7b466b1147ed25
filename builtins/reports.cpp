/*
 * Builds up a results report from script calls. The routines work on the report object held by the
 * environment, so what one call sets up is still there for the next. Graphs, standard tables and
 * custom groups are created by name first and filled afterwards; a name already taken, or not
 * found when filling, gives a trace line and the result 0. The string passed to a routine is both
 * scratch space for reading parameters and the text result of the call, so routines that take a
 * name copy it out and clear the string.
 */
#include "builtins/reports.h"

#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

ReportSupport& Reports() {
    return Environment().Reports();
}

// Returns the 0 that marks a refused call, so a caller can write its trace line and leave in one
// statement. Nothing is thrown from here.
long double Fail(const std::string& message) {
    AddTraceLine(message, true);
    return 0;
}

// Only a value of exactly 1 means on: 0, 2 and -1 all mean off. Text is used as scratch and may
// hold the parameter's text afterwards.
bool SwitchOn(TScriptNode* node, std::string& text) {
    return Num(node, 1, text) == 1;
}

// All four parameters are evaluated before the name is checked, so anything they do as a side
// effect also happens when the graph is refused as a duplicate.
long double ReportCreateGraph(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    const std::string horizontal = Text(node, 2, text);
    const std::string vertical = Text(node, 3, text);
    const int kind = Int(node, 4, text);
    // Reading a parameter can leave its text here; without this the script would get the last
    // parameter back as the text result.
    text.clear();
    if (Reports().Graphs().Find(name)) return Fail("Graph '" + name + "' already defined!");
    TGraphObject& graph = Reports().Graphs().Add(name);
    graph.HorizontalTitle = horizontal;
    graph.VerticalTitle = vertical;
    // Only the low eight bits are kept, so a kind of 257 is stored as 1.
    graph.SeriesKind = static_cast<std::uint8_t>(kind);
    return 1;
}

// The graph must have been created before; a point for an unknown name is dropped with a message,
// not kept for later.
long double ReportAddGraphData(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    const double x = static_cast<double>(Num(node, 2, text));
    const double y = static_cast<double>(Num(node, 3, text));
    text.clear();
    TGraphObject* graph = Reports().Graphs().Find(name);
    if (!graph) return Fail("Graph '" + name + "' not found!");
    graph->AddPoint(x, y);
    return 1;
}

// The 1 says that the call was carried out, not that graphs are on: switching them off gives 1
// too.
long double ReportUseGraphs(int, TScriptNode* node, std::string& text) {
    Reports().PrintGraphs() = SwitchOn(node, text);
    return 1;
}

long double ReportCreateStandardStatisticsItem(int, TScriptNode* node, std::string& text) {
    std::string name = Text(node, 1, text);
    if (Reports().StandardStatistics().Find(name)) {
        text.clear();
        return Fail("Standardstatisticsitem '" + name + "' already defined!");
    }
    name = Text(node, 1, text);
    text.clear();
    Reports().StandardStatistics().Add(name);
    return 1;
}

// The seven cells take each parameter's value text: a number given for a cell (a mean, a count)
// fills it with the number, where its text alone would leave the cell empty.
long double ReportAddStandardStatistic(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    std::vector<std::string> row(7);
    // Cell i takes parameter i + 2, so cell 0 comes from parameter 2 and cell 6 from parameter 8.
    for (int i = 0; i < 7; ++i)
        ValueText(node, i + 2, row[static_cast<std::size_t>(i)]);
    text.clear();
    TStandardStatistics* table = Reports().StandardStatistics().Find(name);
    if (!table) return Fail("Standardstatistic '" + name + "' not found!");
    // The row is moved into the table and must not be used after this.
    table->AddRow(std::move(row));
    return 1;
}

long double ReportUseStandardReport(int, TScriptNode* node, std::string& text) {
    const bool on = SwitchOn(node, text);
    Reports().PrintStandardReport() = on;
    // The captions are read only when the report is switched on. Switching it off neither
    // evaluates parameters 2 and 3 nor changes the captions set before.
    if (on) {
        Reports().UpperBoundCaption() = Text(node, 2, text);
        Reports().LowerBoundCaption() = Text(node, 3, text);
        text.clear();
    }
    return 1;
}

long double ReportCreateCustomStatisticsItem(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    text.clear();
    if (Reports().CustomStatistics().Find(name))
        return Fail("Customstatisticsitem '" + name + "' already defined!");
    Reports().CustomStatistics().Add(name);
    return 1;
}

// The group must exist already; only the statistic is added here.
long double ReportAddCustomStatistic(int, TScriptNode* node, std::string& text) {
    const std::string group = Text(node, 1, text);
    const std::string statistic = Text(node, 2, text);
    text.clear();
    TCustomStatisticsGroup* found = Reports().CustomStatistics().Find(group);
    if (!found) return Fail("Customstatistic '" + group + "' not found!");
    found->AddStatistic(statistic);
    return 1;
}

long double ReportUseCustomReport(int, TScriptNode* node, std::string& text) {
    Reports().PrintCustomReport() = SwitchOn(node, text);
    return 1;
}

// Empties the collection only: the switch that prints graphs and the report header keep their
// values. The two resets below work the same way on their own collections.
long double ReportResetGraphs(int, TScriptNode*, std::string&) {
    Reports().Graphs().Clear();
    return 0;
}

long double ReportResetStandardStatistics(int, TScriptNode*, std::string&) {
    Reports().StandardStatistics().Clear();
    return 0;
}

long double ReportResetCustomStatistics(int, TScriptNode*, std::string&) {
    Reports().CustomStatistics().Clear();
    return 0;
}

// The counters live in the report object between calls, so they are reset first; a preview then
// does not start from what an earlier preview or print left in them.
long double ReportPreviewReport(int, TScriptNode*, std::string&) {
    Reports().ResetPrintCounters();
    Reports().Preview();
    return 0;
}

// Each call writes all five fields, so a script cannot change one of them alone through this
// routine. The fields are filled in parameter order, each as soon as its parameter is read.
long double ReportHeaderInformation(int, TScriptNode* node, std::string& text) {
    TReportHeader& header = Reports().Header();
    header.ObservationPeriod = static_cast<double>(Num(node, 1, text));
    header.WarmUpPeriod = static_cast<double>(Num(node, 2, text));
    header.NumberOfObservations = Int(node, 3, text);
    header.SimulationMethod = Text(node, 4, text);
    header.Description = Text(node, 5, text);
    text.clear();
    return 1;
}

long double ReportUseHeader(int, TScriptNode* node, std::string& text) {
    Reports().PrintHeader() = SwitchOn(node, text);
    return 0;
}

long double ReportPrintReport(int, TScriptNode*, std::string&) {
    Reports().ResetPrintCounters();
    Reports().Print();
    return 0;
}

// A ninth sub-statistic finds no room in the printed layout: it is refused with a message.
long double ReportAddCustomSubStatistic(int, TScriptNode* node, std::string& text) {
    // The parameters are evaluated from the last to the first, which matters to a script whose
    // parameters have side effects. The value is read with ValueText, as the cells of a standard
    // table are, so that a plain number is taken too.
    const std::string value = ValueText(node, 4, text);
    const std::string sub = Text(node, 3, text);
    const std::string statistic = Text(node, 2, text);
    const std::string group = Text(node, 1, text);
    text.clear();
    TCustomStatisticsGroup* found = Reports().CustomStatistics().Find(group);
    if (!found) return Fail("Customstatistic '" + group + "' not found!");
    // Full is the one outcome reported as a failure; with any other the call gives 1.
    if (found->AddSubStatistic(statistic, sub, value) == TCustomStatisticsGroup::TSubResult::Full)
        return Fail("Customstatistic '" + group + "': '" + statistic + "' already holds " +
                    std::to_string(TCustomStatisticsGroup::kMaxSubs) + " sub-statistics!");
    return 1;
}

// The result is 0 in any case, so a script cannot tell from it whether the report was loaded.
long double ReportLoad(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    text.clear();
    Reports().LoadReport(ResolvePath(name));
    return 0;
}

// Ties function numbers to routines. The rows hold plain function pointers, so each routine has
// the full signature even where it ignores the parameters.
const TFunctionTableRow kReportRoutines[] = {
    {1110, ReportCreateGraph},
    {1111, ReportAddGraphData},
    {1112, ReportUseGraphs},
    {1113, ReportCreateStandardStatisticsItem},
    {1114, ReportAddStandardStatistic},
    {1115, ReportUseStandardReport},
    {1116, ReportCreateCustomStatisticsItem},
    {1117, ReportAddCustomStatistic},
    {1118, ReportUseCustomReport},
    {1119, ReportResetGraphs},
    {1120, ReportResetStandardStatistics},
    {1121, ReportResetCustomStatistics},
    {1122, ReportPreviewReport},
    {1123, ReportHeaderInformation},
    {1124, ReportUseHeader},
    {1125, ReportPrintReport},
    {1128, ReportAddCustomSubStatistic},
    {1272, ReportLoad},
};

} // namespace

// The routines above are local to this source, so scripts reach them only through the rows entered
// here.
void RegisterReportBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kReportRoutines);
}

} // namespace kq
