/*
 * Searches for OPC UA servers, shows them with their endpoints in a tree and turns the selected
 * line into a connection URL. Find fills Servers_ and the tree together; each line stores indexes
 * into Servers_, which CertificateOf, TrustSelected and ConfirmOK use to get back to the data, so
 * the list must not change without rebuilding the tree. The certificate column and the Trust
 * button both follow TrustState, which is worked out again after a search and after a certificate
 * is trusted.
 */
#include "links/opc/opc_discovery_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <ctime>

#include "links/opc/ua/ua_backend.h"
#include "links/opc/ua/ua_client.h"
#include "platform/qt_text.h"

namespace kq::links::opc {

namespace {

using namespace ua;

// Every line holds its index in Servers_ under kServerRole. kEndpointRole holds the index within
// that server's Endpoints, or -1 on the server's own line. The first endpoint of the second server
// thus carries 1 and 0.
constexpr int kServerRole = Qt::UserRole;
constexpr int kEndpointRole = Qt::UserRole + 1;
constexpr int kCertificateColumn = 3;

std::string PolicyText(const std::string& uri) {
    const TSecurityPolicy* policy = PolicyByUri(uri);
    // A URI without '#' is shown whole: find gives npos, and npos + 1 wraps to 0. For an unknown
    // policy "a#b" the text is "b", for "ab" it is "ab".
    return policy != nullptr ? policy->Name : uri.substr(uri.find('#') + 1);
}

std::string ServerText(const TApplicationDescription& application) {
    const std::string name = application.Name.empty() ? application.Uri : application.Name;
    return application.Type == kDiscoveryServer ? name + " (discovery server)" : name;
}

} // namespace

TOPCDiscoverServers::TOPCDiscoverServers(QWidget* owner, const std::string& computer,
                                         std::shared_ptr<TCertificateStore> store)
    : TOPCDialog(owner), Store_(std::move(store)) {
    setWindowTitle("Browse OPC UA servers");
    edComputer = new QLineEdit(Q(computer), this);
    btFind = new QPushButton("&Find", this);
    tvServers = new QTreeWidget(this);
    tvServers->setHeaderLabels({"Server", "Security Mode", "Security Policy", "Certificate"});
    lbNotes = new QLabel(this);
    lbNotes->setWordWrap(true);
    btTrust = new QPushButton("&Trust Certificate", this);
    connect(btFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(edComputer, &QLineEdit::returnPressed, this, [this] { Find(); });
    connect(btTrust, &QPushButton::clicked, this, [this] { TrustSelected(); });
    connect(tvServers, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(tvServers, &QTreeWidget::itemDoubleClicked, this, [this] { ConfirmOK(); });

    auto* computerRow = new QHBoxLayout;
    computerRow->addWidget(edComputer);
    computerRow->addWidget(btFind);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Computer, computer:port or discovery URL:", this));
    layout->addLayout(computerRow);
    layout->addWidget(tvServers);
    layout->addWidget(lbNotes);
    QHBoxLayout* buttons = Buttons(this, "&OK", "&Cancel", [this] { ConfirmOK(); });
    buttons->insertWidget(0, btTrust);
    layout->addLayout(buttons);
    resize(760, 420);
    // Needs btTrust and tvServers to exist already; with no line selected yet, the Trust button
    // starts disabled.
    UpdateButtons();
}

bool TOPCDiscoverServers::Fill() {
    // An empty computer starts no search, and the dialog waits for input. Fill answers true even
    // when nothing is found, so the dialog stays open for another try.
    if (!edComputer->text().isEmpty()) Find();
    return true;
}

void TOPCDiscoverServers::Find() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The old lines go before Servers_ is replaced, as their stored indexes belong to the old
    // list.
    tvServers->clear();
    std::vector<std::string> notes;
    Servers_ = DiscoverServers(edComputer->text().toStdString(), TUAOptions().TimeoutMs, notes);
    for (std::size_t s = 0; s < Servers_.size(); ++s) {
        const TDiscoveredServer& server = Servers_[s];
        auto* line = new QTreeWidgetItem(tvServers, QStringList{Q(ServerText(server.Application))});
        line->setData(0, kServerRole, static_cast<int>(s));
        line->setData(0, kEndpointRole, -1);
        line->setToolTip(0, Q(server.Application.Uri));
        for (std::size_t e = 0; e < server.Endpoints.size(); ++e) {
            const TEndpointDescription& endpoint = server.Endpoints[e];
            auto* child = new QTreeWidgetItem(line, QStringList{Q(endpoint.Url),
                                                                ModeName(static_cast<TSecurityMode>(endpoint.Mode)),
                                                                Q(PolicyText(endpoint.PolicyUri))});
            child->setData(0, kServerRole, static_cast<int>(s));
            child->setData(0, kEndpointRole, static_cast<int>(e));
        }
        // A server with an error keeps its line; the error goes to the notes under the server's
        // name.
        if (!server.Error.empty()) notes.push_back(ServerText(server.Application) + ": " + server.Error);
        line->setExpanded(true);
    }
    // The certificate texts are set before the columns are resized, so that their width counts
    // too.
    ShowTrust();
    for (int column = 0; column < tvServers->columnCount(); ++column) tvServers->resizeColumnToContents(column);
    if (Servers_.empty()) notes.insert(notes.begin(), "No OPC UA server was found.");
    QStringList lines;
    for (const std::string& note : notes) lines << Q(note);
    lbNotes->setText(lines.join('\n'));
    UpdateButtons();
    QApplication::restoreOverrideCursor();
}

std::string TOPCDiscoverServers::CertificateOf(QTreeWidgetItem* line) const {
    if (line == nullptr) return {};
    const TDiscoveredServer& server = Servers_[static_cast<std::size_t>(line->data(0, kServerRole).toInt())];
    const int endpoint = line->data(0, kEndpointRole).toInt();
    // An index of 0 or more picks that endpoint's own certificate, even when it is empty. A server
    // line, at -1, falls through to the first endpoint that has one.
    if (endpoint >= 0) return server.Endpoints[static_cast<std::size_t>(endpoint)].ServerCertificate;
    for (const TEndpointDescription& each : server.Endpoints)
        if (!each.ServerCertificate.empty()) return each.ServerCertificate;
    return {};
}

// What a certificate is to this program: none, invalid, not valid now, trusted or not trusted.
std::string TOPCDiscoverServers::TrustState(const std::string& der) const {
    if (der.empty()) return "none";
    try {
        const TCertificate certificate = TCertificate::FromDer(der);
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        // The dates are checked before the store, so a trusted certificate outside its validity
        // period still reads "not valid now". Both end points count as valid.
        if (now < certificate.NotBefore || now > certificate.NotAfter) return "not valid now";
        return Store_->IsTrusted(certificate) ? "trusted" : "not trusted";
    } catch (const EUAError&) {
        return "invalid";
    }
}

void TOPCDiscoverServers::ShowTrust() {
    // Refreshes every endpoint line, because several endpoints may present the same certificate.
    // Server lines keep this column blank.
    for (int s = 0; s < tvServers->topLevelItemCount(); ++s) {
        QTreeWidgetItem* line = tvServers->topLevelItem(s);
        for (int e = 0; e < line->childCount(); ++e)
            line->child(e)->setText(kCertificateColumn, Q(TrustState(CertificateOf(line->child(e)))));
    }
}

// Trust is offered where the chosen line's certificate is not trusted yet.
void TOPCDiscoverServers::UpdateButtons() {
    QTreeWidgetItem* line = tvServers->currentItem();
    // The current item can be unselected, hence the extra test. The comparison is with the exact
    // text from TrustState, so rewording it there would leave the button disabled.
    btTrust->setEnabled(line != nullptr && line->isSelected() && TrustState(CertificateOf(line)) == "not trusted");
}

void TOPCDiscoverServers::TrustSelected() {
    QTreeWidgetItem* line = tvServers->currentItem();
    const std::string der = CertificateOf(line);
    // Also covers the case of no current line, for which CertificateOf gives an empty string; line
    // can be used freely below.
    if (der.empty()) return;
    try {
        const TCertificate certificate = TCertificate::FromDer(der);
        const TDiscoveredServer& server = Servers_[static_cast<std::size_t>(line->data(0, kServerRole).toInt())];
        if (!OPCPrompts().AskYesNo(this, "Trust the certificate of the server \"" + ServerText(server.Application) +
                                             "\"?\n\n" + certificate.Subject + "\nValid " + certificate.ValidityText() +
                                             "\nSHA-1 thumbprint " + certificate.ThumbprintText()))
            return;
        Store_->Trust(certificate);
    } catch (const EUAError& error) {
        Error(error.what());
    }
    // Reached after an error as well; only a refusal or a missing certificate skips the refresh.
    ShowTrust();
    UpdateButtons();
}

void TOPCDiscoverServers::ConfirmOK() {
    QTreeWidgetItem* line = tvServers->currentItem();
    if (line == nullptr || !line->isSelected()) return Information("You must select a server first.");
    const TDiscoveredServer& server = Servers_[static_cast<std::size_t>(line->data(0, kServerRole).toInt())];
    const int endpoint = line->data(0, kEndpointRole).toInt();
    if (endpoint >= 0) {
        const TEndpointDescription& chosen = server.Endpoints[static_cast<std::size_t>(endpoint)];
        Url_ = chosen.Url;
        ChooseEndpoint(chosen.Url, chosen.Mode, chosen.PolicyUri);
    } else {
        // Takes the first discovery URL that ParseEndpointUrl accepts. The loop runs on, but once
        // Url_ is filled the first test stops later URLs from replacing it.
        for (const std::string& url : server.Application.DiscoveryUrls)
            if (Url_.empty() && ParseEndpointUrl(url)) Url_ = url;
        ChooseEndpoint(Url_, 0, "");
    }
    // Without a URL the dialog stays open, so another line can be chosen.
    if (Url_.empty()) return Information("The server names no opc.tcp address.");
    accept();
}

} // namespace kq::links::opc
