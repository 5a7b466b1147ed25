/*
 * Owns the chart data by graph id and turns calls that name a graph by number into calls on the
 * TChartForm found for it. Forms_ stays sorted by FGraphId with graph 0 in front, an order that
 * AddGraph keeps when inserting and RemoveGraph relies on to protect the default chart. Lookups go
 * through IndexOfGraph, mostly by way of Form, and a missing graph gives false, 0 or a null
 * pointer. The host is told of a new form only once it is stored in Forms_, and it does the
 * showing and printing.
 */
#include "kernel/documents/charts.h"

#include <algorithm>

#include "kernel/base/lang_texts.h"
#include "kernel/documents/chart_file.h"

namespace kq {

// FModified is cleared after SetChartType, so a mark left by that call does not stay on the
// default chart.
TCharts::TCharts(TChartHost& host) : Host_(host) {
    auto form = std::make_unique<TChartForm>(0, GetLangText(5868));
    form->SetChartType(0);
    form->FPieReady = true;
    form->FModified = false;
    form->ShowTypeButtons(true);
    Forms_.push_back(std::move(form));
    Host_.Created(*Forms_.front());
}

int TCharts::IndexOfGraph(int graph) const {
    for (std::size_t i = 0; i < Forms_.size(); ++i)
        if (Forms_[i]->FGraphId == graph) return static_cast<int>(i);
    return -1;
}

TChartForm* TCharts::Form(int graph) const {
    const int index = IndexOfGraph(graph);
    return index < 0 ? nullptr : Forms_[static_cast<std::size_t>(index)].get();
}

// The result is an index into Forms_, not a graph id. Graph 0 exists from construction, so its
// index 0 is returned at once, and an id already in use gives its present index with the caption
// ignored.
int TCharts::AddGraph(int graph, const std::string& caption) {
    if (graph == 0) return 0;
    if (graph < 0) return -1;
    if (const int index = IndexOfGraph(graph); index >= 0) return index;
    auto form = std::make_unique<TChartForm>(
        graph, caption.empty() ? GetLangText(5869) + std::to_string(graph) + ")" : caption);
    form->SetChartType(0);
    // The first larger id marks the place: with graphs 0, 2 and 5, adding 3 stops at 5 and returns
    // index 2, and graph 5 moves to index 3. Indexes kept from before an insertion may therefore
    // be out of date.
    const auto at =
        std::find_if(Forms_.begin(), Forms_.end(), [graph](const auto& f) { return f->FGraphId > graph; });
    const auto placed = Forms_.insert(at, std::move(form));
    Host_.Created(**placed);
    return static_cast<int>(placed - Forms_.begin());
}

bool TCharts::RemoveGraph(int graph) {
    const int index = IndexOfGraph(graph);
    // One test covers both refusals: -1 is an unknown graph and 0 is the default chart. Erasing
    // destroys the form, so pointers obtained from Form for that graph must not be used
    // afterwards.
    if (index <= 0) return false;
    Forms_.erase(Forms_.begin() + index);
    return true;
}

bool TCharts::ShowGraph(int graph) {
    TChartForm* form = Form(graph);
    return form && Host_.Show(*form);
}

bool TCharts::ClearGraph(int graph) {
    TChartForm* form = Form(graph);
    if (form) form->ClearChart();
    return form != nullptr;
}

bool TCharts::SetTitles(int graph, const std::string& title, const std::string& bottom,
                        const std::string& left) {
    TChartForm* form = Form(graph);
    if (form) form->SetTitles(title, bottom, left);
    return form != nullptr;
}

bool TCharts::SetGraphType(int graph, int kind) {
    TChartForm* form = Form(graph);
    return form && form->SetAllSeriesKind(kind);
}

int TCharts::AddSeries(int graph, int kind, const std::string& title) {
    TChartForm* form = Form(graph);
    // Series are numbered from 1, so 0 cannot be mistaken for a series when the graph is missing.
    return form ? form->AddSeries(kind, title) : 0;
}

bool TCharts::AddPoint(int graph, int series, double value, const std::string& label) {
    TChartForm* form = Form(graph);
    return form && form->AddPoint(series, label, value);
}

bool TCharts::AddXYPoint(int graph, int series, double x, double y, const std::string& label) {
    TChartForm* form = Form(graph);
    return form && form->AddXYPoint(series, label, x, y);
}

double TCharts::GetPointValue(int graph, int series, int point) {
    TChartForm* form = Form(graph);
    // A missing graph reads as 0, which a caller cannot tell from a stored value of 0.
    return form ? form->GetPointValue(series, point) : 0;
}

// SetPointValue and SetPointX give the window's own answer, not true for any window that exists,
// so that a point that could not be set does not count as set.
bool TCharts::SetPointValue(int graph, int series, int point, double value, const std::string& label) {
    TChartForm* form = Form(graph);
    return form && form->SetPointValue(series, point, label, value);
}

bool TCharts::SetPointX(int graph, int series, int point, double x) {
    TChartForm* form = Form(graph);
    return form && form->SetPointX(series, point, x);
}

bool TCharts::SetSeriesTitle(int graph, int series, const std::string& title) {
    TChartForm* form = Form(graph);
    return form && form->SetSeriesTitle(series, title);
}

bool TCharts::SetYAxisRange(int graph, double minimum, double maximum) {
    TChartForm* form = Form(graph);
    if (form) form->SetYAxisRange(minimum, maximum);
    // True means only that the graph exists; the range itself is not judged here.
    return form != nullptr;
}

bool TCharts::SetDynamic(int graph, bool on) {
    TChartForm* form = Form(graph);
    if (!form) return false;
    // Setting the mode it already has leaves the chart unmodified and still counts as success.
    if (form->FDynamic != on) {
        form->FModified = true;
        form->SetDynamic(on);
    }
    return true;
}

bool TCharts::IsDynamic(int graph) {
    TChartForm* form = Form(graph);
    return form && form->FDynamic;
}

bool TCharts::SaveGraph(int graph, const std::string& fileName) {
    TChartForm* form = Form(graph);
    return form && SaveChartFile(*form, fileName);
}

bool TCharts::OpenGraph(int graph, const std::string& fileName) {
    TChartForm* form = Form(graph);
    return form && LoadChartFile(*form, fileName);
}

bool TCharts::PrintGraph(int graph) {
    TChartForm* form = Form(graph);
    return form && Host_.Print(*form);
}

} // namespace kq
