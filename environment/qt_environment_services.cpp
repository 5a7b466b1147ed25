/*
 * Puts Qt windows, message boxes and menus behind the environment calls, on top of a headless base
 * class that still answers where there is no window. The constructor wires the parts together: the
 * trace sink, the number prompt, the main window's close script and the chart and Gantt hosts; the
 * destructor takes the sink and the prompt out again. Calls about a system window go through
 * SystemWindow, which turns the enumeration value into a widget or nullptr. The splash and the
 * popup menu keep state between calls: the start time with the open splash, and the number last
 * chosen.
 */
#include "environment/qt_environment_services.h"

#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

#include <thread>

#include "environment/script_overview.h"
#include "kernel/application.h"
#include "kernel/callin.h"
#include "kernel/program_folder.h"

namespace kq {

namespace {

constexpr int kSplashWidth = 400, kSplashHeight = 200, kSplashTitlePoints = 18;
constexpr const char* kApplicationSplashFile = "kqIntro.spl";
constexpr std::chrono::milliseconds kSplashTime{3456};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TQtEnvironmentServices::TQtEnvironmentServices()
    : Main_(std::make_unique<TformMain>([this](const std::string& script) { return RunCloseScript(script); })) {
    // The lines also reach the output the program had before (standard output), as without a display.
    PreviousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
        // Error lines have to reach Trace_, because RunCloseScript compares its error count to
        // tell whether a script failed.
        Trace_.AddTraceLine(text, isError);
        // PreviousSink_ is read when a line arrives, not when the lambda is made: SetTraceSink
        // hands it back only on returning. It may be empty, hence the test.
        if (PreviousSink_) PreviousSink_(text, isError);
    });
    Run().SetNumberInput([](const std::string& prompt, double value, double minimum, double maximum, int decimals) {
        bool ok = false;
        const double answer = QInputDialog::getDouble(QApplication::activeWindow(), Q(kApplicationTitle), Q(prompt),
                                                      value, minimum, maximum, decimals, &ok);
        // Cancelling keeps the value offered: with 5 as the starting value, Cancel gives 5
        // whatever was typed.
        return ok ? answer : value;
    });
    RunWindow_ = std::make_unique<TformRun>(Run());
    // The hosts are constructed before the data they show, so they can be given their pointers to
    // it only here, once both exist.
    ChartHost_.SetRegistry(&Charts_);
    ChartHost_.MakePendingWindows();
    GanttHost_.SetChart(&Gantt_);
}

// The sink captures this object, so it must be replaced while Trace_ and PreviousSink_ still
// exist; the destructor's body runs before the members are destroyed.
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
    // Success is judged by the error count alone and the script's result text is dropped: 3 error
    // lines before and 3 after gives true, 4 after gives false.
    const int errorsBefore = Trace_.ErrorLineCount();
    std::string ignored;
    EvaluateToTextCallback(script, ignored);
    return Trace_.ErrorLineCount() == errorsBefore;
}

void TQtEnvironmentServices::ShowInformation(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text));
}

TAnswer TQtEnvironmentServices::AskWarning(const std::string& text, TQuestionButtons buttons) {
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TQuestionButtons::YesNoCancel) shown |= QMessageBox::Cancel;
    switch (QMessageBox::warning(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text), shown)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    // Whatever is neither Yes nor No counts as Cancel.
    default:
        return TAnswer::Cancel;
    }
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
// still takes its number. The menu waits for the choice; nothing chosen leaves 0.
int TQtEnvironmentServices::ShowPopupMenu(int x, int y, const std::string& items) {
    // Reset first, so that a menu closed without a choice does not report the number chosen in an
    // earlier one. With "Open//Close" the parts are "Open", an empty one, "Close" and the empty
    // one behind the added "/", which the loop leaves out: Open gives 1, the separator takes 2 and
    // Close gives 3.
    PopupMenuResult_ = 0;
    QMenu menu;
    const QStringList parts = Q(items + "/").split('/');
    for (int index = 0; index + 1 < parts.size(); ++index) {
        if (parts[index].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        const int number = index + 1;
        menu.addAction(parts[index], [this, number] { PopupMenuResult_ = number; });
    }
    menu.exec(QPoint(x, y));
    return PopupMenuResult_;
}

void TQtEnvironmentServices::ShowError(const std::string& text) {
    QMessageBox::critical(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text));
}

