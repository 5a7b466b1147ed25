#pragma once
// Windows of other libraries that the window built-ins name (the Edit dialog, the Edit Fields
// Overview, the database grid): each library lends its window here and the environment's windows
// service finds it here. It lies below them all, so that a library below the environment can lend
// one too.

#include <functional>

#include "kernel/services/environment_services.h"

class QWidget;

namespace kq {

// Source gives the window, or nullptr while there is none; an empty Source takes the window back.
void SetSystemWindowSource(TSystemWindow window, std::function<QWidget*()> source);
// The window that the source of Window gives; nullptr without a source.
QWidget* SourcedSystemWindow(TSystemWindow window);

} // namespace kq
