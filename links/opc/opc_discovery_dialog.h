#pragma once
// The computer's Browse of the connection dialog: the OPC UA servers a computer announces (through
// FindServers at what the user typed and at the computer's local discovery server) with their
// endpoints, each endpoint's security mode and policy and whether its server certificate is
// trusted. A certificate can be trusted here; OK hands back the URL of the chosen server, and for an
// endpoint's line makes connections through that URL take that endpoint.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "links/opc/opc_dialogs.h"
#include "links/opc/ua/ua_certificate.h"
#include "links/opc/ua/ua_discovery.h"

namespace kq::links::opc {

class TOPCDiscoverServers : public TOPCDialog {
public:
    TOPCDiscoverServers(QWidget* owner, const std::string& computer,
                        std::shared_ptr<ua::TCertificateStore> store = ua::UserCertificateStore());
    // The URL of the chosen server or endpoint, after OK.
    std::string Url() const { return Url_; }
    // Asks the computer or URL of the edit for its servers and their endpoints.
    void Find();
    // Trusts the certificate of the chosen endpoint (or the chosen server's), when the user agrees.
    void TrustSelected();
    void ConfirmOK();
    QLineEdit* edComputer;
    QPushButton* btFind;
    QTreeWidget* tvServers;
    QLabel* lbNotes;
    QPushButton* btTrust;

protected:
    bool Fill() override;

private:
    // The certificate of a line: an endpoint's, or of a server line its first endpoint's.
    std::string CertificateOf(QTreeWidgetItem* line) const;
    std::string TrustState(const std::string& der) const;
    void ShowTrust();
    void UpdateButtons();
    std::shared_ptr<ua::TCertificateStore> Store_;
    std::vector<ua::TDiscoveredServer> Servers_;
    std::string Url_;
};

} // namespace kq::links::opc
