/*
 * Leaves the lookup wholly to the link services; no path is cached here.
 */
#include "kernel/settings/com_server_path.h"

#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

std::string ComServerPathFromProgID(const std::string& progID) {
    return Links().ComServerPathFromProgID(progID);
}

} // namespace kq
