/*
 * Small helpers for the links: OPC errors and quality codes become text, and script sockets live
 * in a table whose indices stay valid while other sockets come and go.
 */
#include "kernel/services/link_services.h"

#include <algorithm>

namespace kq {

void HandleOPCException(const std::exception_ptr& e, std::string& lastError) {
    try {
        // The pointer must hold an exception, as rethrowing a null one is undefined.
        std::rethrow_exception(e);
    } catch (const EOPCBase& error) {
        lastError = error.what();
    }
}

std::string QualityToText(int quality) {
    // Whole codes are compared without masking bits, so 193 gives "Unknown" although 192 is
    // "Good".
    switch (quality) {
    case 0: return "Bad";
    case 4: return "Bad, config error";
    case 8: return "Bad, not connected";
    case 12: return "Bad, device failure";
    case 16: return "Bad, sensor failure";
    case 20: return "Bad, last known";
    case 24: return "Bad, comm failure";
    case 28: return "Bad, out of service";
    case 64: return "Uncertain";
    case 68: return "Uncertain, last usable";
    case 80: return "Uncertain, sensor call";
    case 84: return "Uncertain, EGU Exceeded";
    case 88: return "Uncertain, sub normal";
    case 192: return "Good";
    case 216: return "Good, local override";
    default: return "Unknown";
    }
}

int TSockets::Add(std::unique_ptr<TBaseSocket> socket) {
    auto empty = std::find(Slots_.begin(), Slots_.end(), nullptr);
    if (empty != Slots_.end()) {
        *empty = std::move(socket);
        return static_cast<int>(empty - Slots_.begin());
    }
    Slots_.push_back(std::move(socket));
    return static_cast<int>(Slots_.size()) - 1;
}

void TSockets::Remove(int index) {
    // The slot is emptied, not erased, because erasing would shift the later sockets' indices; Add
    // may then give this index to another socket.
    if (index >= 0 && index < static_cast<int>(Slots_.size()))
        Slots_[static_cast<std::size_t>(index)].reset();
}

} // namespace kq
