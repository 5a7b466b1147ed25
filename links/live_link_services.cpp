#include "links/live_link_services.h"

namespace kq::links {

TLiveLinkServices::TLiveLinkServices() = default;
TLiveLinkServices::~TLiveLinkServices() = default;

} // namespace kq::links
