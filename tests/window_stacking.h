#pragma once
// How the window manager stacks the program's windows on the X server of DISPLAY, for the tests that
// run under a window manager (tests/journeys/with_window_manager.sh).

#include <vector>

class QWidget;

namespace kq::test {

// Whether the window manager stacks Window above each of Others (the order of its client list on the
// X server), waiting up to 15 s for it to take Window in and restack: on a loaded machine the window
// manager can take seconds.
bool StackedAbove(const QWidget& window, const std::vector<const QWidget*>& others);

} // namespace kq::test
