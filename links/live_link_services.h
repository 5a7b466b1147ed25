#pragma once
// The link services of the program, with or without a display: each link family that is built serves
// through its own object here; the others keep the headless behaviour.

#include "kernel/services/headless_link_services.h"
#include "links/serial/rcx_link.h"
#include "links/serial/serial_ports.h"

namespace kq::links {

class TLiveLinkServices : public HeadlessLinkServices {
public:
    TLiveLinkServices();
    ~TLiveLinkServices() override;

    SerialPorts& Serial() override { return Serial_; }
    RcxLink& Rcx() override { return Rcx_; }

private:
    TComm Serial_;
    TRcxLink Rcx_;
};

} // namespace kq::links
