#include "environment/main/qt_environment_services.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QProcess>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "environment/main/window_fit.h"
#include "environment/resources/picture_open_dialog.h"
#include "environment/results/fit_window.h"
#include "environment/script/script_overview.h"
#include "kernel/authoring/code_completion.h"
#include "kernel/base/program_folder.h"
#include "kernel/files/bounded_input.h"
#include "kernel/script/callin.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/application.h"
#include "platform/file_filter.h"
#include "platform/qt_bitmap.h"
#include "platform/system_window_sources.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr std::chrono::milliseconds kSplashTime{3456};
constexpr int kTextNoHelpFile = 6460;
constexpr int kTextWindowsHelpFile = 6461;
constexpr int kTextHelpFileNotOpened = 6462;

// Where Widget stands on the screen, its frame included, and whether it is shown.
TWindowPlacement PlacementOf(const QWidget& widget) {
    TWindowPlacement placement;
    const QRect bounds = widget.frameGeometry();
    placement.Left = bounds.left();
    placement.Top = bounds.top();
    placement.Width = bounds.width();
    placement.Height = bounds.height();
    placement.State = widget.isMaximized() ? kWindowMaximized : widget.isMinimized() ? kWindowMinimized : kWindowNormal;
    placement.Visible = widget.isVisible();
    return placement;
}

} // namespace

TQtEnvironmentServices::TQtEnvironmentServices()
    : Main_(std::make_unique<TformMain>([this](const std::string& script) { return RunCloseScript(script); })) {
    TranslateWindowsWhenTheyOpen();
    // The lines also reach the output the program had before (standard output), as without a display.
    PreviousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
        Trace_.AddTraceLine(text, isError);
        if (PreviousSink_) PreviousSink_(text, isError);
    });
    // The speed is asked again, after a warning with both bounds, until it lies within them; the bounds
    // are those the box writes, with its decimals (the double nearest to 0.01 lies above the 0.01
    // typed). Cancelled after a number outside was refused, the speed stays as it was: that number (0
    // or below would stop the clock) is no speed.
    Run().SetNumberInput(
        [this](const std::string& prompt, double value, double minimum, double maximum, int decimals) {
            const long double scale = std::pow(10.0L, decimals);
            const long double low = std::nearbyint(minimum * scale) / scale,
                              high = std::nearbyint(maximum * scale) / scale;
            const long double answer = InputNumberBounded(*this, prompt, decimals, value, low, high);
            return answer >= low && answer <= high ? static_cast<double>(answer) : value;
        });
    RunWindow_ = std::make_unique<TformRun>(Run());
    ChartHost_.SetRegistry(&Charts_);
    ChartHost_.MakePendingWindows();
    GanttHost_.SetChart(&Gantt_);
}

TQtEnvironmentServices::~TQtEnvironmentServices() {
    Run().SetNumberInput(nullptr);
    SetTraceSink(PreviousSink_);
}

TDebuggerForm& TQtEnvironmentServices::Debugger() {
    if (!Debugger_) Debugger_ = std::make_unique<TDebuggerForm>();
    return *Debugger_;
}

void TQtEnvironmentServices::LoadWordList() {
    ScriptOverview().LoadWordList();
}

std::string TQtEnvironmentServices::SelectedFunctionName() const {
    return ScriptOverview().SelectedWord();
}

bool TQtEnvironmentServices::RunCloseScript(const std::string& script) {
    const int errorsBefore = Trace_.ErrorLineCount();
    std::string ignored;
    EvaluateToTextCallback(script, ignored);
    return Trace_.ErrorLineCount() == errorsBefore;
}

void TQtEnvironmentServices::ShowInformation(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text));
}

