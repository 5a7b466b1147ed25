#pragma once
// The main of the test programs that draw with OpenGL inside a Qt widget application: Qt's
// offscreen platform unless the environment names another, and OpenGL shut down before the
// application ends. Included by one file of each such program.

#include <QApplication>
#include <gtest/gtest.h>

#include "kernel/base/loaded_libraries.h"
#include "views/gl/ogl_globals.h"

// Mesa's software driver keeps parts of compiled display lists until the process ends; the leak
// check would report them as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

namespace kq::test {

inline int RunGLTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's GLib event dispatcher leaves GLib worker threads on which the leak checker's thread
    // tracer crashes at exit; Qt's own dispatcher serves these tests as well.
    qputenv("QT_NO_GLIB", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    KeepLoadedLibrariesUntilExit();
    DoneOpenGL();
    return result;
}

} // namespace kq::test
