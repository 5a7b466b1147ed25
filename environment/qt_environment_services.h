#pragma once
// The modelling environment with a display: the main window, the trace windows, the chart, Gantt
// and report windows, message boxes and popup menus are Qt windows. What has no window of its own yet keeps its headless behaviour.

#include <QPixmap>
#include <QSplashScreen>

#include <chrono>
#include <memory>

#include "environment/chart_window.h"
#include "environment/debugger_window.h"
#include "environment/gantt_window.h"
#include "environment/main_window.h"
#include "environment/report_printer.h"
#include "environment/run_control_window.h"
#include "environment/table_editor.h"
#include "environment/trace_window.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/trace.h"

namespace kq {

class TQtEnvironmentServices : public HeadlessEnvironmentServices {
public:
    // Trace lines go to the trace windows (and on to standard output) from now on, until the
    // services are destroyed.
    TQtEnvironmentServices();
    ~TQtEnvironmentServices() override;

    TQtTraceWindows& Trace() override { return Trace_; }
    TformMain& Main() override { return *Main_; }
    TformRun& RunWindow() { return *RunWindow_; }
    TformTableEdit& TableEdit() override { return *TableEdit_; }
    ChartRegistry& Charts() override { return Charts_; }
    GanttChart& Gantt() override { return Gantt_; }
    ReportSupport& Reports() override { return Reports_; }
    // The debugger window, made on first use.
    TDebuggerForm& Debugger() override;
    // The script word overview.
    void LoadWordList() override;
    std::string SelectedFunctionName() const override;
    // The Gantt chart takes its titles from the language texts loaded by now.
    void CreateWindows() override { Gantt_.ResetAll(); }

    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool InformOrAbort(const std::string& text) override;
    void ShowStandardSplash() override;
    void ShowApplicationSplash() override;
    // The splash stays at least the splash time after the services were made.
    void CloseSplash() override;
    TAnswer AskWarning(const std::string& text, TQuestionButtons buttons) override;
    bool ConfirmOkCancel(const std::string& text) override;
    bool ApplicationTerminating() const override;
    void ProcessMessages() override;
    int ShowPopupMenu(int x, int y, const std::string& items) override;
    int PopupMenuResult() const override { return PopupMenuResult_; }
    void SetApplicationTitle(const std::string& title) override;
    // The main window, the run control and the table editor as print targets.
    std::optional<TWindowPlacement> WindowPlacement(TSystemWindow window) override;
    void CloseWindow(TSystemWindow window) override;
    void FocusWindow(TSystemWindow window) override;
    void Beep() override;

private:
    // Runs the close script; false when it wrote an error line.
    bool RunCloseScript(const std::string& script);

    TQtTraceWindows Trace_;
    std::unique_ptr<TformMain> Main_;
    std::unique_ptr<TformRun> RunWindow_;
    std::unique_ptr<TformTableEdit> TableEdit_ = std::make_unique<TformTableEdit>();
    // The hosts come before the data, so that the windows outlive the data they show.
    TQtChartHost ChartHost_;
    TCharts Charts_{ChartHost_};
    TQtGanttHost GanttHost_;
    TGanttChart Gantt_{GanttHost_};
    TQtReportSupport Reports_;
    std::unique_ptr<TDebuggerForm> Debugger_;
    void ShowSplash(const QPixmap& picture);
    // The window of a system window that has one here; nullptr otherwise.
    QWidget* SystemWindow(TSystemWindow window);

    TraceSink PreviousSink_;
    std::chrono::steady_clock::time_point Started_ = std::chrono::steady_clock::now();
    std::unique_ptr<QSplashScreen> Splash_;
    int PopupMenuResult_ = 0;
};

} // namespace kq
