/*
 * Creates OPC server objects for callers and runs the browser window in two ways: a temporary
 * modal one that returns a configuration file name, and a lasting one that is created on first
 * show and then reused.
 */
#include "links/opc/opc_links.h"

#include "links/opc/opc_browse.h"
#include "links/opc/opc_client.h"

namespace kq::links::opc {

TOpcLinks::TOpcLinks() = default;

// Members are destroyed in reverse order of declaration, which would take Browser_ before
// Servers_; the explicit clear turns that round.
TOpcLinks::~TOpcLinks() {
    // Servers first: their groups' sinks must go before the browser and the application.
    Servers_.clear();
}

std::unique_ptr<::kq::TOPCServer> TOpcLinks::CreateServer(bool useServerConnectionType, int serverConnectionType) {
    return std::make_unique<TOPCServer>(useServerConnectionType, serverConnectionType);
}

std::string TOpcLinks::BrowseConfiguration(const std::string& fileName, const std::string& computer,
                                           const std::string& progID) {
    TOPCBrowse browser(nullptr);
    browser.OpenConfiguration(fileName, computer, progID);
    return browser.ShowModal() ? browser.ConfigurationFileName() : "";
}

void TOpcLinks::ShowOPCBrowser(const std::string& fileName) {
    if (Browser_ == nullptr) Browser_ = std::make_unique<TOPCBrowse>(nullptr);
    Browser_->LoadConfiguration(fileName);
    Browser_->show();
    Browser_->raise();
}

void TOpcLinks::HideOPCBrowser() {
    if (Browser_ != nullptr) Browser_->hide();
}

} // namespace kq::links::opc
