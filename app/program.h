#pragma once
// The program kq in a Qt application of its host: the program's main, and the tests that drive its
// real windows the way a modeller does.

#include <QApplication>

#include <functional>

namespace kq {

// Without a display the windows live on Qt's off-screen platform; call before Host exists.
void UseOffscreenWithoutDisplay();
// Qt keeps its runtime files in the folder a login session names in XDG_RUNTIME_DIR; outside such a
// session the program makes that folder itself (see program.cpp). Call before Host exists.
void ProvideRuntimeFolder();

// Tells the user, before any window exists, that the processor lacks what the program needs; the
// exit status.
int RefuseProcessor();

// Runs kq with its command line in Host until it ends; the exit status. Started, when given, runs
// once the program has started (its first script has run), before the frame loop.
int RunProgram(QApplication& host, int argc, char* argv[], const std::function<void()>& started = {});

} // namespace kq
