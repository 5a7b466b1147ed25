#pragma once
// The link services of the program, with or without a display: each link family that is built serves
// through its own object here; the others keep the headless behaviour.

#include "kernel/services/headless_link_services.h"
#include "links/web/web_links.h"
#include "links/database/form_database.h"
#include "links/serial/rcx_link.h"
#include "links/serial/serial_ports.h"
#include "links/com/com_links.h"
#include "links/com/dde_conversations.h"
#include "links/opc/opc_links.h"

namespace kq::links {

class TLiveLinkServices : public HeadlessLinkServices {
public:
    TLiveLinkServices();
    ~TLiveLinkServices() override;

    WebLinks& Web() override { return Web_; }
    std::unique_ptr<TClientSocket> CreateClientSocket() override;
    std::unique_ptr<TServerSocket> CreateServerSocket() override;
    std::string SocketErrorText(int code) override;
    DatabaseWindow& Database() override { return Database_; }
    SerialPorts& Serial() override { return Serial_; }
    RcxLink& Rcx() override { return Rcx_; }
    // From the activation files of the session bus.
    std::string ComServerPathFromProgID(const std::string& progID) override;
    DdeClient& Dde() override { return Dde_; }
    OleLinks& Ole() override { return Ole_; }
    OpcLinks& Opc() override { return Opc_; }

private:
    TWebLinks Web_{*this};
    TformDatabase Database_;
    TComm Serial_;
    TRcxLink Rcx_;
    TDdeConversations Dde_;
    TComOle Ole_;
    opc::TOpcLinks Opc_;
};

} // namespace kq::links