namespace {

TAnswer AskInBox(QMessageBox::Icon icon, const std::string& title, const std::string& text,
                 TQuestionButtons buttons) {
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TQuestionButtons::YesNoCancel) shown |= QMessageBox::Cancel;
    QMessageBox box(icon, Q(title), Q(text), shown, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

} // namespace

TAnswer TQtEnvironmentServices::AskWarning(const std::string& text, TQuestionButtons buttons) {
    return AskInBox(QMessageBox::Warning, ApplicationTitle(), text, buttons);
}

TAnswer TQtEnvironmentServices::AskInformation(const std::string& text, TQuestionButtons buttons) {
    return AskInBox(QMessageBox::Information, ApplicationTitle(), text, buttons);
}

TAnswer TQtEnvironmentServices::AskConfirmation(const std::string& text, TQuestionButtons buttons) {
    return AskInBox(QMessageBox::Question, ApplicationTitle(), text, buttons);
}

bool TQtEnvironmentServices::ConfirmOkCancel(const std::string& text) {
    QMessageBox box(QMessageBox::Question, Q(ApplicationTitle()), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    return box.exec() == QMessageBox::Ok;
}

bool TQtEnvironmentServices::ApplicationTerminating() const {
    return TerminateRequested();
}

void TQtEnvironmentServices::ProcessMessages() {
    QApplication::processEvents();
}

// Entries are the parts of Items between "/", numbered from 1; an empty part is a separator that
// still takes its number. The menu comes up and the call returns at once: a click stores the entry's
// number later, while the caller handles the events.
int TQtEnvironmentServices::ShowPopupMenu(int x, int y, const std::string& items) {
    PopupMenuResult_ = 0;
    if (!PopupMenu_) PopupMenu_ = std::make_unique<QMenu>();
    QMenu& menu = *PopupMenu_;
    menu.close();
    menu.clear();
    const QStringList parts = Q(items + "/").split('/');
    for (int index = 0; index + 1 < parts.size(); ++index) {
        if (parts[index].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        const int number = index + 1;
        menu.addAction(parts[index], [this, number] { PopupMenuResult_ = number; });
    }
    menu.popup(QPoint(x, y));
    return PopupMenuResult_;
}

// A coarse timer may fire up to 5 % early, so the wait goes on against the clock until the whole
// limit has passed or a choice is made.
int TQtEnvironmentServices::WaitForPopupChoice(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (PopupMenuResult_ == 0 && PopupMenu_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) break;
        QEventLoop loop;
        QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        QObject::connect(PopupMenu_.get(), &QMenu::triggered, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return PopupMenuResult_;
}

void TQtEnvironmentServices::ShowError(const std::string& text) {
    QMessageBox::critical(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text));
}

bool TQtEnvironmentServices::InformOrAbort(const std::string& text) {
    return QMessageBox::information(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text),
                                    QMessageBox::Ok | QMessageBox::Abort) == QMessageBox::Abort;
}

void TQtEnvironmentServices::ShowStandardSplash() { SplashLibrary().ShowStandardSplash(); }

void TQtEnvironmentServices::ShowApplicationSplash() { SplashLibrary().ShowApplicationSplash(); }

void TQtEnvironmentServices::CloseSplash() {
    if (!SplashLibrary().HoldsSplash()) return;
    while (std::chrono::steady_clock::now() - Started_ < kSplashTime) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SplashLibrary().CloseSplash();
}

// The library beside the program, named once the program's folder is known.
TSplashLibrary& TQtEnvironmentServices::SplashLibrary() {
    if (!SplashLibrary_) SplashLibrary_ = std::make_unique<TSplashLibrary>(ProgramFolder() + kSplashLibraryFile);
    return *SplashLibrary_;
}

QWidget* TQtEnvironmentServices::SystemWindow(TSystemWindow window) {
    switch (window) {
    case TSystemWindow::Main: return Main_.get();
    case TSystemWindow::RunControl: return RunWindow_.get();
    case TSystemWindow::Table: return TableEdit_.get();
    case TSystemWindow::TextEditor: return TextEditor_.get();
    case TSystemWindow::Options: return Options_.get();
    case TSystemWindow::ModelTree: return ModelTree_.get();
    case TSystemWindow::Clock: return Clock_.get();
    case TSystemWindow::Layers: return Layers_.get();
    case TSystemWindow::Watches: return Watches_.get();
    case TSystemWindow::ApplicationVariables: return ApplicationVariables_.get();
    case TSystemWindow::Progress: return Status_.get();
    case TSystemWindow::Interact: return Interact_.get();
    case TSystemWindow::Tracer: return Trace_.MessageTracer();
    case TSystemWindow::ErrorTracer: return Trace_.ErrorTracer();
    case TSystemWindow::FunctionOverview: return &ScriptOverview();
    case TSystemWindow::Debugger: return Debugger_.get();
    default: return SourcedSystemWindow(window);
    }
}

std::optional<TWindowPlacement> TQtEnvironmentServices::WindowPlacement(TSystemWindow window) {
    const QWidget* widget = SystemWindow(window);
    if (widget == nullptr) return HeadlessEnvironmentServices::WindowPlacement(window);
    TWindowPlacement placement = PlacementOf(*widget);
    placement.Resizable = window != TSystemWindow::RunControl && window != TSystemWindow::Options &&
                          window != TSystemWindow::Clock;
    return placement;
}

void TQtEnvironmentServices::CloseWindow(TSystemWindow window) {
    if (window == TSystemWindow::Main) return;
    if (QWidget* widget = SystemWindow(window); widget != nullptr && widget->isVisible()) widget->close();
}

void TQtEnvironmentServices::FocusWindow(TSystemWindow window) {
    if (QWidget* widget = SystemWindow(window)) BringToFront(*widget);
}

void TQtEnvironmentServices::SetApplicationTitle(const std::string& title) {
    HeadlessEnvironmentServices::SetApplicationTitle(title);
    TitleBars_.SetApplicationTitle(title);
}

void TQtEnvironmentServices::TranslateForms() {
    HeadlessEnvironmentServices::TranslateForms();
    TitleBars_.SetApplicationTitle(ApplicationTitle());
    for (QWidget* window : QApplication::topLevelWidgets()) TranslateForm(window);
}

void TQtEnvironmentServices::CreateWindows() {
    Gantt_.ResetAll();
    TextEditor();
    Options();
}

TformTextEditor& TQtEnvironmentServices::TextEditor() {
    if (!TextEditor_) TextEditor_ = std::make_unique<TformTextEditor>();
    return *TextEditor_;
}

void TQtEnvironmentServices::ShowTextEditor(const std::string& fileName, const std::string& filter) {
    TextEditor().ShowEditor(fileName, filter);
}

void TQtEnvironmentServices::AddTextEditorPage(const std::string& fileName, bool rich) {
    TextEditor().AddPage(fileName, rich);
}

TformOptions& TQtEnvironmentServices::Options() {
    if (!Options_) Options_ = std::make_unique<TformOptions>(gPreferences, gAppScheme, Settings(), ScreenModesOfDisplay);
    return *Options_;
}

// A dialog shown again starts from the preferences: edits left by Cancel are gone.
void TQtEnvironmentServices::ShowOptionsDialog() {
    TformOptions& options = Options();
    if (!options.isVisible()) options.InitForm();
    BringToFront(options);
}

void TQtEnvironmentServices::ShowAboutBox() { SplashLibrary().ShowAbout(); }

// The Gantt chart window is disabled while the selector is open.
TAtom* TQtEnvironmentServices::SelectAtom(TAtom* root, TAtom* preselected, int& choice,
                                          const std::string& infoText, int channelMode) {
    auto* gantt = reinterpret_cast<QWidget*>(GanttHost_.Handle());
    if (gantt != nullptr) gantt->setEnabled(false);
    TformSelectAtom selector;
    selector.SetTreeImages(ModelTree_->TreeIcons());
    TAtom* chosen = selector.SelectAtom(root, preselected, channelMode, infoText, choice);
    if (gantt != nullptr) gantt->setEnabled(true);
    return chosen;
}

TWindowHandle TQtEnvironmentServices::SystemWindowHandle(TSystemWindow window) {
    return reinterpret_cast<TWindowHandle>(SystemWindow(window));
}

TWindowHandle TQtEnvironmentServices::GraphWindowHandle(int graph) {
    auto* form = dynamic_cast<TChartForm*>(Charts_.FormOfGraph(graph));
    return form != nullptr ? reinterpret_cast<TWindowHandle>(static_cast<QWidget*>(ChartHost_.WindowOf(*form))) : 0;
}

bool TQtEnvironmentServices::SetApplicationIcon(const std::string& fileName) {
    const QIcon icon(Q(fileName));
    if (icon.isNull() || icon.availableSizes().isEmpty()) return false;
    QApplication::setWindowIcon(icon);
    return true;
}

// Handles are compared with the windows that exist; a handle is never followed as an address.
QWidget* TQtEnvironmentServices::TargetWindow(TWindowHandle window) {
    if (window == 0) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (reinterpret_cast<TWindowHandle>(widget) == window) return widget;
    return nullptr;
}

std::optional<TWindowPlacement> TQtEnvironmentServices::TargetPlacement(TWindowHandle window) {
    const QWidget* widget = TargetWindow(window);
    if (widget == nullptr) return std::nullopt;
    return PlacementOf(*widget);
}

void TQtEnvironmentServices::PlaceTarget(TWindowHandle window, const TWindowPlacement& placement) {
    QWidget* widget = TargetWindow(window);
    if (widget == nullptr) return;
    if (placement.State == kWindowMaximized) return widget->showMaximized();
    if (placement.State == kWindowMinimized) return widget->showMinimized();
    if (widget->isMaximized() || widget->isMinimized()) widget->showNormal();
    widget->move(placement.Left, placement.Top);
    const QSize client(placement.Width - (widget->frameGeometry().width() - widget->width()),
                       placement.Height - (widget->frameGeometry().height() - widget->height()));
    // The size a script gives wins over the smallest size the window's layout would keep.
    const QSize minimum = widget->minimumSize();
    if (client.width() < minimum.width() || client.height() < minimum.height())
        widget->setMinimumSize(minimum.boundedTo(client));
    widget->resize(client);
}

void TQtEnvironmentServices::CloseTarget(TWindowHandle window) {
    QWidget* widget = TargetWindow(window);
    if (widget != nullptr && widget != Main_.get() && widget->isVisible()) widget->close();
}

void TQtEnvironmentServices::FocusTarget(TWindowHandle window) {
    if (QWidget* widget = TargetWindow(window)) BringToFront(*widget);
}

void TQtEnvironmentServices::SetSystemWindowShown(TSystemWindow window, bool shown) {
    QWidget* widget = SystemWindow(window);
    if (widget == nullptr) return HeadlessEnvironmentServices::SetSystemWindowShown(window, shown);
    if (!shown) return widget->hide();
    // Shown again, the application variables name the atoms of now, not those of the last event.
    if (window == TSystemWindow::ApplicationVariables) RefreshVariables();
    // A window keeps its state: one restored maximized shows maximized, and a minimized one comes back
    // as it was before it was minimized. So does Interact, which DisplayInteractiveLanguage would show
    // in normal state: closed maximized, it would open at the size of a window never placed and be
    // stored normal at the next save.
    if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    BringToFront(*widget);
}

// Message types: 0 plain, 1 information, 2 warning, 3 error.
int TQtEnvironmentServices::ShowMessageBox(const std::string& text, int type) {
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical};
    QMessageBox box(icons[std::clamp(type, 0, 3)], Q(ApplicationTitle()), Q(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return 1;
}

std::unique_ptr<QInputDialog> MakeInputDialog(const std::string& caption, const std::string& prompt,
                                              const std::string& text) {
    auto dialog = std::make_unique<QInputDialog>(QApplication::activeWindow());
    dialog->setWindowTitle(Q(caption));
    dialog->setLabelText(Q(prompt));
    dialog->setTextValue(Q(text));
    for (QLabel* label : dialog->findChildren<QLabel*>()) label->setWordWrap(true);
    return dialog;
}

bool TQtEnvironmentServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
    const std::unique_ptr<QInputDialog> dialog = MakeInputDialog(caption, prompt, text);
    if (dialog->exec() != QDialog::Accepted) return false;
    text = S(dialog->textValue());
    return true;
}

namespace {

// The one path chosen, or with MultiSelect every path followed by "|".
std::string ChosenPaths(const QStringList& paths, bool multiSelect) {
    if (!multiSelect) return paths.isEmpty() ? std::string() : paths.front().toStdString();
    std::string result;
    for (const QString& path : paths) result += path.toStdString() + "|";
    return result;
}

// Where an open or save dialog starts for FileName. A name without a folder starts in the work folder
// while the current folder is the program's own: that folder holds the program's files and examples,
// and an installed program cannot write to it. Otherwise the dialog starts in the current folder.
QString DialogStart(const std::string& fileName) {
    if (fileName.find_first_of("/\\") != std::string::npos || gPreferences.WorkDirectory.empty()) return Q(fileName);
    std::error_code error;
    if (!std::filesystem::equivalent(std::filesystem::current_path(error), ProgramFolder(), error) || error)
        return Q(fileName);
    return Q(gPreferences.WorkDirectory + fileName);
}

} // namespace

std::string TQtEnvironmentServices::ExecuteOpenDialog(const std::string& fileName, const std::string& filter,
                                                      bool multiSelect, bool picture) {
    QWidget* owner = QApplication::activeWindow();
    const QString start = DialogStart(fileName);
    if (picture) {
        TPictureOpenDialog dialog(owner, start, QtFileFilter(filter), multiSelect);
        return dialog.exec() == QDialog::Accepted ? ChosenPaths(dialog.selectedFiles(), multiSelect) : std::string();
    }
    if (!multiSelect) return QFileDialog::getOpenFileName(owner, QString(), start, QtFileFilter(filter)).toStdString();
    return ChosenPaths(QFileDialog::getOpenFileNames(owner, QString(), start, QtFileFilter(filter)), true);
}

std::string TQtEnvironmentServices::ExecuteSaveDialog(const std::string& fileName, const std::string& filter) {
    return SaveFileName(QApplication::activeWindow(), DialogStart(fileName), QtFileFilter(filter)).toStdString();
}

bool TQtEnvironmentServices::ExecuteColorDialog(std::int32_t& color) {
    const QColor chosen = QColorDialog::getColor(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF),
                                                 QApplication::activeWindow());
    if (!chosen.isValid()) return false;
    color = chosen.red() | chosen.green() << 8 | chosen.blue() << 16;
    return true;
}

bool TQtEnvironmentServices::ExecutePrintDialog() {
    if (!Printer_) Printer_ = std::make_unique<QPrinter>();
    QPrintDialog dialog(Printer_.get(), QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<TBitmap> TQtEnvironmentServices::WindowImage(TWindowHandle window) {
    QWidget* widget = TargetWindow(window);
    if (widget == nullptr) return nullptr;
    return std::make_unique<TBitmap>(BitmapOfImage(widget->grab().toImage()));
}

bool TQtEnvironmentServices::PrintWindow(TWindowHandle window) {
    QWidget* widget = TargetWindow(window);
    if (widget == nullptr || !Printer_) return false;
    const QPixmap picture = widget->grab();
    QPainter painter;
    if (!painter.begin(Printer_.get())) return false;
    const QRect page = painter.viewport();
    const QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), fitted), picture);
    return painter.end();
}

