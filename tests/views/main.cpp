// The views' tests run inside a Qt application (offscreen unless the environment names a
// platform); OpenGL is shut down before the application ends.
#include <QApplication>
#include <gtest/gtest.h>

#include "views/ogl_globals.h"

// Mesa's software driver keeps parts of compiled display lists until the process ends; the leak
// check would report them as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop theme plugin starts a GLib worker thread that the leak checker's thread tracer
    // crashes on at exit; the views need no desktop theme.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        qputenv("QT_QPA_PLATFORMTHEME", "none");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    kq::DoneOpenGL();
    return result;
}
