#pragma once
// Ends a test's windows: those that delete themselves on close (the memory monitor) are closed and
// freed, the others hidden.

#include <QApplication>
#include <QWidget>

#include "environment/script/script_overview.h"

namespace kq {

inline void CloseTopLevelWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->close();
        else
            window->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Frees the word overview, which the program makes once and keeps to its end: the next test makes its
// own, in the language and at the width of its time.
inline void FreeScriptOverview() {
    for (QWidget* window : QApplication::topLevelWidgets())
        delete dynamic_cast<TformQ7ScriptOverview*>(window);
}

} // namespace kq
