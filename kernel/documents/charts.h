#pragma once
// The chart registry (gCharts): the chart windows' data by graph id, in ascending id order with
// the default chart (graph 0) first. What needs a screen (showing, printing, making and dropping
// the window that shows a chart) goes to a TChartHost; the headless one has none.

#include <memory>
#include <string>
#include <vector>

#include "kernel/documents/chart_form.h"

namespace kq {

class TChartHost {
public:
    virtual ~TChartHost() = default;
    virtual void Created(TChartForm& form) = 0;
    virtual bool Show(TChartForm& form) = 0;
    virtual bool Print(TChartForm& form) = 0;
};

class TCharts : public ChartRegistry {
public:
    // Makes the default chart; the host must outlive the registry.
    explicit TCharts(TChartHost& host);

    int IndexOfGraph(int graph) const override;
    int AddGraph(int graph, const std::string& caption) override;
    ChartWindow* FormOfGraph(int graph) override { return Form(graph); }
    bool ShowGraph(int graph) override;
    bool ClearGraph(int graph) override;
    bool SetTitles(int graph, const std::string& title, const std::string& bottom,
                   const std::string& left) override;
    bool SetGraphType(int graph, int kind) override;
    int AddSeries(int graph, int kind, const std::string& title) override;
    bool AddPoint(int graph, int series, double value, const std::string& label) override;
    bool AddXYPoint(int graph, int series, double x, double y, const std::string& label) override;
    double GetPointValue(int graph, int series, int point) override;
    bool SetPointValue(int graph, int series, int point, double value, const std::string& label) override;
    bool SetPointX(int graph, int series, int point, double x) override;
    bool SetSeriesTitle(int graph, int series, const std::string& title) override;
    bool SetYAxisRange(int graph, double minimum, double maximum) override;
    bool SetDynamic(int graph, bool on) override;
    bool IsDynamic(int graph) override;
    bool SaveGraph(int graph, const std::string& fileName) override;
    bool OpenGraph(int graph, const std::string& fileName) override;
    bool PrintGraph(int graph) override;

    TChartForm* Form(int graph) const;
    // Drops the window of a script-made graph (the user closed it and confirmed); never graph 0.
    bool RemoveGraph(int graph);
    const std::vector<std::unique_ptr<TChartForm>>& Forms() const { return Forms_; }

private:
    TChartHost& Host_;
    std::vector<std::unique_ptr<TChartForm>> Forms_;
};

} // namespace kq
