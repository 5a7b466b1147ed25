#pragma once
// A blocking exchange that leaves the program's windows alive: the call runs on a thread of its own
// while the main thread goes on painting and handling what the window system sends. Input of the
// user and socket notifications wait until the call is done, so that nothing the modeller clicks
// and no message of a socket link runs a script in the middle of the one that made the call.

#include <functional>

namespace kq::links {

// Runs Call and returns when it has finished; an exception of Call comes back here. Without Qt's
// application object, or away from its thread, Call simply runs in place.
void CallWhileEventsRun(const std::function<void()>& call);

} // namespace kq::links
