#pragma once
// The link services of the program, with or without a display: each link family that is built serves
// through its own object here; the others keep the headless behaviour.

#include "kernel/services/headless_link_services.h"
#include "links/opc/opc_links.h"

namespace kq::links {

class TLiveLinkServices : public HeadlessLinkServices {
public:
    TLiveLinkServices();
    ~TLiveLinkServices() override;
    OpcLinks& Opc() override { return Opc_; }

private:
    opc::TOpcLinks Opc_;
};

} // namespace kq::links
