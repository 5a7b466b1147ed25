#include "environment/main/window_fit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QSizePolicy>
#include <QString>
#include <QWidget>

namespace kq {

namespace {

// The title bar's icon, its minimise, maximise and close buttons, and the spaces between them and
// around the title: about five squares of a line of the title's font with its margins.
constexpr int kTitleBarSquares = 5;
constexpr int kSquareMargins = 10;

} // namespace

void LetTextClip(QLabel& label) {
    label.setSizePolicy(QSizePolicy::Ignored, label.sizePolicy().verticalPolicy());
}

int TitleWidth(const QWidget& window) {
    QString title = window.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !title.endsWith(application))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + application;
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kTitleBarSquares * (metrics.height() + kSquareMargins);
}

void BringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace kq
