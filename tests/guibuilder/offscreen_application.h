#pragma once
// The one QApplication of the GUI builder's tests, on Qt's off-screen platform.

#include <QApplication>

#include <cstdlib>

namespace kq::gui {

inline QApplication& OffscreenApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kq_guibuilder_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = QApplication::instance() != nullptr
                                           ? static_cast<QApplication*>(QApplication::instance())
                                           : new QApplication(argc, argv);
    return *application;
}

} // namespace kq::gui
