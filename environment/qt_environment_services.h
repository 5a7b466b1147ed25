#pragma once
// The modelling environment with a display: the main window, the trace windows, the chart, Gantt
// and report windows, message boxes and popup menus are Qt windows. What has no window of its own yet keeps its headless behaviour.
// The text editor, the picture, presentation and media windows, the about box and the options dialog
// are Qt windows too.

#include <QPixmap>
#include <QSplashScreen>

#include <chrono>
#include <memory>

#include "environment/chart_window.h"
#include "environment/gantt_window.h"
#include "environment/main_window.h"
#include "environment/media_player.h"
#include "environment/options_dialog.h"
#include "environment/picture_window.h"
#include "environment/presentation_window.h"
#include "environment/report_printer.h"
#include "environment/run_control_window.h"
#include "environment/table_editor.h"
#include "environment/text_editor_window.h"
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
    // The Gantt chart takes its titles from the language texts loaded by now, and so do the text
    // editor and the options dialog, which also needs the settings read.
    void CreateWindows() override;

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

    void ShowAboutBox() override;
    void ShowPictureWindow(const std::string& fileName) override { PictureWindow_.ShowPictureWindow(fileName); }
    void ClosePictureWindow() override { PictureWindow_.ClosePictureWindow(); }
    void PlayMediaFile(const std::string& fileName) override { MediaPlayer_.PlayFile(fileName); }
    void ShowPresentation(const TPresentation& presentation) override { Presentations_.Show(presentation); }
    void ClosePresentations() override { Presentations_.CloseAll(); }
    void ShowTextEditor(const std::string& fileName, const std::string& filter) override;
    void AddTextEditorPage(const std::string& fileName, bool rich) override;
    TformTextEditor& TextEditor();
    void ShowOptionsDialog() override;
    TformOptions& Options();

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
    TPictureWindow PictureWindow_;
    TformMediaPlayer MediaPlayer_{MakeQtMediaBackend()};
    TPresentations Presentations_{MediaPlayer_};
    std::unique_ptr<TformTextEditor> TextEditor_;
    std::unique_ptr<TformOptions> Options_;
    void ShowSplash(const QPixmap& picture);
    // The window of a system window that has one here; nullptr otherwise.
    QWidget* SystemWindow(TSystemWindow window);

    TraceSink PreviousSink_;
    std::chrono::steady_clock::time_point Started_ = std::chrono::steady_clock::now();
    std::unique_ptr<QSplashScreen> Splash_;
    int PopupMenuResult_ = 0;
};

} // namespace kq
