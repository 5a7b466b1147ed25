#pragma once
// The link services of the program, with or without a display: each link family that is built serves
// through its own object here; the others keep the headless behaviour.

#include "kernel/services/headless_link_services.h"
#include "links/com/com_links.h"
#include "links/com/dde_conversations.h"

namespace kq::links {

class TLiveLinkServices : public HeadlessLinkServices {
public:
    TLiveLinkServices();
    ~TLiveLinkServices() override;
    DdeClient& Dde() override { return Dde_; }
    OleLinks& Ole() override { return Ole_; }

private:
    TDdeConversations Dde_;
    TComOle Ole_;
};

} // namespace kq::links
