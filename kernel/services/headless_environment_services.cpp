#include "kernel/services/headless_environment_services.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"
#include "kernel/services/trace.h"

namespace kq {

void HeadlessTraceWindows::AddTraceLine(const std::string& text, bool isError) { kq::AddTraceLine(text, isError); }

void HeadlessMainWindow::ShowMainWindow(const std::string& caption, int, int) {
    Title_ = caption;
    Reporter_.Report("The main window is");
}

bool HeadlessMainWindow::CreateMainMenuBar(const std::string& caption,
                                           std::function<void(const std::string&)> clickHandler) {
    if (!clickHandler) return false;
    Bar_ = NewBar(std::move(clickHandler));
    Title_ = caption;
    return true;
}

std::unique_ptr<TFloatingBarModel> HeadlessMainWindow::NewBar(std::function<void(const std::string&)> clickHandler) {
    return std::make_unique<TFloatingBarModel>(
        [handler = std::move(clickHandler)](const std::string& code) {
            if (handler) handler(code);
        },
        [](const std::string& fileName) {
            std::error_code error;
            return std::filesystem::is_regular_file(fileName, error);
        });
}

// Debugger ------------------------------------------------------------------------------------

std::uint64_t HeadlessDebugger::Add(unsigned __int128& total, std::uint64_t startTicks) {
    std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
    total += elapsed;
    return elapsed;
}

void HeadlessDebugger::WaitForCommand() {
    if (TInterpreter* interpreter = Interpreter != nullptr ? Interpreter : gInterpreter)
        interpreter->ApplyDebuggerCommand(TDebuggerCommand::Run);
}

void HeadlessDebugger::SetDebugMode(bool on) {
    if (on)
        Unavailable();
}

// Charts --------------------------------------------------------------------------------------

HeadlessCharts::HeadlessCharts(TUnavailableReporter& reporter) : Reporter_(reporter) { AddGraph(0, ""); }

void HeadlessCharts::TGraph::FreeFirstSeries() {
    if (!Series.empty())
        Series.erase(Series.begin());
}

void HeadlessCharts::TGraph::LimitPoints(int limit) {
    std::size_t keep = static_cast<std::size_t>(std::max(limit, 0));
    for (TSeries& s : Series)
        if (s.Points.size() > keep)
            s.Points.erase(s.Points.begin(), s.Points.end() - static_cast<std::ptrdiff_t>(keep));
}

void HeadlessCharts::AddGraph(int graph, const std::string& caption) {
    TGraph& g = Graphs_[graph];
    g = TGraph{};
    g.Caption = caption;
}

HeadlessCharts::TGraph* HeadlessCharts::Find(int graph) {
    auto it = Graphs_.find(graph);
    return it == Graphs_.end() ? nullptr : &it->second;
}

HeadlessCharts::TGraph& HeadlessCharts::Get(int graph) {
    if (TGraph* g = Find(graph))
        return *g;
    throw std::out_of_range("Graph " + std::to_string(graph) + " does not exist.");
}

HeadlessCharts::TSeries& HeadlessCharts::SeriesOf(int graph, int series) {
    TGraph& g = Get(graph);
    if (series < 0 || series >= g.SeriesCount())
        throw std::out_of_range("Series " + std::to_string(series) + " does not exist.");
    return g.Series[static_cast<std::size_t>(series)];
}

bool HeadlessCharts::ShowGraph(int graph) {
    Get(graph);
    Reporter_.Report("Chart windows are");
    return false;
}

void HeadlessCharts::ClearGraph(int graph) {
    TGraph& g = Get(graph);
    g.Series.clear();
    g.Kind = kChartLine;
}

void HeadlessCharts::SetTitles(int graph, const std::string& title, const std::string& bottom,
                               const std::string& left) {
    TGraph& g = Get(graph);
    g.Title = title;
    g.BottomTitle = bottom;
    g.LeftTitle = left;
}

int HeadlessCharts::AddSeries(int graph, int kind) {
    TGraph& g = Get(graph);
    g.Series.push_back(TSeries{kind, "", {}});
    return g.SeriesCount() - 1;
}

void HeadlessCharts::AddPoint(int graph, int series, double value, const std::string& label) {
    TSeries& s = SeriesOf(graph, series);
    s.Points.push_back({static_cast<double>(s.Points.size()), value, label});
}

void HeadlessCharts::AddXYPoint(int graph, int series, double x, double y, const std::string& label) {
    SeriesOf(graph, series).Points.push_back({x, y, label});
}

double HeadlessCharts::GetPointValue(int graph, int series, int point) {
    TGraph* g = Find(graph);
    if (!g || series < 0 || series >= g->SeriesCount())
        return 0;
    const std::vector<TPoint>& points = g->Series[static_cast<std::size_t>(series)].Points;
    return point >= 0 && point < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(point)].Y : 0;
}