void TQtEnvironmentServices::PrinterSetup() {
    if (!Printer_) Printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(Printer_.get(), QApplication::activeWindow());
    dialog.exec();
}

// Help asked while the word overview is the active window is help on the word selected there.
// Elsewhere the help file is shown where this system can show it (HelpFileRequest).
void TQtEnvironmentServices::ShowHelp(const std::string& helpFile, const std::string& topic) {
    if (auto* overview = dynamic_cast<TformQ7ScriptOverview*>(QApplication::activeWindow()))
        return Help_->ShowTopic(HelpTopicOfWord(overview->SelectedWord()));
    const THelpFileRequest request = HelpFileRequest(helpFile, topic);
    switch (request.Kind) {
    case THelpFileRequest::TKind::ProgramHelp:
        return Help_->ShowTopic(topic);
    case THelpFileRequest::TKind::Missing:
        return ShowError(GetLangText(kTextNoHelpFile) + " " + request.Path);
    case THelpFileRequest::TKind::WindowsHelp:
        return ShowError(GetLangText(kTextWindowsHelpFile) + " " + request.Path);
    case THelpFileRequest::TKind::Desktop:
        break;
    }
    QUrl address = QUrl::fromLocalFile(Q(request.Path));
    if (!request.Anchor.empty()) address.setFragment(Q(request.Anchor));
    OpenInDesktopViewer(address.toString(QUrl::FullyEncoded).toStdString(), [this, path = request.Path] {
        ShowError(GetLangText(kTextHelpFileNotOpened) + " " + path);
    });
}

