#include "platform/form_placement.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "kernel/services/service_registry.h"
#include "kernel/settings/form_placement.h"

namespace kq {

namespace {

void CentreNow(QWidget& form) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
}

// Runs its action on its window when the window is first shown, and goes.
class TOnFirstShow : public QObject {
public:
    TOnFirstShow(QWidget& form, std::function<void(QWidget&)> action)
        : QObject(&form), Action_(std::move(action)) {
        form.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            Action_(*static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QWidget&)> Action_;
};

// Marks a window that has been shown in this session: only such a window has a place of its own.
constexpr const char* kShownProperty = "kqShownOnce";

void MarkShown(QWidget& form) {
    form.setProperty(kShownProperty, true);
}

void MarkWhenShown(QWidget& form) {
    if (form.isVisible())
        MarkShown(form);
    else
        new TOnFirstShow(form, MarkShown);
}

// Maximizes a window that has been shown once its layout has settled. A window maximized before would
// leave that state again as soon as its layout first grew it to its minimum size (its shown contents
// come in then): Qt asks the window system for the new size, which ends the maximized state, before
// the window manager has maximized the window.
void MaximizeSoon(QWidget& form) {
    QTimer::singleShot(
        0, &form, [window = &form] { window->setWindowState(window->windowState() | Qt::WindowMaximized); });
}

} // namespace

void CentreOnScreen(QWidget& form) {
    // Only once shown has a window that was never resized its laid-out size (before, Qt gives every
    // window 640 x 480).
    if (form.isVisible())
        CentreNow(form);
    else
        new TOnFirstShow(form, CentreNow);
}

namespace {

// A stored width or height of 0 or less is none: applied, it would leave a window that cannot be
// seen or grabbed to be made larger again, every time it is opened.
std::optional<int> StoredSize(std::optional<int> size) {
    return size && *size > 0 ? size : std::nullopt;
}

} // namespace

// Each value only where one is stored: the others stay as the window has them.
void RestoreFormPlacement(QWidget& form, const std::string& formName) {
    MarkWhenShown(form);
    const std::optional<TStoredFormPlacement> placement = ReadFormPlacement(Settings(), formName);
    if (!placement) return CentreOnScreen(form);
    if (placement->State == kWindowMaximized) {
        // The stored bounds stay unused: back from maximized, the window stands in the middle of the
        // screen at its laid-out size, as one never saved would.
        CentreOnScreen(form);
        new TOnFirstShow(form, MaximizeSoon);
        return;
    }
    const TStoredBounds& stored = placement->Bounds;
    form.move(stored.Left.value_or(form.x()), stored.Top.value_or(form.y()));
    const std::optional<int> width = StoredSize(stored.Width), height = StoredSize(stored.Height);
    // A window that was never resized takes its layout's size when it is shown.
    const QSize size = form.testAttribute(Qt::WA_Resized) ? form.size() : form.sizeHint();
    if (width || height) form.resize(width.value_or(size.width()), height.value_or(size.height()));
    if (placement->State == kWindowMinimized) form.setWindowState(Qt::WindowMinimized);
}

// The bounds as restore applies them: the frame's top left corner and the client area's size, also
// while the window is maximized or minimized. A window not shown since it was made has only the
// bounds Qt gives every window (0, 0, 640 x 480) or those restore gave it: the stored placement,
// or its absence, stays as it was, so that the window opens where it last stood, or centred.
void SaveFormPlacement(const QWidget& form, const std::string& formName) {
    if (!form.isVisible() && !form.property(kShownProperty).toBool()) return;
    TWindowPlacement placement;
    placement.State = form.isMaximized()   ? kWindowMaximized
                      : form.isMinimized() ? kWindowMinimized
                                           : kWindowNormal;
    placement.Left = form.x();
    placement.Top = form.y();
    placement.Width = form.width();
    placement.Height = form.height();
    WriteFormPlacement(Settings(), formName, placement);
}

namespace {

// Gives the splitter's page Index the size Size along the splitter, the other page the rest.
void SetPageSize(QSplitter& splitter, int index, int size) {
    QList<int> sizes = splitter.sizes();
    if (sizes.size() != 2 || size <= 0) return;
    const int total = sizes[0] + sizes[1];
    sizes[index] = std::min(size, total);
    sizes[1 - index] = total - sizes[index];
    splitter.setSizes(sizes);
}

} // namespace

void RestorePanelPlacement(QWidget& panel, const std::string& formName) {
    const TStoredBounds stored = ReadPanelPlacement(Settings(), formName, panel.objectName().toStdString());
    if (auto* splitter = qobject_cast<QSplitter*>(panel.parentWidget())) {
        const std::optional<int> size =
            splitter->orientation() == Qt::Horizontal ? stored.Width : stored.Height;
        if (size) SetPageSize(*splitter, splitter->indexOf(&panel), *size);
        return;
    }
    const QRect bounds = panel.geometry();
    panel.setGeometry(stored.Left.value_or(bounds.left()), stored.Top.value_or(bounds.top()),
                      stored.Width.value_or(bounds.width()), stored.Height.value_or(bounds.height()));
}

void SavePanelPlacement(const QWidget& panel, const std::string& formName) {
    const QRect bounds = panel.geometry();
    WritePanelPlacement(Settings(), formName, panel.objectName().toStdString(), bounds.left(), bounds.top(),
                        bounds.width(), bounds.height());
}

} // namespace kq
