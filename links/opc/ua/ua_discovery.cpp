/*
 * Turns what a user typed into URLs to ask, collects the servers that answer there with their
 * endpoints, and picks the endpoint and identity token for a connection. DiscoverServers works in
 * two passes: FindServers at each URL from DiscoveryUrls, then GetEndpoints at each found server
 * until one of its addresses answers. ChooseEndpoint is separate and makes no calls: it filters a
 * list already fetched, lets ChooseToken judge what is left, and keeps the highest Rank. Refusals
 * are gathered on the way, so that NoEndpoint can raise the one the user can do most about. URLs
 * are taken apart by SplitEndpointUrl.
 */
#include "links/opc/ua/ua_discovery.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "links/opc/ua/ua_client.h"

namespace kq::links::opc::ua {

namespace {

// Kept as text because it is joined into URLs and compared with TEndpointAddress::Port, which is
// text too.
constexpr const char* kDiscoveryPort = "4840";
constexpr std::uint32_t kFindServers = 422, kGetEndpoints = 428;

// Why an endpoint does not take the session's identity; the larger, the more the user can do about it.
enum TTokenRefusal { kNoRefusal, kNoToken, kNeedsCertificate, kPlainOnly };

// One body serves both services, since each takes a URL followed by two string arrays. The length
// -1 encodes a null array, which asks for no filtering.
TWriter DiscoveryRequest(const std::string& url) {
    TWriter request;
    request.String(url);
    request.Int32(-1); // locales
    request.Int32(-1); // profile or server URIs
    return request;
}

// The identity token of Endpoint that the session takes, preferring one whose password travels
// encrypted; the refusal when there is none.
TTokenRefusal ChooseToken(const TEndpointDescription& endpoint, TEndpointChoice& choice, const TEndpointWish& wish) {
    // Starts at the weakest refusal, which stands if no policy of the wanted token type gets as
    // far as the checks below.
    TTokenRefusal refusal = kNoToken;
    int best = -1;
    for (const TUserTokenPolicy& token : endpoint.UserTokens) {
        if (token.TokenType != (wish.UserName ? kUserNameToken : kAnonymousToken)) continue;
        // A token policy without a URI inherits the endpoint's policy; one with a URI this program
        // does not know gives null and is skipped below.
        const TSecurityPolicy* tokenPolicy =
            token.SecurityPolicyUri.empty() ? choice.Policy : PolicyByUri(token.SecurityPolicyUri);
        // An anonymous token carries no password to encrypt, so whatever policy it names is
        // ignored.
        if (!wish.UserName) tokenPolicy = choice.Policy;
        if (tokenPolicy == nullptr) continue;
        if (tokenPolicy->Secure && !wish.CanSecure) {
            refusal = std::max(refusal, kNeedsCertificate);
            continue;
        }
        // The password is hidden either by the token's own policy or by a channel that encrypts.
        // Mode Sign alone leaves it readable.
        const bool encrypted = tokenPolicy->Secure || choice.Mode == TSecurityMode::SignAndEncrypt;
        if (wish.UserName && !encrypted && !wish.AllowPlainPassword) {
            // No std::max is needed here, as kPlainOnly is the largest refusal.
            refusal = kPlainOnly;
            continue;
        }
        // 2 when the token's policy encrypts the password itself, 1 when the channel alone does, 0
        // when it travels readable. The strict comparison below keeps the first of equal tokens.
        const int score = tokenPolicy->Secure ? 2 : encrypted ? 1 : 0;
        if (score > best) {
            best = score;
            choice.Token = token;
            choice.TokenPolicy = tokenPolicy;
        }
    }
    // A refusal noted for one token no longer counts once another token fits.
    return best >= 0 ? kNoRefusal : refusal;
}

int PolicyOrder(const TSecurityPolicy* policy) {
    // Of two equally rated endpoints, the longer AES key first.
    return policy->EncryptionKeyBytes;
}

// Arrays compare element by element, so a later element decides only between equals: {3, 0, 16}
// (SignAndEncrypt, level 0, AES-128) beats {2, 200, 32} (Sign, level 200, AES-256).
std::array<int, 3> Rank(const TEndpointChoice& choice) {
    return {static_cast<int>(choice.Mode), choice.Endpoint.SecurityLevel, PolicyOrder(choice.Policy)};
}

// Each path throws, and ChooseEndpoint relies on that before it reads its result. A refusal other
// than kNoRefusal means that some endpoint passed the policy and mode filters and failed at its
// tokens, so that reason goes first.
[[noreturn]] void NoEndpoint(const std::string& url, const TEndpointWish& wish, TTokenRefusal refusal) {
    const std::string server = "The server at " + url;
    switch (refusal) {
    case kPlainOnly:
        throw EUAError(server + " takes the password only where it travels readable; allow that for this server "
                                "in the settings (\"Allow Password In Clear\") to send it.",
                       kBadIdentityTokenRejected);
    case kNeedsCertificate:
        throw EUAError(server + " takes the password only encrypted with its certificate, and no certificates were "
                                "given for the connection.",
                       kBadIdentityTokenRejected);
    case kNoToken:
        throw EUAError(server + (wish.UserName ? " does not accept a user name." : " does not accept anonymous sessions."),
                       kBadIdentityTokenRejected);
    case kNoRefusal: break;
    }
    if (wish.Policy != nullptr || wish.Mode != TSecurityMode::Invalid)
        throw EUAError(server + " offers no endpoint with security policy " +
                           (wish.Policy != nullptr ? wish.Policy->Name : "(any)") + " and mode " +
                           (wish.Mode != TSecurityMode::Invalid ? ModeName(wish.Mode) : "(any)") + ".",
                       kBadSecurityPolicyRejected);
    // Without a certificate the secure policies were filtered out, so the message lists None
    // alone.
    throw EUAError(server + " offers no endpoint with a security policy this program supports (" +
                       (wish.CanSecure ? PolicyNames() : std::string("None")) + ").",
                   kBadSecurityPolicyRejected);
}

// The endpoints at the port and path of Url, or all of them when none is.
std::vector<TEndpointDescription> EndpointsAt(const std::vector<TEndpointDescription>& endpoints, const std::string& url) {
    // The host is left out of the comparison, since a server may announce itself under another
    // name than the one the connection uses. When Url itself does not parse, nothing matches and
    // the whole list is returned.
    const std::optional<TEndpointAddress> wanted = ParseEndpointUrl(url);
    std::vector<TEndpointDescription> matching;
    for (const TEndpointDescription& endpoint : endpoints) {
        const std::optional<TEndpointAddress> address = ParseEndpointUrl(endpoint.Url);
        if (wanted && address && address->Port == wanted->Port && address->Path == wanted->Path)
            matching.push_back(endpoint);
    }
    return matching.empty() ? endpoints : matching;
}

// The parts of Url, its port not yet checked for its range.
std::optional<TEndpointAddress> SplitEndpointUrl(const std::string& url) {
    const std::string scheme = "opc.tcp://";
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    const std::string rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::size_t colon = authority.rfind(':');
    // The last colon must separate a nonempty host from a nonempty port. An authority ending in
    // ']' is a bracketed IPv6 host without a port, whose last colon belongs to the host.
    if (colon == std::string::npos || colon == 0 || colon + 1 == authority.size() || authority.back() == ']')
        return std::nullopt;
    TEndpointAddress address;
    address.Host = authority.substr(0, colon);
    if (address.Host.size() > 2 && address.Host.front() == '[' && address.Host.back() == ']')
        address.Host = address.Host.substr(1, address.Host.size() - 2);
    address.Port = authority.substr(colon + 1);
    address.Path = slash == std::string::npos ? "" : rest.substr(slash);
    if (address.Port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return address;
}

// A port of an address: 1 to 65535, in decimal digits (leading zeros allowed).
bool IsPortNumber(const std::string& port) {
    // Expects digits only, as SplitEndpointUrl ensures. Leading zeros are not counted: "004840"
    // has four digits left and passes, while "0" has none and fails. The limit of five digits also
    // keeps std::stoul from overflowing.
    const std::size_t first = port.find_first_not_of('0');
    if (first == std::string::npos || port.size() - first > 5) return false;
    return std::stoul(port.substr(first)) <= 65535;
}

} // namespace

std::optional<TEndpointAddress> ParseEndpointUrl(const std::string& url) {
    std::optional<TEndpointAddress> address = SplitEndpointUrl(url);
    if (address && !IsPortNumber(address->Port)) return std::nullopt;
    return address;
}

std::string EndpointUrlFault(const std::string& url) {
    const std::optional<TEndpointAddress> address = SplitEndpointUrl(url);
    if (!address) return "\"" + url + "\" is no opc.tcp://host:port address.";
    if (!IsPortNumber(address->Port)) return "\"" + url + "\" names port " + address->Port + ", outside 1-65535.";
    return "";
}

std::vector<TEndpointDescription> RequestEndpoints(TUAClient& client, const std::string& url) {
    TReader reader(client.Call(static_cast<TService>(kGetEndpoints), DiscoveryRequest(url)));
    return ReadEndpointDescriptions(reader);
}

std::vector<TApplicationDescription> RequestServers(TUAClient& client, const std::string& url) {
    TReader reader(client.Call(static_cast<TService>(kFindServers), DiscoveryRequest(url)));
    return ReadApplicationDescriptions(reader);
}

// Policy and Mode of a candidate must be set before ChooseToken runs, because it reads both and
// then fills in Token and TokenPolicy.
TEndpointChoice ChooseEndpoint(const std::vector<TEndpointDescription>& endpoints, const std::string& url,
                               const TEndpointWish& wish) {
    std::optional<TEndpointChoice> best;
    TTokenRefusal refusal = kNoRefusal;
    for (const TEndpointDescription& endpoint : EndpointsAt(endpoints, url)) {
        TEndpointChoice choice;
        choice.Endpoint = endpoint;
        choice.Policy = PolicyByUri(endpoint.PolicyUri);
        choice.Mode = static_cast<TSecurityMode>(endpoint.Mode);
        // An endpoint that names no transport profile is taken to speak the binary one.
        const bool transport = endpoint.TransportProfileUri.empty() || endpoint.TransportProfileUri == kBinaryTransportUri;
        if (choice.Policy == nullptr || !transport || (choice.Policy->Secure && !wish.CanSecure)) continue;
        const bool signs = choice.Mode == TSecurityMode::Sign || choice.Mode == TSecurityMode::SignAndEncrypt;
        // Mode and policy must agree: a secure policy needs Sign or SignAndEncrypt, policy None
        // needs mode None. This also drops Invalid and numbers outside the enumeration, which the
        // cast above lets through.
        if (signs != choice.Policy->Secure || (!signs && choice.Mode != TSecurityMode::None)) continue;
        // Policies are compared by address, so a wish has to point into the same policy table that
        // PolicyByUri searches.
        if ((wish.Policy != nullptr && wish.Policy != choice.Policy) ||
            (wish.Mode != TSecurityMode::Invalid && wish.Mode != choice.Mode))
            continue;
        const TTokenRefusal why = ChooseToken(endpoint, choice, wish);
        if (why != kNoRefusal) {
            // The enumerators are ordered so that the maximum is the refusal most worth telling.
            refusal = std::max(refusal, why);
            continue;
        }
        // A candidate of equal rank does not replace the earlier one, so the server's order breaks
        // ties.
        if (!best || Rank(choice) > Rank(*best)) best = choice;
    }
    if (!best) NoEndpoint(url, wish, refusal);
    return *best;
}

std::vector<std::string> DiscoveryUrls(const std::string& text) {
    std::string url = text;
    if (url.rfind("opc.tcp://", 0) != 0) {
        // The search for a port starts after the last ']', so the colons of "[::1]" are not taken
        // for one and the default port is added.
        const bool hasPort = url.find(':', url.rfind(']') == std::string::npos ? 0 : url.rfind(']')) != std::string::npos;
        url = "opc.tcp://" + url + (hasPort ? "" : std::string(":") + kDiscoveryPort);
    }
    std::vector<std::string> urls{url};
    const std::optional<TEndpointAddress> address = ParseEndpointUrl(url);
    if (address && (address->Port != kDiscoveryPort || !address->Path.empty())) {
        // Parsing removed the brackets of an IPv6 host, and the new URL needs them back.
        const bool ipv6 = address->Host.find(':') != std::string::npos;
        urls.push_back("opc.tcp://" + (ipv6 ? "[" + address->Host + "]" : address->Host) + ":" + kDiscoveryPort);
    }
    return urls;
}

std::vector<TDiscoveredServer> DiscoverServers(const std::string& text, int timeoutMs, std::vector<std::string>& notes) {
    std::vector<TDiscoveredServer> servers;
    // Application URIs seen so far: a server announced at both URLs is listed once, as first
    // described.
    std::set<std::string> known;
    for (const std::string& url : DiscoveryUrls(text)) {
        // Caught per URL, so that a host without a discovery server still shows what the other URL
        // announced.
        try {
            TUAClient client;
            client.OpenDiscovery(url, timeoutMs);
            for (const TApplicationDescription& application : RequestServers(client, url))
                if (application.Type != kClientApplication && known.insert(application.Uri).second)
                    servers.push_back({application, {}, {}});
        } catch (const EUAError& error) {
            notes.push_back(error.what());
        }
    }
    for (TDiscoveredServer& server : servers) {
        // Stands when the loop finds no address that parses; otherwise a success clears it or the
        // last failure replaces it.
        server.Error = "The server names no opc.tcp address.";
        for (const std::string& url : server.Application.DiscoveryUrls) {
            if (!ParseEndpointUrl(url)) continue;
            try {
                TUAClient client;
                client.OpenDiscovery(url, timeoutMs);
                server.Endpoints = RequestEndpoints(client, url);
                // Reached only after the endpoints were read, so an empty Error goes with an
                // answer from the server.
                server.Error.clear();
                break;
            } catch (const EUAError& error) {
                server.Error = error.what();
            }
        }
    }
    return servers;
}

} // namespace kq::links::opc::ua
