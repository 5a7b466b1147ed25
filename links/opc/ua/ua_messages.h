#pragma once
// The parts of the secure conversation and of the discovery and session services that the client
// reads from a server: the asymmetric security header of OpenSecureChannel messages, the channel's
// token, application and endpoint descriptions with their user token policies, and the answer to
// CreateSession. Readers raise EUABinary on malformed bytes, as TReader does.

#include <cstdint>
#include <string>
#include <vector>

#include "links/opc/ua/ua_binary.h"

namespace kq::links::opc::ua {

inline constexpr const char* kSecurityPolicyNoneUri = "http://opcfoundation.org/UA/SecurityPolicy#None";
inline constexpr const char* kBinaryTransportUri = "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";

struct TAsymmetricHeader {
    std::string PolicyUri;
    std::string SenderCertificate;  // empty under policy None
    std::string ReceiverThumbprint; // empty under policy None
};
void WriteAsymmetricHeader(TWriter& writer, const TAsymmetricHeader& header);
TAsymmetricHeader ReadAsymmetricHeader(TReader& reader);

// The headers of a chunk of the secure conversation: the message header with the channel id, then
// the security header: asymmetric for OpenSecureChannel, else the token id.
struct TChunkHeader {
    std::string Type; // "OPN", "MSG" or "CLO"
    char ChunkType = 'F';
    std::uint32_t ChannelId = 0;
    TAsymmetricHeader Asymmetric; // of "OPN"
    std::uint32_t TokenId = 0;    // of the others
    std::size_t Size = 0;         // where the sequence header starts
};
TChunkHeader ReadChunkHeader(const std::string& chunk);

// The answer to OpenSecureChannel after its response header.
struct TChannelToken {
    std::uint32_t ChannelId = 0, TokenId = 0;
    std::int64_t CreatedAt = 0;
    std::uint32_t LifetimeMs = 0;
    std::string ServerNonce;
};
TChannelToken ReadOpenChannelResponse(TReader& reader);

// A response header; answers its service result.
std::uint32_t ReadResponseHeader(TReader& reader);

enum TUserTokenType : std::int32_t { kAnonymousToken = 0, kUserNameToken = 1, kCertificateToken = 2, kIssuedToken = 3 };

struct TUserTokenPolicy {
    std::string PolicyId;
    std::int32_t TokenType = kAnonymousToken;
    std::string SecurityPolicyUri; // empty: the endpoint's
};

enum TApplicationType : std::int32_t { kServerApplication = 0, kClientApplication, kClientAndServer, kDiscoveryServer };

struct TApplicationDescription {
    std::string Uri, ProductUri, Name;
    std::int32_t Type = kServerApplication;
    std::vector<std::string> DiscoveryUrls;
};

struct TEndpointDescription {
    std::string Url;
    TApplicationDescription Server;
    std::string ServerCertificate;
    std::int32_t Mode = 0; // 1 None, 2 Sign, 3 SignAndEncrypt
    std::string PolicyUri;
    std::vector<TUserTokenPolicy> UserTokens;
    std::string TransportProfileUri;
    std::uint8_t SecurityLevel = 0;
};

TApplicationDescription ReadApplicationDescription(TReader& reader);
std::vector<TApplicationDescription> ReadApplicationDescriptions(TReader& reader);
std::vector<TEndpointDescription> ReadEndpointDescriptions(TReader& reader);

// The answer to CreateSession after its response header.
struct TSessionAnswer {
    TNodeId SessionId, AuthenticationToken;
    std::string ServerNonce, ServerCertificate;
    std::vector<TEndpointDescription> Endpoints;
    std::string SignatureAlgorithm, Signature;
};
TSessionAnswer ReadCreateSessionResponse(TReader& reader);

// A SignatureData: the algorithm's URI and the signature (both null when empty).
void WriteSignatureData(TWriter& writer, const std::string& algorithm, const std::string& signature);

} // namespace kq::links::opc::ua