bool TQtEnvironmentServices::InformOrAbort(const std::string& text) {
    return QMessageBox::information(QApplication::activeWindow(), Q(ApplicationTitle()), Q(text),
                                    QMessageBox::Ok | QMessageBox::Abort) == QMessageBox::Abort;
}

// The standard splash: the program's title on a plain picture.
void TQtEnvironmentServices::ShowStandardSplash() {
    QPixmap picture(kSplashWidth, kSplashHeight);
    picture.fill(QColor(0, 64, 128));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(kSplashTitlePoints);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, Q(kApplicationTitle));
    // The painter must let go of the pixmap before the splash screen takes it.
    painter.end();
    ShowSplash(picture);
}

// The application's own splash picture lies beside the program; one that does not load gives the
// standard splash.
void TQtEnvironmentServices::ShowApplicationSplash() {
    QPixmap picture;
    if (!picture.load(Q(ProgramFolder() + kApplicationSplashFile))) return ShowStandardSplash();
    ShowSplash(picture);
}

void TQtEnvironmentServices::ShowSplash(const QPixmap& picture) {
    Splash_ = std::make_unique<QSplashScreen>(picture);
    Splash_->show();
    // Lets the splash be painted now, as the caller may go on working without returning to the
    // event loop.
    QApplication::processEvents();
}

void TQtEnvironmentServices::CloseSplash() {
    if (!Splash_) return;
    // The time runs from the making of the services, not from the showing of the splash: after
    // 1000 ms of startup this waits about 2456 ms more, after 4000 ms not at all. Events are
    // handled meanwhile, so the splash stays painted.
    while (std::chrono::steady_clock::now() - Started_ < kSplashTime) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Splash_->close();
    Splash_.reset();
}

QWidget* TQtEnvironmentServices::SystemWindow(TSystemWindow window) {
    switch (window) {
    case TSystemWindow::Main: return Main_.get();
    case TSystemWindow::RunControl: return RunWindow_.get();
    case TSystemWindow::Table: return TableEdit_.get();
    default: return nullptr;
    }
}

std::optional<TWindowPlacement> TQtEnvironmentServices::WindowPlacement(TSystemWindow window) {
    const QWidget* widget = SystemWindow(window);
    // A window without a widget here gets the placement that the headless base reports.
    if (widget == nullptr) return HeadlessEnvironmentServices::WindowPlacement(window);
    TWindowPlacement placement;
    // The frame's rectangle, so position and size include the title bar and borders.
    const QRect bounds = widget->frameGeometry();
    placement.Left = bounds.left();
    placement.Top = bounds.top();
    placement.Width = bounds.width();
    placement.Height = bounds.height();
    placement.State = widget->isMaximized() ? kWindowMaximized : widget->isMinimized() ? kWindowMinimized : kWindowNormal;
    placement.Visible = widget->isVisible();
    placement.Resizable = window != TSystemWindow::RunControl;
    return placement;
}

void TQtEnvironmentServices::CloseWindow(TSystemWindow window) {
    // A request to close the main window is ignored here.
    if (window == TSystemWindow::Main) return;
    if (QWidget* widget = SystemWindow(window); widget != nullptr && widget->isVisible()) widget->close();
}

void TQtEnvironmentServices::FocusWindow(TSystemWindow window) {
    QWidget* widget = SystemWindow(window);
    if (widget == nullptr) return;
    // A hidden window is shown first, since a window that is not visible cannot become the active
    // one.
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void TQtEnvironmentServices::SetApplicationTitle(const std::string& title) {
    // The base keeps the title that the message boxes read back through ApplicationTitle; Qt is
    // told separately.
    HeadlessEnvironmentServices::SetApplicationTitle(title);
    QApplication::setApplicationDisplayName(Q(title));
}

void TQtEnvironmentServices::Beep() {
    QApplication::beep();
}

} // namespace kq