void HeadlessCharts::SetPointValue(int graph, int series, int point, double value, const std::string& label) {
    TGraph& g = Get(graph);
    if (series == g.SeriesCount())
        AddSeries(graph, 0);
    TSeries& s = SeriesOf(graph, series);
    if (point < 0)
        throw std::out_of_range("Point " + std::to_string(point) + " does not exist.");
    while (static_cast<int>(s.Points.size()) <= point)
        s.Points.push_back({static_cast<double>(s.Points.size()), 0, ""});
    s.Points[static_cast<std::size_t>(point)].Y = value;
    s.Points[static_cast<std::size_t>(point)].Label = label;
}

void HeadlessCharts::SetPointX(int graph, int series, int point, double x) {
    TSeries& s = SeriesOf(graph, series);
    if (point < 0 || point >= static_cast<int>(s.Points.size()))
        throw std::out_of_range("Point " + std::to_string(point) + " does not exist.");
    s.Points[static_cast<std::size_t>(point)].X = x;
}

void HeadlessCharts::SetSeriesTitle(int graph, int series, const std::string& title) {
    SeriesOf(graph, series).Title = title;
}

void HeadlessCharts::SetYAxisRange(int graph, double minimum, double maximum) {
    TGraph& g = Get(graph);
    g.YMin = minimum;
    g.YMax = maximum;
}

void HeadlessCharts::Unavailable(const std::string& what) {
    Reporter_.Report(what);
    throw std::runtime_error(what + " not available without a display.");
}

void HeadlessCharts::SaveGraph(int graph, const std::string&) {
    Get(graph);
    Unavailable("Chart files are");
}

void HeadlessCharts::OpenGraph(int graph, const std::string&) {
    Get(graph);
    Unavailable("Chart files are");
}

void HeadlessCharts::PrintGraph(int graph) {
    Get(graph);
    Unavailable("Chart printing is");
}

// Gantt chart ---------------------------------------------------------------------------------

void HeadlessGantt::Clear() {
    Activities.clear();
    Sequences.clear();
}

bool HeadlessGantt::Files() {
    Reporter_.Report("Gantt chart files are");
    return false;
}

int HeadlessGantt::AddActivity(const std::string& name) {
    Activities.push_back(name);
    return static_cast<int>(Activities.size());
}

int HeadlessGantt::AddSequence(const std::string& name) {
    Sequences.push_back({name, 0, true, {}});
    return static_cast<int>(Sequences.size());
}

HeadlessGantt::TSequence* HeadlessGantt::Sequence(int sequence) {
    return sequence >= 1 && sequence <= static_cast<int>(Sequences.size())
               ? &Sequences[static_cast<std::size_t>(sequence) - 1]
               : nullptr;
}

HeadlessGantt::TJob* HeadlessGantt::Job(int sequence, int job) {
    TSequence* s = Sequence(sequence);
    return s && job >= 1 && job <= static_cast<int>(s->Jobs.size()) ? &s->Jobs[static_cast<std::size_t>(job) - 1]
                                                                    : nullptr;
}

int HeadlessGantt::AddJob(int sequence, int activity, int start, int end, const std::string& label) {
    TSequence* s = Sequence(sequence);
    if (!s || activity < 1 || activity > static_cast<int>(Activities.size()))
        return 0;
    s->Jobs.push_back({activity, start, end, label, 0});
    return static_cast<int>(s->Jobs.size());
}

void HeadlessGantt::SetLabels(const std::string& title, const std::string& bottomTitle,
                              const std::string& activityAxisTitle, const std::string& sequenceAxisTitle) {
    Title = title;
    BottomTitle = bottomTitle;
    ActivityAxisTitle = activityAxisTitle;
    SequenceAxisTitle = sequenceAxisTitle;
}

int HeadlessGantt::FindJobInSequence(const std::string& label, int sequence, int firstJob) {
    TSequence* s = Sequence(sequence);
    if (!s)
        return 0;
    for (int job = std::max(firstJob, 1); job <= static_cast<int>(s->Jobs.size()); ++job)
        if (s->Jobs[static_cast<std::size_t>(job) - 1].Label == label)
            return job;
    return 0;
}

