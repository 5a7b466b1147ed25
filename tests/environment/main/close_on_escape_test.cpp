#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

#include "environment/run/clock_window.h"
#include "environment/run/monitor_windows.h"
#include "environment/run/trace_window.h"

namespace kq {
namespace {

// On a display without a window manager no title bar offers a close button: Escape closes the tool
// windows.
TEST(CloseOnEscapeTest, EscapeClosesTheToolWindows) {
    const std::function<std::unique_ptr<QWidget>()> makers[] = {
        [] { return std::make_unique<TformClock>(); },
        [] { return std::make_unique<TformWatches>(); },
        [] { return std::make_unique<TformApplicationVariables>(); },
        [] { return std::make_unique<TformTrace>("Tracer", false); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<QWidget> window = make();
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
    }
}

} // namespace
} // namespace kq
