#pragma once
// The one QApplication of a test program's window tests, on Qt's off-screen platform unless the
// environment names another.

#include <QApplication>

#include <cstdlib>

namespace kq {

inline QApplication& OffscreenApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kq_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = QApplication::instance() != nullptr
                                           ? static_cast<QApplication*>(QApplication::instance())
                                           : new QApplication(argc, argv);
    return *application;
}

} // namespace kq