int HeadlessGantt::FindSequenceOfJob(const std::string& label) {
    for (int sequence = 1; sequence <= static_cast<int>(Sequences.size()); ++sequence)
        if (FindJobInSequence(label, sequence, 1))
            return sequence;
    return 0;
}

int HeadlessGantt::FindJob(const std::string& label) {
    int sequence = FindSequenceOfJob(label);
    return sequence ? FindJobInSequence(label, sequence, 1) : 0;
}

int HeadlessGantt::FindSequence(const std::string& title, int firstSequence) {
    for (int sequence = std::max(firstSequence, 1); sequence <= static_cast<int>(Sequences.size()); ++sequence)
        if (Sequences[static_cast<std::size_t>(sequence) - 1].Name == title)
            return sequence;
    return 0;
}

std::int32_t HeadlessGantt::GetJobColor(int sequence, int job) {
    TJob* j = Job(sequence, job);
    return j ? j->Color : 0;
}

void HeadlessGantt::SetJobColor(int sequence, int job, std::int32_t color) {
    if (TJob* j = Job(sequence, job))
        j->Color = color;
}

std::int32_t HeadlessGantt::GetSequenceColor(int sequence) {
    TSequence* s = Sequence(sequence);
    return s ? s->Color : 0;
}

void HeadlessGantt::SetSequenceColor(int sequence, std::int32_t color) {
    if (TSequence* s = Sequence(sequence))
        s->Color = color;
}

void HeadlessGantt::SetSequenceInLegend(int sequence, bool show) {
    if (TSequence* s = Sequence(sequence))
        s->InLegend = show;
}

double HeadlessGantt::GetJobStart(int sequence, int job) {
    TJob* j = Job(sequence, job);
    return j ? j->Start : 0;
}

double HeadlessGantt::GetJobEnd(int sequence, int job) {
    TJob* j = Job(sequence, job);
    return j ? j->End : 0;
}

// Other windows -------------------------------------------------------------------------------

bool HeadlessReportSupport::LoadReport(const std::string&) {
    Reporter_.Report("Report layouts are");
    return false;
}

void HeadlessClock::ShowClock(bool, bool, double, bool, int refreshRate) {
    if (refreshRate != 0)
        Index_ = std::clamp(refreshRate, 1, 3);
    Reporter_.Report("The clock window is");
}

std::int32_t HeadlessLayerDialog::ShowModal() {
    Reporter_.Report("The layers dialog is");
    return 0;
}

void HeadlessLayerDialog::SetShown(bool shown) {
    if (shown)
        Reporter_.Report("The layers dialog is");
}

TDebugNodeInfo* HeadlessEnvironmentServices::GetDebugNodeInfo(TScriptNode* node) {
    if (!node || !(node->Flags & (kNodeLinked | kNodeDebugRecord)))
        return nullptr;
    while (node->Parent)
        node = node->Parent;
    if (!node->DebugInfo)
        node->DebugInfo = std::make_unique<TDebugNodeInfo>();
    node->Flags |= kNodeLinked | kNodeDebugRecord;
    return node->DebugInfo.get();
}

void HeadlessEnvironmentServices::ShowInformation(const std::string& text) {
    AddTraceLine(text, false);
}

void HeadlessEnvironmentServices::ShowError(const std::string& text) {
    AddTraceLine(text, true);
}

bool HeadlessEnvironmentServices::InformOrAbort(const std::string& text) {
    AddTraceLine(text, false);
    return false;
}

void HeadlessEnvironmentServices::ShowAppearanceError(const std::string& message) {
    AddTraceLine(message, true);
}

void HeadlessEnvironmentServices::TranslateForms() {
    ApplicationTitle_ = TranslateText(100, ApplicationTitle_);
}

void HeadlessEnvironmentServices::AddWatch(const std::string& expression) {
    if (!expression.empty())
        Reporter_.Report("The watch window is");
}

int HeadlessEnvironmentServices::ShowPopupMenu(int, int, const std::string&) {
    Reporter_.Report("Popup menus are");
    return -1;
}

std::unique_ptr<PrintJob> HeadlessEnvironmentServices::NewPrintJob() {
    Reporter_.Report("Printing is");
    return nullptr;
}

TAtom* HeadlessEnvironmentServices::SelectAtom(TAtom*, TAtom*, int& choice, const std::string&,
                                                 bool withChannels) {
    Reporter_.Report("The atom selector is");
    choice = withChannels ? -1 : 0;
    return nullptr;
}

} // namespace kq
