#include "environment/main/title_bars.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include "platform/window_frame.h"

namespace kq {

TTitleBars::TTitleBars(const QWidget& mainWindow) : Main_(mainWindow) {
    qApp->installEventFilter(this);
}

TTitleBars::~TTitleBars() {
    qApp->removeEventFilter(this);
}

void TTitleBars::SetApplicationTitle(const std::string& title) {
    ApplicationTitle_ = QString::fromStdString(title);
    qApp->setProperty(kApplicationTitleProperty, ApplicationTitle_);
    SetIconName(Main_, ApplicationTitle_);
}

// Qt names a window on the window system when it makes the native window and whenever the title is
// set; the names here follow each time.
bool TTitleBars::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && box->windowTitle().isEmpty()) box->setWindowTitle(ApplicationTitle_);
    }
    if ((type == QEvent::WindowTitleChange || type == QEvent::WinIdChange) && watched->isWidgetType()) {
        const auto& window = static_cast<const QWidget&>(*watched);
        if (window.isWindow() && window.windowTitle().isEmpty()) ShowEmptyTitle(window);
        if (&window == &Main_ && type == QEvent::WinIdChange) SetIconName(Main_, ApplicationTitle_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kq
