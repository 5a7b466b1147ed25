#include "links/live_link_services.h"

#include "links/database/database_window_source.h"

namespace kq::links {

TLiveLinkServices::TLiveLinkServices() {
    ServeDatabaseWindow(&Database_);
}

TLiveLinkServices::~TLiveLinkServices() {
    ServeDatabaseWindow(nullptr);
}

} // namespace kq::links
