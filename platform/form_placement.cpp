#include "platform/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "kernel/services/service_registry.h"
#include "kernel/settings/form_placement.h"

namespace kq {

void CentreOnScreen(QWidget& form) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
}

void RestoreFormPlacement(QWidget& form, const std::string& formName) {
    const std::optional<TWindowPlacement> placement = ReadFormPlacement(Settings(), formName);
    if (!placement) return CentreOnScreen(form);
    if (placement->State == kWindowMaximized) {
        form.setWindowState(Qt::WindowMaximized);
        return;
    }
    form.move(placement->Left, placement->Top);
    if (placement->Width > 0 && placement->Height > 0) form.resize(placement->Width, placement->Height);
    if (placement->State == kWindowMinimized) form.setWindowState(Qt::WindowMinimized);
}

void SaveFormPlacement(const QWidget& form, const std::string& formName) {
    TWindowPlacement placement;
    placement.State = form.isMaximized() ? kWindowMaximized : form.isMinimized() ? kWindowMinimized : kWindowNormal;
    const QRect bounds = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    placement.Left = bounds.left();
    placement.Top = bounds.top();
    placement.Width = bounds.width();
    placement.Height = bounds.height();
    WriteFormPlacement(Settings(), formName, placement);
}

} // namespace kq
