#pragma once
// The OPC UA back end: an OPC UA server reached over opc.tcp as an OPC server of this computer.
// Its ProgID is the endpoint URL ("opc.tcp://127.0.0.1:4840") or the name of a server in the settings
// (with its URL and user name; the password in the secret store); item IDs are NodeId texts
// ("ns=2;s=Tank.Level"); the browse tree is the address space below the Objects folder; a group is
// a subscription, its items are monitored items. OPC UA has no public groups.

#include <cstdint>
#include <memory>
#include <string>

#include "links/opc/opc_backends.h"

namespace kq::links::opc {

std::shared_ptr<IOPCBackend> MakeUABackend();

// The endpoint the user chose for Url in the discovery dialog, by its security mode (1 None, 2 Sign,
// 3 SignAndEncrypt) and policy URI: connections through the URL as a ProgID take that endpoint for
// the rest of the run, instead of the most secure one. Mode 0 forgets the choice.
void ChooseEndpoint(const std::string& url, std::int32_t mode, const std::string& policyUri);

} // namespace kq::links::opc
