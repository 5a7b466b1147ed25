#pragma once
// Discovery: the servers a host announces (FindServers, at a URL and at the host's local discovery
// server, port 4840), each server's endpoints with their security (GetEndpoints), and the endpoint a
// connection takes: the most secure one the server offers that the client supports and that takes
// the session's identity, unless the connection names a policy and mode.

#include <optional>
#include <string>
#include <vector>

#include "links/opc/ua/ua_messages.h"
#include "links/opc/ua/ua_security.h"

namespace kq::links::opc::ua {

class TUAClient;

// The parts of "opc.tcp://host:port/path" (a host in brackets without them); none for another form.
struct TEndpointAddress {
    std::string Host, Port, Path;
};
// A port outside 1-65535 makes no address.
std::optional<TEndpointAddress> ParseEndpointUrl(const std::string& url);
// Why ParseEndpointUrl gives no address for Url, in a sentence naming it; "" when it gives one.
std::string EndpointUrlFault(const std::string& url);

// GetEndpoints and FindServers on a channel the client has open.
std::vector<TEndpointDescription> RequestEndpoints(TUAClient& client, const std::string& url);
std::vector<TApplicationDescription> RequestServers(TUAClient& client, const std::string& url);

// What a connection asks of its endpoint.
struct TEndpointWish {
    const TSecurityPolicy* Policy = nullptr;      // none: any the client supports
    TSecurityMode Mode = TSecurityMode::Invalid; // Invalid: any
    bool CanSecure = false;                      // the client has a certificate for secure channels and tokens
    bool UserName = false;                       // a user name, else anonymous
    bool AllowPlainPassword = false;             // the password may travel readable on the wire
};

struct TEndpointChoice {
    TEndpointDescription Endpoint;
    const TSecurityPolicy* Policy = nullptr;
    TSecurityMode Mode = TSecurityMode::None;
    TUserTokenPolicy Token;
    const TSecurityPolicy* TokenPolicy = nullptr; // the policy that secures the token's password
};

// The endpoint of Endpoints that a connection to Url takes: of those at Url's port and path (all of
// them when none is), the supported ones that take the identity, by mode, then the server's
// security level, then the order of the policies. Raises EUAError when none fits, saying why.
TEndpointChoice ChooseEndpoint(const std::vector<TEndpointDescription>& endpoints, const std::string& url,
                               const TEndpointWish& wish);

// The URLs to ask for what a user typed: an opc.tcp URL, "host:port" or a host; and the host's
// local discovery server (port 4840), unless that is the URL already.
std::vector<std::string> DiscoveryUrls(const std::string& text);

struct TDiscoveredServer {
    TApplicationDescription Application;
    std::vector<TEndpointDescription> Endpoints;
    std::string Error; // why its endpoints are missing
};

// The servers that the URLs of Text announce, each with its endpoints; Notes says which URL did
// not answer and why. Every wait is bounded by TimeoutMs.
std::vector<TDiscoveredServer> DiscoverServers(const std::string& text, int timeoutMs, std::vector<std::string>& notes);

} // namespace kq::links::opc::ua
