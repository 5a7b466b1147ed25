#pragma once
// Work handed to the main thread's event loop, as a server's calls reach a client's apartment.

#include <functional>

namespace kq::links::opc {

// Runs Work later on the main thread, from the event loop; without an application object there is no
// event loop, and the work is dropped.
void PostToMainThread(std::function<void()> work);

} // namespace kq::links::opc
