#include "environment/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "environment/main/window_fit.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/application.h"
#include "kernel/simulation/program_end_check.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr int kInitialWidth = 740;
constexpr int kInitialHeight = 79;
// How long a shown window may take the window system to appear before it is painted anyway.
constexpr int kExposeWaitMs = 1000, kExposeStepMs = 10;
// How often the title looks whether the model changed: changes come from everywhere, runs included.
constexpr int kChangeWatchMs = 250;
// Leads the title while the model has unsaved changes.
constexpr char kChangeMark[] = "*";

} // namespace

TformMain::TformMain(std::function<bool(const std::string&)> closeScriptRunner)
    : CloseScriptRunner_(std::move(closeScriptRunner)),
      Bar_(std::make_unique<TQtFloatingBar>(*this, [](const std::string&) {})) {
    SetTitle("Korvantile Velastro");
    connect(&ChangeWatch_, &QTimer::timeout, this, [this] { ShowChangeMark(); });
    ChangeWatch_.start(kChangeWatchMs);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen != nullptr ? screen->availableGeometry().width() : kInitialWidth;
    move(0, 0);
    resize(width, kInitialHeight);
}

std::string TformMain::Title() const {
    return Caption_;
}

void TformMain::SetTitle(const std::string& caption) {
    Caption_ = caption;
    ShowChangeMark();
}

void TformMain::ShowChangeMark() {
    const bool changed = gSimulator != nullptr && gSimulator->Handler.ModelAtom != nullptr && ModelChangedSinceMark();
    const QString title = QString::fromStdString((changed ? kChangeMark : "") + Caption_);
    if (windowTitle() != title) setWindowTitle(title);
}

void TformMain::ShowMainWindow(const std::string& caption, int windowState, int formStyle) {
    SetTitle(caption);
    show();
    FrameHeight_ = frameGeometry().height() - height();
    const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    setWindowState(windowState >= kWindowNormal && windowState <= kWindowMaximized ? states[windowState]
                                                                                    : Qt::WindowNoState);
    const bool onTop = formStyle == kFormStayOnTop;
    if (onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    show();
    WaitUntilExposed();
    WhenExposed(*this, [this] { FitFrameToDesktopWidth(); });
    repaint();
}

// The frame, not only the client area, spans the desktop from its left edge: the window is made as
// wide as the desktop and, once the window manager has framed it, leaves the frame's sides their room.
void TformMain::FitFrameToDesktopWidth() {
    const QScreen* desktop = screen();
    if (desktop == nullptr || windowState() != Qt::WindowNoState) return;
    resize(desktop->availableGeometry().width() - (frameGeometry().width() - width()), height());
}

// The script that shows the window goes on before Qt's event loop runs again: the window is
// painted as soon as the window system shows it, else it stays unpainted (black on many desktops)
// until the script ends.
void TformMain::WaitUntilExposed() {
    QElapsedTimer waited;
    waited.start();
    while (isVisible() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kExposeStepMs);
}

// Only the main window's cursor changes; the other windows keep theirs.
void TformMain::WaitCursor() {
    setCursor(Qt::WaitCursor);
}

void TformMain::NormalCursor() {
    unsetCursor();
}

// The window keeps the height of its bars and cannot be made taller. Its layout takes in a bar
// hidden or shown just now first: until then the window's least height still holds a hidden bar.
void TformMain::UpdateMainFormHeight() {
    if (layout() != nullptr) layout()->activate();
    const int height = std::max(Bar_->Height(), 1);
    setMaximumHeight(height);
    resize(width(), height);
    // Menus and bars change while a script runs: what grew is painted at once.
    if (isVisible()) repaint();
}

bool TformMain::CreateMainMenuBar(const std::string& caption,
                                  std::function<void(const std::string& script)> clickHandler) {
    if (!clickHandler) return false;
    RetireBar();
    SetTitle(caption);
    Bar_ = std::make_unique<TQtFloatingBar>(*this, std::move(clickHandler));
    return true;
}

// Item or button code may make a new bar: the old one stays until its click has returned, and goes
// once the event loop comes back.
void TformMain::RetireBar() {
    if (!Bar_->Clicking()) {
        Bar_.reset();
        return;
    }
    const TQtFloatingBar* bar = Bar_.get();
    Bar_->Retire([this, bar] { QTimer::singleShot(0, this, [this, bar] { FreeRetiredBar(bar); }); });
    Retired_.push_back(std::move(Bar_));
}

void TformMain::FreeRetiredBar(const TQtFloatingBar* bar) {
    std::erase_if(Retired_, [bar](const std::unique_ptr<TQtFloatingBar>& retired) { return retired.get() == bar; });
}

// The Edit dialog goes first, without its wizard's finish code. With a close script the script
// decides; one that fails does not keep the window open for good. Once the program is ending (Exit
// ran), the close script is not asked again.
void TformMain::closeEvent(QCloseEvent* event) {
    if (TerminateRequested()) {
        event->accept();
        return;
    }
    EditDialog& edit = GuiBuilder().Edit();
    edit.WizardFinishScript().clear();
    if (edit.Visible()) edit.CancelAndClose();
    if (!CloseScript_.empty() && CloseScriptRunner_ && CloseScriptRunner_(CloseScript_)) {
        event->ignore();
        return;
    }
    if (!ProgramMayEnd()) {
        event->ignore();
        return;
    }
    event->accept();
    RequestTerminate();
}

// The window's layout has taken in the change by now, so the bar area reads its new height. A bar
// area grown by a row has already pushed the window past its greatest height.
bool TformMain::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest && Bar_ && height() >= maximumHeight() &&
        std::max(Bar_->Height(), 1) != height())
        UpdateMainFormHeight();
    return handled;
}

// After a speed bar was shown or hidden from the menu, a window at its fitted height is fitted again.
QMenu* TformMain::createPopupMenu() {
    return Bar_->NewSpeedBarMenu(this, [this] {
        if (height() == maximumHeight()) UpdateMainFormHeight();
    });
}

} // namespace kq
