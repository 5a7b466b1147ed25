#pragma once
// The socket, mail and web built-ins: numbered script sockets with Winsock result codes, listening
// atoms and the posting client, mail, FTP and HTTP. They fetch their parameters and call the links.

#include "builtins/function_table.h"

namespace kq {

void RegisterNetworkBuiltins(TFunctionTable& table);

} // namespace kq
