#pragma once
// The OPC UA back end: an OPC UA server reached over opc.tcp as an OPC server of this computer.
// Its ProgID is the endpoint URL ("opc.tcp://127.0.0.1:4840") or the name of a server in the settings
// (with its URL and user name; the password in the secret store); item IDs are NodeId texts
// ("ns=2;s=Tank.Level"); the browse tree is the address space below the Objects folder; a group is
// a subscription, its items are monitored items. OPC UA has no public groups.

#include <memory>

#include "links/opc/opc_backends.h"

namespace kq::links::opc {

std::shared_ptr<IOPCBackend> MakeUABackend();

} // namespace kq::links::opc
