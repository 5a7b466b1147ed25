#pragma once
// The program kq in a Qt application of its host: the program's main, and the tests that drive its
// real windows the way a modeller does.

#include <QApplication>

#include <functional>

namespace kq {

// Without a display, or with a DISPLAY whose X server does not answer (said in one line on standard
// error), the windows live on Qt's off-screen platform; call before Host exists.
void UseOffscreenWithoutDisplay();
// Qt keeps its runtime files in the folder a login session names in XDG_RUNTIME_DIR; outside such a
// session the program makes that folder itself (see program.cpp). Call before Host exists.
void ProvideRuntimeFolder();

// Tells the user, before any window exists, that the processor lacks what the program needs; the
// exit status.
int RefuseProcessor();

// Runs kq with its command line in Host until it ends; the exit status (RunExitStatus). Started, when given, runs
// once the program has started (its first script has run), before the frame loop.
int RunProgram(QApplication& host, int argc, char* argv[], const std::function<void()>& started = {});

// The status the program ends with: windowless, kBreakExitStatus (130) when a break (Ctrl+C) ended
// the script, 1 when an error of the run was reported (a script error, a file that could not be
// written: RunErrorCount), 0 for a run without either; with windows 0.
int RunExitStatus(bool windowless);

} // namespace kq