// The desktop's opener (xdg-open) starts the viewer and ends with a failure code when there is none
// or it fails: Failed runs then, from the event loop, as it runs when the opener cannot start.
// Started detached, as Qt's own openUrl does, the opener's failure would go unseen.
void TQtEnvironmentServices::OpenInDesktopViewer(const std::string& address, std::function<void()> failed) {
    auto* opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit) failed();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed();
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {Q(address)});
}

// The desktop opens a file, or an address given whole, with its default program. The document goes
// to it as an address, never through a shell; the desktop's viewers take no parameters.
bool TQtEnvironmentServices::OpenDocument(const std::string& document, const std::string&,
                                          const std::string& workFolder) {
    const QFileInfo file(QDir(Q(workFolder)), Q(document));
    const QUrl address = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl(Q(document));
    return address.isValid() && !address.scheme().isEmpty() && QDesktopServices::openUrl(address);
}

// The whole path, however long: one cut at 260 characters would name another folder, or none.
std::string TQtEnvironmentServices::BrowseForFolder(const std::string& title) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title)).toStdString();
}

void TQtEnvironmentServices::ShowMemoryMonitor() {
    auto* monitor = new TformMemoryMonitor;
    monitor->show();
}

void TQtEnvironmentServices::ShowDistributionFit(const TDistributionFit& fit) {
    new TformFit(fit);
}

