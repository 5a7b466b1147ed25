#include "environment/main/modal_windows.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kq {

namespace {

// Marks a window whose native window was last shown as a modal one, so that it is set back when
// the same window is shown without modality (a form shown modally, then as a plain window).
constexpr const char* kModalOnTopProperty = "kqModalOnTop";

// The native window's flags while the window is modal: on top, and of a kind that the window system
// lets belong to the program's group (a dialog) where it would otherwise be a main window.
Qt::WindowFlags ModalFlags(Qt::WindowFlags flags) {
    if ((flags & Qt::WindowType_Mask) == Qt::Window) flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    return flags | Qt::WindowStaysOnTopHint;
}

// The window that Qt makes the owner of a window: that of its parent widget.
QWindow* QtOwner(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent != nullptr ? parent->window()->windowHandle() : nullptr;
}

// A window modal for the whole program that no modal window of the program owns: a box that a
// modal window opens stands above that window as its own.
bool ModalForTheProgram(const QWidget& widget, const QWindow& window) {
    const QWindow* owner = window.transientParent();
    return widget.windowModality() == Qt::ApplicationModal &&
           (owner == nullptr || owner->modality() == Qt::NonModal);
}

} // namespace

TModalWindowsOnTop::TModalWindowsOnTop() {
    qApp->installEventFilter(this);
}

TModalWindowsOnTop::~TModalWindowsOnTop() {
    qApp->removeEventFilter(this);
}

bool TModalWindowsOnTop::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Hide) {
        Hidden(*widget);
    } else {
        // While the activation of a window is still on its way none is active: the box's owner stands in.
        if (widget->isModal() && QApplication::activeWindow() != widget)
            ActiveBefore_.emplace_back(widget, QApplication::activeWindow() ? QApplication::activeWindow()
                                                                            : widget->parentWidget());
        Shown(*widget);
    }
    return QObject::eventFilter(watched, event);
}

// A window gone from the screen takes the activity with it; the one active before it gets it back
// when it is still shown and no other window has taken it meanwhile.
void TModalWindowsOnTop::Hidden(QWidget& widget) {
    std::erase_if(ActiveBefore_, [](const auto& entry) { return entry.first.isNull(); });
    const auto found = std::find_if(ActiveBefore_.begin(), ActiveBefore_.end(),
                                    [&widget](const auto& entry) { return entry.first == &widget; });
    if (found == ActiveBefore_.end()) return;
    const QPointer<QWidget> previous = found->second;
    ActiveBefore_.erase(found);
    const QWidget* active = QApplication::activeWindow();
    if (previous.isNull() || !previous->isVisible() || (active != nullptr && active != &widget)) return;
    previous->activateWindow();
}

// The show event comes before the window system maps the window, which then takes the native
// window's flags and owner. Window managers keep the tool windows that have no owner of their own
// (the run control, the clock) above every window of the program that has one or is a main window,
// dialogs included; a window modal for the whole program therefore gets no owner either (EWMH: it is
// modal for the program's group of windows), so that it stands beside those tool windows, on top of
// them as it came last. A window modal for its owner alone keeps the owner that it blocks. Only the
// native window changes: the widget keeps its parent and flags, by which the window arranger still
// places a dialog over its owner rather than in the corner of the windows that stay on top.
void TModalWindowsOnTop::Shown(QWidget& widget) {
    QWindow* window = widget.windowHandle();
    const bool modal = widget.isModal();
    if (window == nullptr || (!modal && !widget.property(kModalOnTopProperty).toBool())) return;
    widget.setProperty(kModalOnTopProperty, modal);
    if (!modal) {
        window->setFlags(widget.windowFlags());
        window->setTransientParent(QtOwner(widget));
        return;
    }
    window->setFlags(ModalFlags(widget.windowFlags()));
    if (ModalForTheProgram(widget, *window)) window->setTransientParent(nullptr);
}

} // namespace kq
