/*
 * Lets scripts fill, show and store charts held by the registry that Environment() gives. The
 * routines act on the graph in gCurrentGraph, which GraphID selects and, where needed, creates.
 * Two more shared numbers name a series and a point; the routines for single points and
 * SetGraphData set them before evaluating values, so a parameter expression can call gs and gp to
 * learn which point it is computing. Several operations run inside Guarded or Caught, which turn a
 * failure into an interpreter error and return 0.
 */
#include "builtins/graphs.h"

#include <exception>
#include <functional>

#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

// Changed only by GraphID and ResetGraphBuiltins, so a selection outlasts the script call that
// made it.
int gCurrentGraph = 0;
int gGraphSeries = 0; // gs
int gGraphPoint = 0;  // gp

ChartRegistry& Charts() {
    return Environment().Charts();
}

// Runs Operation; a raised failure, or a false result, is reported with Message. 0.
long double Guarded(const std::string& message, const std::function<bool()>& operation) {
    // Only exceptions derived from std::exception are caught; the script gets the fixed message,
    // not the text of the exception.
    try {
        if (!operation()) gInterpreter->ReportError(message);
    } catch (const std::exception&) {
        gInterpreter->ReportError(message);
    }
    return 0;
}

// As Guarded, but only a raised failure is reported: a false result is the operation's own answer.
long double Caught(const std::string& message, const std::function<void()>& operation) {
    // The constant true keeps Guarded from taking a normal end for a refusal.
    return Guarded(message, [&] {
        operation();
        return true;
    });
}

// The series and point numbers are stored before parameter 3 is evaluated, so the x expression may
// use them: with series 1, point 4 and the expression gp*2, x becomes 8.
long double SetSingleXPoint(int, TScriptNode* node, std::string& text) {
    gGraphSeries = Int(node, 1, text);
    gGraphPoint = Int(node, 2, text);
    const double x = static_cast<double>(Num(node, 3, text));
    Charts().SetPointX(gCurrentGraph, gGraphSeries, gGraphPoint, x);
    return 0;
}

long double InitGraph(int count, TScriptNode* node, std::string& text) {
    Caught("Could not initialize graph.", [&] {
        Charts().ClearGraph(gCurrentGraph);
        // The parameters are evaluated for their side effects alone, after the graph is cleared;
        // their values are dropped.
        for (int i = 1; i <= count; ++i)
            Num(node, i, text);
    });
    return 0;
}

// The parameters are evaluated before Caught begins, so a failure in one of them is not reported
// as a title error but passes on to the caller.
long double SetGraphTitles(int, TScriptNode* node, std::string& text) {
    const std::string bottom = Text(node, 2, text);
    const std::string left = Text(node, 3, text);
    const std::string title = Text(node, 1, text);
    text.clear();
    return Caught("Error setting graph titles.",
                  [&] { Charts().SetTitles(gCurrentGraph, title, bottom, left); });
}

long double SetGraphType(int, TScriptNode* node, std::string& text) {
    const int kind = Int(node, 1, text);
    return Caught("Error setting graph type.", [&] { Charts().SetGraphType(gCurrentGraph, kind); });
}

// Fills the current chart anew: S series of P points each, the value, label and x parameters
// evaluated once per point while gs and gp name the point being filled.
long double SetGraphData(int count, TScriptNode* node, std::string& text) {
    // Here the parameters are evaluated inside the guard, so an exception from a value expression
    // is reported with this message as well.
    return Guarded("Error setting graph data.", [&] {
        ChartWindow* form = Charts().FormOfGraph(gCurrentGraph);
        if (!form) return false;
        // The old series go before the counts are even read: a call with 0 series or 0 points
        // leaves an empty chart.
        while (form->SeriesCount() > 0)
            form->FreeFirstSeries();
        const long long series = Int(node, 1, text);
        const long long points = Int(node, 2, text);
        // Off while the points are added, and switched on at the end whatever the setting was
        // before.
        Charts().SetDynamic(gCurrentGraph, false);
        gGraphSeries = 1;
        gGraphPoint = 1;
        // Computed in long long because the product of two ints may not fit an int: 100000 series
        // of 100000 points make 10000000000. A count of zero or less gives no rounds.
        const long long total = series > 0 && points > 0 ? series * points : 0;
        std::string label;
        for (long long k = 0; k < total; ++k) {
            // A series is created when its first point is due, so AddPoint finds it there.
            if (gGraphPoint == 1)
                Charts().AddSeries(gCurrentGraph, 0, "Serie " + std::to_string(form->SeriesCount() + 1));
            // With fewer than five parameters, parameter 3 is the value; with five it is x and
            // parameter 5 is y. Parameter 4 is the label in both forms, evaluated into its own
            // string.
            if (count < 5) {
                const double value = static_cast<double>(Num(node, 3, text));
                Text(node, 4, label);
                Charts().AddPoint(gCurrentGraph, gGraphSeries, value, label);
            } else {
                const double x = static_cast<double>(Num(node, 3, text));
                const double y = static_cast<double>(Num(node, 5, text));
                Text(node, 4, label);
                Charts().AddXYPoint(gCurrentGraph, gGraphSeries, x, y, label);
            }
            // Steps to the next point and, past the last, to the first of the next series. For 2
            // series of 3 points, rounds 0 to 2 fill series 1 and rounds 3 to 5 series 2;
            // afterwards gs is 3 and gp is 1.
            if (++gGraphPoint > points) {
                gGraphPoint = 1;
                ++gGraphSeries;
            }
        }
        text.clear();
        Charts().SetDynamic(gCurrentGraph, true);
        return true;
    });
}

