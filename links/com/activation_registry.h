#pragma once
// The servers that the session bus starts on demand, as their activation files register them: each
// file holds a "[D-BUS Service]" group with the well-known bus name (Name=) and the command line that
// starts its server (Exec=).

#include <string>
#include <vector>

namespace kq::links {

// The folders the session bus reads activation files from, the first taking precedence:
// $XDG_RUNTIME_DIR/dbus-1/services, $XDG_DATA_HOME (~/.local/share)/dbus-1/services, then
// dbus-1/services under each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share).
std::vector<std::string> SessionServiceFolders();

// The command line registered in Folders for the bus name ProgID. A registration without a command
// line gives the bus name itself, as a class without a local server gives its class id; an unknown
// name gives an empty text.
std::string RegisteredServerCommand(const std::string& progID, const std::vector<std::string>& folders);

} // namespace kq::links
