#include "links/live_link_services.h"

#include "links/com/activation_registry.h"

namespace kq::links {

TLiveLinkServices::TLiveLinkServices() = default;
TLiveLinkServices::~TLiveLinkServices() = default;

std::string TLiveLinkServices::ComServerPathFromProgID(const std::string& progID) {
    return RegisteredServerCommand(progID, SessionServiceFolders());
}

} // namespace kq::links