// Saving, opening and printing report a refusal too: the script would otherwise never learn of it.
long double SaveGraph(int, TScriptNode* node, std::string& text) {
    const std::string path = ResolvePath(Text(node, 1, text));
    text.clear();
    return Guarded("Error saving graph data.", [&] { return Charts().SaveGraph(gCurrentGraph, path); });
}

long double OpenGraph(int, TScriptNode* node, std::string& text) {
    const std::string path = ResolvePath(Text(node, 1, text));
    text.clear();
    return Guarded("Error opening graph.", [&] { return Charts().OpenGraph(gCurrentGraph, path); });
}

long double PrintGraph(int, TScriptNode*, std::string&) {
    return Guarded("Error printing graph.", [] { return Charts().PrintGraph(gCurrentGraph); });
}

long double gp(int, TScriptNode*, std::string&) {
    return gGraphPoint;
}

long double gs(int, TScriptNode*, std::string&) {
    return gGraphSeries;
}

// Reading a point also moves the shared numbers, so gs and gp name this point until another
// routine changes them.
long double GetSinglePoint(int, TScriptNode* node, std::string& text) {
    gGraphSeries = Int(node, 1, text);
    gGraphPoint = Int(node, 2, text);
    return Charts().GetPointValue(gCurrentGraph, gGraphSeries, gGraphPoint);
}

long double SetSinglePoint(int, TScriptNode* node, std::string& text) {
    gGraphSeries = Int(node, 1, text);
    gGraphPoint = Int(node, 2, text);
    // As in SetSingleXPoint, value and label are evaluated once gs and gp name the point.
    const double value = static_cast<double>(Num(node, 3, text));
    const std::string label = Text(node, 4, text);
    text.clear();
    Charts().SetPointValue(gCurrentGraph, gGraphSeries, gGraphPoint, value, label);
    return 0;
}

// Leaves gs and gp alone, unlike the routines for single points.
long double SetSeriesName(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 2, text);
    const int series = Int(node, 1, text);
    text.clear();
    Charts().SetSeriesTitle(gCurrentGraph, series, name);
    return 0;
}

long double SetGraphYAxis(int, TScriptNode* node, std::string& text) {
    const double minimum = static_cast<double>(Num(node, 1, text));
    const double maximum = static_cast<double>(Num(node, 2, text));
    Charts().SetYAxisRange(gCurrentGraph, minimum, maximum);
    return 0;
}

// 0 switches the mode off. Any other value switches it on and is also the point limit, so 50 means
// dynamic with LimitPoints(50), provided the chart then reports itself dynamic and has a form.
long double SetGraphDynamic(int, TScriptNode* node, std::string& text) {
    const int limit = Int(node, 1, text);
    Charts().SetDynamic(gCurrentGraph, limit != 0);
    if (Charts().IsDynamic(gCurrentGraph))
        if (ChartWindow* form = Charts().FormOfGraph(gCurrentGraph)) form->LimitPoints(limit);
    return 0;
}

// Even without a parameter it makes sure that the current graph has a form, so a script can call
// it before routines that need one, such as SetGraphData.
long double GraphID(int count, TScriptNode* node, std::string& text) {
    if (count >= 1) gCurrentGraph = Int(node, 1, text);
    if (!Charts().FormOfGraph(gCurrentGraph)) Charts().AddGraph(gCurrentGraph, "");
    return gCurrentGraph;
}

const TFunctionTableRow kGraphRoutines[] = {
    {277, SetSingleXPoint},
    {291, InitGraph},
    {293, SetGraphTitles},
    {294, SetGraphType},
    {295, SetGraphData},
    {296, SaveGraph},
    {297, OpenGraph},
    {298, PrintGraph},
    {299, gp},
    {300, gs},
    {301, GetSinglePoint},
    {302, SetSinglePoint},
    {303, SetSeriesName},
    {437, SetGraphYAxis},
    {763, SetGraphDynamic},
    {954, GraphID},
};

} // namespace

int CurrentGraph() {
    return gCurrentGraph;
}

// Only the three numbers are reset; charts in the registry are not touched.
void ResetGraphBuiltins() {
    gCurrentGraph = gGraphSeries = gGraphPoint = 0;
}

void RegisterGraphBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kGraphRoutines);
}

} // namespace kq
