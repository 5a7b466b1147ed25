#pragma once
// The modelling environment with a display: the main window, the trace windows, the chart, Gantt
// and report windows, the model tree, monitors, console and dialogs, the text editor, the picture,
// presentation and media windows, the about box and the options dialog are Qt windows. What has no
// window of its own yet keeps its headless behaviour.

#include <QInputDialog>
#include <QPixmap>
#include <QPrinter>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "environment/main/help_window.h"
#include "environment/main/main_window.h"
#include "environment/main/modal_windows.h"
#include "environment/main/options_dialog.h"
#include "environment/main/splash_library.h"
#include "environment/main/title_bars.h"
#include "environment/main/window_arranger.h"
#include "environment/model/atom_selector.h"
#include "environment/model/layers_dialog.h"
#include "environment/model/model_tree_window.h"
#include "environment/model/table_editor.h"
#include "environment/resources/media_player.h"
#include "environment/resources/picture_window.h"
#include "environment/results/chart_window.h"
#include "environment/results/gantt_window.h"
#include "environment/results/report_printer.h"
#include "environment/run/clock_window.h"
#include "environment/run/monitor_windows.h"
#include "environment/run/presentation_window.h"
#include "environment/run/run_control_window.h"
#include "environment/run/trace_window.h"
#include "environment/script/debugger_window.h"
#include "environment/script/interact_window.h"
#include "environment/script/syntax_window.h"
#include "environment/script/text_editor_window.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences_store.h"

namespace kq {

// The input box of InputQuery, not yet shown: its prompt, which a script can make longer than the
// screen is wide, wraps into lines.
std::unique_ptr<QInputDialog> MakeInputDialog(const std::string& caption, const std::string& prompt,
                                              const std::string& text);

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
    TformAtomEditor& ModelTree() override { return *ModelTree_; }
    TformClock& Clock() override { return *Clock_; }
    TLayerForm& Layers() override { return *Layers_; }
    ChartRegistry& Charts() override { return Charts_; }
    GanttChart& Gantt() override { return Gantt_; }
    ReportSupport& Reports() override { return Reports_; }
    // The debugger window, made on first use.
    TDebuggerForm& Debugger() override;
    // The script word overview.
    void LoadWordList() override;
    std::string SelectedFunctionName() const override;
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
    TAnswer AskInformation(const std::string& text, TQuestionButtons buttons) override;
    TAnswer AskConfirmation(const std::string& text, TQuestionButtons buttons) override;
    bool ConfirmOkCancel(const std::string& text) override;
    bool ApplicationTerminating() const override;
    void ProcessMessages() override;
    int ShowPopupMenu(int x, int y, const std::string& items) override;
    int WaitForPopupChoice(std::chrono::milliseconds limit) override;
    void SetApplicationTitle(const std::string& title) override;
    // The application's title and every window the program has made, shown or hidden.
    void TranslateForms() override;
    // The main window, the run control and the table editor as print targets.
    std::optional<TWindowPlacement> WindowPlacement(TSystemWindow window) override;
    void CloseWindow(TSystemWindow window) override;
    void FocusWindow(TSystemWindow window) override;
    void Beep() override;
    TAtom* SelectAtom(TAtom* root, TAtom* preselected, int& choice, const std::string& infoText,
                      int channelMode) override;
    // The system windows that exist here, as print targets and for the window commands.
    TWindowHandle SystemWindowHandle(TSystemWindow window) override;
    TWindowHandle GraphWindowHandle(int graph) override;
    // The application's icon from a picture file.
    bool SetApplicationIcon(const std::string& fileName) override;
    std::optional<TWindowPlacement> TargetPlacement(TWindowHandle window) override;
    void PlaceTarget(TWindowHandle window, const TWindowPlacement& placement) override;
    void CloseTarget(TWindowHandle window) override;
    void FocusTarget(TWindowHandle window) override;
    void SetSystemWindowShown(TSystemWindow window, bool shown) override;

