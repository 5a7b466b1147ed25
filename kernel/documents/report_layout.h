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

// The report data every report window keeps: the three lists, the header block, the switches
// (off at start) and the bound captions. Loading a saved report checks the file first.
class TReportLists : public ReportSupport {
public:
    TNamedList<TGraphObject>& Graphs() override { return Graphs_; }
    TNamedList<TStandardStatistics>& StandardStatistics() override { return Standard_; }
    TNamedList<TCustomStatisticsGroup>& CustomStatistics() override { return Custom_; }
    bool& PrintHeader() override { return Switches_[0]; }
    bool& PrintGraphs() override { return Switches_[1]; }
    bool& PrintStandardReport() override { return Switches_[2]; }
    bool& PrintCustomReport() override { return Switches_[3]; }
    std::string& LowerBoundCaption() override { return LowerCaption_; }
    std::string& UpperBoundCaption() override { return UpperCaption_; }
    TReportHeader& Header() override { return Header_; }
    // Every print walks the lists from their start: nothing to reset between prints.
    void ResetPrintCounters() override {}
    // A file that cannot be read writes "Could not load report: " and its name to the error
    // tracer; otherwise OpenReport shows it.
    bool LoadReport(const std::string& fileName) override;

protected:
    virtual bool OpenReport(const std::string& fileName) = 0;

private:
    TNamedList<TGraphObject> Graphs_;
    TNamedList<TStandardStatistics> Standard_;
    TNamedList<TCustomStatisticsGroup> Custom_;
    bool Switches_[4] = {false, false, false, false};
    std::string LowerCaption_, UpperCaption_;
    TReportHeader Header_;
};

} // namespace kq
