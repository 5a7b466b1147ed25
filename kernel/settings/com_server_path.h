#pragma once
// The program file of the local server registered for a COM class.

#include <string>

namespace kq {

// The command line of the server that the session bus starts for the well-known name ProgID, as its
// activation file registers it; empty when ProgID is not registered. The links read the
// registrations; without them every ProgID is unknown.
std::string ComServerPathFromProgID(const std::string& progID);

} // namespace kq
