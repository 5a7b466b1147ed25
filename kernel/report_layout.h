#pragma once
// The printed results report as a list of bands, in the order they are printed: the header
// block, the standard-statistics tables (a title band with the column captions, then one band per
// row), the custom-statistics groups (a title band, then one band per statistic) and the graphs,
// each section only when its switch is on. The environment paints the bands onto pages.

#include <string>
#include <vector>

#include "kernel/services/environment_services.h"

namespace kq {

struct TReportBand {
    enum class TKind { Header, StandardTitle, StandardRow, CustomTitle, CustomStatistic, Graph };
    TKind Kind = TKind::Header;
    // Header: five captions then five values. StandardTitle: the table name and the six column
    // captions. StandardRow: the seven texts. CustomTitle: the group name. CustomStatistic: its
    // name, the eight sub-names and the eight sub-values (empty beyond the ones set).
    std::vector<std::string> Texts;
    const TGraphObject* Graph = nullptr;
    // The graph's series: 1 draws circles, every other kind a line.
    bool GraphAsPoints() const { return Graph && Graph->SeriesKind == 1; }
};

std::vector<TReportBand> ComposeReport(ReportSupport& report);

} // namespace kq
