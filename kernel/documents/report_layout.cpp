/*
 * Flattens a report into a list of bands, each with a kind, its texts and, for graphs, a pointer
 * to the graph. ComposeReport adds the enabled sections in a fixed order: header, standard
 * statistics, custom statistics, graphs. The meaning of a text depends on its index within the
 * band, so whoever reads the bands must use the same positions. Loading a report is separate and
 * leaves a trace line when it fails.
 */
#include "kernel/documents/report_layout.h"

#include <fstream>

#include "kernel/base/number_text.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// The five captions come first and their values follow in the same order, so the value of caption
// i is at i + 5.
TReportBand HeaderBand(const TReportHeader& h) {
    return {TReportBand::TKind::Header,
            {"Observation period:", "Warmup period:", "Number of observations:", "Simulation method:",
             "Description:", FormatShortest(h.ObservationPeriod), FormatShortest(h.WarmUpPeriod),
             std::to_string(h.NumberOfObservations), h.SimulationMethod, h.Description},
            nullptr};
}

void AddStandardBands(ReportSupport& report, std::vector<TReportBand>& bands) {
    const std::string lower =
        report.LowerBoundCaption().empty() ? "Lower Bound (95%)" : report.LowerBoundCaption();
    const std::string upper =
        report.UpperBoundCaption().empty() ? "Upper Bound (95%)" : report.UpperBoundCaption();
    for (const TStandardStatistics& table : report.StandardStatistics().Items()) {
        bands.push_back({TReportBand::TKind::StandardTitle,
                         {table.Name, "Average", "Standard Deviation", lower, upper, "Minimum", "Maximum"},
                         nullptr});
        for (const std::vector<std::string>& row : table.Rows) {
            std::vector<std::string> texts = row;
            // Rows get the same seven columns as the title band: missing cells become empty texts
            // and extra ones are dropped.
            texts.resize(7);
            bands.push_back({TReportBand::TKind::StandardRow, std::move(texts), nullptr});
        }
    }
}

void AddCustomBands(ReportSupport& report, std::vector<TReportBand>& bands) {
    constexpr std::size_t kSubs = TCustomStatisticsGroup::kMaxSubs;
    for (const TCustomStatisticsGroup& group : report.CustomStatistics().Items()) {
        bands.push_back({TReportBand::TKind::CustomTitle, {group.Name}, nullptr});
        for (const TCustomStatisticsGroup::TStatistic& statistic : group.Statistics) {
            // Index 0 is the statistic's name, then come kSubs names and kSubs values. Sub i has
            // its name at 1 + i and its value at 1 + kSubs + i; unused places stay empty, and subs
            // beyond kSubs are left out.
            std::vector<std::string> texts(1 + 2 * kSubs);
            texts[0] = statistic.Name;
            for (std::size_t i = 0; i < statistic.Subs.size() && i < kSubs; ++i) {
                texts[1 + i] = statistic.Subs[i].Name;
                texts[1 + kSubs + i] = statistic.Subs[i].Value;
            }
            bands.push_back({TReportBand::TKind::CustomStatistic, std::move(texts), nullptr});
        }
    }
}

} // namespace

std::vector<TReportBand> ComposeReport(ReportSupport& report) {
    std::vector<TReportBand> bands;
    if (report.PrintHeader()) bands.push_back(HeaderBand(report.Header()));
    if (report.PrintStandardReport()) AddStandardBands(report, bands);
    if (report.PrintCustomReport()) AddCustomBands(report, bands);
    // These bands point to the report's own graphs, so the graph list must stay unchanged as long
    // as the bands are in use.
    if (report.PrintGraphs())
        for (const TGraphObject& graph : report.Graphs().Items())
            bands.push_back({TReportBand::TKind::Graph, {graph.Name}, &graph});
    return bands;
}

bool TReportLists::LoadReport(const std::string& fileName) {
    // OpenReport is called only if the file can be opened for reading. The temporary stream lives
    // until the whole condition is evaluated, so it is still open during that call. A missing file
    // and a failed OpenReport give the same trace line.
    if (std::ifstream(fileName, std::ios::binary) && OpenReport(fileName)) return true;
    AddTraceLine("Could not load report: " + fileName, true);
    return false;
}

} // namespace kq
