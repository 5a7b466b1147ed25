#pragma once
// The OPC family of the link services: server objects for the script functions (gOPCServers) and
// the browser window.

#include <memory>
#include <string>
#include <vector>

#include "kernel/services/link_services.h"

namespace kq::links::opc {

class TOPCBrowse;

class TOpcLinks : public OpcLinks {
public:
    TOpcLinks();
    ~TOpcLinks() override;
    std::unique_ptr<::kq::TOPCServer> CreateServer(bool useServerConnectionType, int serverConnectionType) override;
    std::vector<std::unique_ptr<::kq::TOPCServer>>& Servers() override { return Servers_; }
    std::string BrowseConfiguration(const std::string& fileName, const std::string& computer,
                                    const std::string& progID) override;
    void ShowOPCBrowser(const std::string& fileName) override;
    void HideOPCBrowser() override;
    // The one modeless browser; nullptr before its first show.
    TOPCBrowse* Browser() const { return Browser_.get(); }

private:
    std::vector<std::unique_ptr<::kq::TOPCServer>> Servers_;
    std::unique_ptr<TOPCBrowse> Browser_;
};

} // namespace kq::links::opc