void TQtEnvironmentServices::ShowSyntaxWindow() {
    kq::ShowSyntaxWindow({});
}

void TQtEnvironmentServices::ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>& trees) {
    kq::ShowSyntaxWindow(trees);
}

void TQtEnvironmentServices::SetProgressWindow(bool on) {
    if (!on) return Status_.reset();
    if (!Status_) Status_ = std::make_unique<TformStatus>();
    ShowPainted(*Status_);
}

namespace {

// The status window belongs to the window in front, the one the modeller works in (a wizard that
// stays on top included): the window manager keeps a window above the window it belongs to, so
// the progress of the task shows. The window manager reads the owner when the window is mapped.
void BelongToTheWindowInFront(QWidget& status) {
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr) front = QApplication::activeWindow();
    if (front == nullptr || front == &status || status.isVisible()) return;
    status.winId();
    status.windowHandle()->setTransientParent(front->window()->windowHandle());
}

} // namespace

void TQtEnvironmentServices::ShowStatusForm(bool saveState) {
    StatusExisted_ = Status_ != nullptr;
    if (StatusExisted_ && saveState) Status_->SaveState();
    if (!Status_) Status_ = std::make_unique<TformStatus>();
    BelongToTheWindowInFront(*Status_);
    BringToFront(*Status_);
    ShowPainted(*Status_);
}

void TQtEnvironmentServices::HideStatusForm(bool restoreState) {
    if (!Status_) return;
    if (!StatusExisted_) return Status_.reset();
    if (restoreState)
        Status_->RestoreState();
    else
        Status_->hide();
}

void TQtEnvironmentServices::SetStatusProgress(int position) {
    if (Status_) Status_->SetPosition(position);
}

int TQtEnvironmentServices::GetStatusProgress() {
    return Status_ ? Status_->Position() : 0;
}

void TQtEnvironmentServices::SetStatusProgressMax(int maximum) {
    if (Status_) Status_->SetMaximum(maximum);
}

void TQtEnvironmentServices::SetStatusLine(const std::string& text) {
    if (Status_) Status_->SetStatusText(text);
}

void TQtEnvironmentServices::Beep() {
    QApplication::beep();
}

} // namespace kq