    // The dialogs of the dialog built-ins.
    int ShowMessageBox(const std::string& text, int type) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text) override;
    std::string ExecuteOpenDialog(const std::string& fileName, const std::string& filter, bool multiSelect,
                                  bool picture) override;
    std::string ExecuteSaveDialog(const std::string& fileName, const std::string& filter) override;
    bool ExecuteColorDialog(std::int32_t& color) override;
    // The print dialog and the printer it chose; the window printed as its picture, fitted to the page.
    bool ExecutePrintDialog() override;
    bool PrintWindow(TWindowHandle window) override;
    std::unique_ptr<TBitmap> WindowImage(TWindowHandle window) override;
    void PrinterSetup() override;
    // Help from the catalogue's syntax and help texts, or the help file named in the desktop's viewer.
    void ShowHelp(const std::string& helpFile, const std::string& topic) override;
    bool OpenDocument(const std::string& document, const std::string& parameters,
                      const std::string& workFolder) override;
    // Opens Address in the desktop's viewer; Failed runs, from the event loop, when no viewer could
    // show it.
    virtual void OpenInDesktopViewer(const std::string& address, std::function<void()> failed);
    TformInteract& Interact() { return *Interact_; }
    THelpWindow& Help() { return *Help_; }
    std::string BrowseForFolder(const std::string& title) override;

    // The monitor windows.
    TformWatches& Watches() { return *Watches_; }
    TformApplicationVariables& ApplicationVariables() { return *ApplicationVariables_; }
    bool ApplicationVariablesVisible() const override { return ApplicationVariables_->isVisible(); }
    void RefreshVariables() override { ApplicationVariables_->RefreshVariables(); }
    bool WatchesVisible() const override { return Watches_->isVisible(); }
    void RefreshWatches() override { Watches_->RefreshWatches(); }
    void AddWatch(const std::string& expression) override { Watches_->AddWatch(expression); }
    void ShowMemoryMonitor() override;
    // A new fitting window, freed when closed.
    void ShowDistributionFit(const TDistributionFit& fit) override;
    // A new syntax window, modal, freed when closed; empty, or with these trees.
    void ShowSyntaxWindow() override;
    void ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>& trees) override;
    // The status window: made on demand, freed when switched off.
    void SetProgressWindow(bool on) override;
    bool ProgressWindowExists() const override { return Status_ != nullptr; }
    void ShowStatusForm(bool saveState) override;
    void HideStatusForm(bool restoreState) override;
    TformStatus* StatusWindow() { return Status_.get(); }
    void SetStatusProgress(int position) override;
    int GetStatusProgress() override;
    void SetStatusProgressMax(int maximum) override;
    void SetStatusLine(const std::string& text) override;

    void ShowAboutBox() override;
    void ShowPictureWindow(const std::string& fileName) override { PictureWindow_.ShowPictureWindow(fileName); }
    void ClosePictureWindow() override { PictureWindow_.ClosePictureWindow(); }
    void PlayMediaFile(const std::string& fileName) override { MediaPlayer_.PlayFile(fileName); }
    void ShowPresentation(const TPresentation& presentation) override { Presentations_.Show(presentation); }
    // Frees every presentation window.
    void CloseInfoWindows() override { Presentations_.CloseAll(); }
    void ShowTextEditor(const std::string& fileName, const std::string& filter) override;
    void AddTextEditorPage(const std::string& fileName, bool rich) override;
    TformTextEditor& TextEditor();
    void ShowOptionsDialog() override;
    TformOptions& Options();

private:
    // Runs the close script; false when it wrote an error line.
    bool RunCloseScript(const std::string& script);

    // Every window below takes its texts from the language catalogue when it is made: the catalogue
    // that "Application Language" names is there before the first of them (start-up loads the same
    // one again later, and names it in an error box when it is missing).
    const bool LanguageLoaded_ =
        LanguageModuleLoaded() || LoadLanguageModule(ReadApplicationLanguage(Settings()));
    TQtTraceWindows Trace_;
    std::unique_ptr<TformMain> Main_;
    TTitleBars TitleBars_{*Main_};
    // Places every window shown from now on inside the screen and below the main window.
    TWindowArranger Arranger_{*Main_};
    TModalWindowsOnTop ModalWindowsOnTop_;
    std::unique_ptr<TformRun> RunWindow_;
    std::unique_ptr<TformTableEdit> TableEdit_ = std::make_unique<TformTableEdit>();
    std::unique_ptr<TformAtomEditor> ModelTree_ = std::make_unique<TformAtomEditor>();
    std::unique_ptr<TformClock> Clock_ = std::make_unique<TformClock>();
    std::unique_ptr<TLayerForm> Layers_ = std::make_unique<TLayerForm>();
    std::unique_ptr<TformWatches> Watches_ = std::make_unique<TformWatches>();
    std::unique_ptr<TformApplicationVariables> ApplicationVariables_ = std::make_unique<TformApplicationVariables>();
    std::unique_ptr<TformStatus> Status_;
    bool StatusExisted_ = false;
    std::unique_ptr<TformInteract> Interact_ = std::make_unique<TformInteract>();
    std::unique_ptr<THelpWindow> Help_ = std::make_unique<THelpWindow>();
    std::unique_ptr<QPrinter> Printer_;
    // The window of a print-target handle among the windows this program made; nullptr for any other.
    QWidget* TargetWindow(TWindowHandle window);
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
    std::unique_ptr<TDebuggerForm> Debugger_;
    TSplashLibrary& SplashLibrary();
    // The window of a system window that has one here; nullptr otherwise.
    QWidget* SystemWindow(TSystemWindow window);

    TraceSink PreviousSink_;
    std::chrono::steady_clock::time_point Started_ = std::chrono::steady_clock::now();
    std::unique_ptr<TSplashLibrary> SplashLibrary_;
    std::unique_ptr<QMenu> PopupMenu_; // the one shared popup menu
    int PopupMenuResult_ = 0;
};

} // namespace kq
