#pragma once
// The simulation server: an OPC server inside the program, listed by the enumerator on this
// computer. Its address space is a tree of items of every value type the client converts; some
// change on their own (ramp, random, square), some are read-only, some fail. Two public groups
// exist from the start. Data changes reach the client's sink from the server's own thread;
// asynchronous completions and cancels arrive later on the main thread.

#include <memory>

#include "links/opc/opc_backends.h"

namespace kq::links::opc {

inline constexpr const char* kSimulationProgID = "Korvantile.OPCSimulation.1";
inline constexpr const char* kSimulationClassID = "{6B0F9C2A-3D41-4E8B-9A57-0C1D2E3F4A51}";

std::shared_ptr<IOPCBackend> MakeSimulationBackend();

} // namespace kq::links::opc
