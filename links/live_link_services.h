#pragma once
// The link services of the program, with or without a display: each link family that is built serves
// through its own object here; the others keep the headless behaviour.

#include "kernel/services/headless_link_services.h"

namespace kq::links {

class TLiveLinkServices : public HeadlessLinkServices {
public:
    TLiveLinkServices();
    ~TLiveLinkServices() override;
    // From the activation files of the session bus.
    std::string ComServerPathFromProgID(const std::string& progID) override;
};

} // namespace kq::links
