/*
 * Decodes the parts of server messages into plain structures and encodes the few that the client
 * sends. The readers share the position of the TReader passed in: each starts where the one before
 * stopped, so their calls and the order of their reads must follow the wire layout exactly. Values
 * without a use here are still read, to move past them. Larger readers are built from smaller
 * ones: a session answer holds endpoint descriptions, and each of those holds an application
 * description and token policies.
 */
#include "links/opc/ua/ua_messages.h"

namespace kq::links::opc::ua {

namespace {

// The fewest bytes an encoded description can take, for the plausibility check of array counts.
constexpr std::size_t kMinApplicationBytes = 25;
// Beyond the server's description: five 4-byte lengths (URL, certificate, policy URI, token count,
// transport profile), the 4-byte mode and the 1-byte security level. A field added to the reader
// must be counted here as well.
constexpr std::size_t kMinEndpointBytes = kMinApplicationBytes + 25;
// Four strings of at least their 4-byte length, and the 4-byte token type.
constexpr std::size_t kMinTokenPolicyBytes = 20;

// Writes an absent value as null instead of as a string of length zero. Policy None needs this for
// the certificate and thumbprint.
void WriteBytes(TWriter& writer, const std::string& bytes) {
    if (bytes.empty()) writer.NullString();
    else writer.String(bytes);
}

std::vector<std::string> ReadStrings(TReader& reader) {
    std::vector<std::string> texts;
    // Even an empty or null string takes the 4 bytes of its length.
    const std::size_t count = reader.ArrayLength(4);
    for (std::size_t i = 0; i < count; ++i) texts.push_back(reader.String());
    return texts;
}

TUserTokenPolicy ReadUserTokenPolicy(TReader& reader) {
    TUserTokenPolicy policy;
    policy.PolicyId = reader.String();
    policy.TokenType = reader.Int32();
    reader.String(); // issued token type
    reader.String(); // issuer endpoint URL
    policy.SecurityPolicyUri = reader.String();
    return policy;
}

TEndpointDescription ReadEndpointDescription(TReader& reader) {
    TEndpointDescription endpoint;
    endpoint.Url = reader.String();
    endpoint.Server = ReadApplicationDescription(reader);
    endpoint.ServerCertificate = reader.ByteString();
    endpoint.Mode = reader.Int32();
    endpoint.PolicyUri = reader.String();
    // The count comes from the server, so it is checked against the least size of an element
    // before the loop trusts it.
    const std::size_t tokens = reader.ArrayLength(kMinTokenPolicyBytes);
    for (std::size_t i = 0; i < tokens; ++i) endpoint.UserTokens.push_back(ReadUserTokenPolicy(reader));
    endpoint.TransportProfileUri = reader.String();
    endpoint.SecurityLevel = reader.Byte();
    return endpoint;
}

} // namespace

// The policy URI is written as a string in any case, while the two fields after it become null
// when empty.
void WriteAsymmetricHeader(TWriter& writer, const TAsymmetricHeader& header) {
    writer.String(header.PolicyUri);
    WriteBytes(writer, header.SenderCertificate);
    WriteBytes(writer, header.ReceiverThumbprint);
}

TAsymmetricHeader ReadAsymmetricHeader(TReader& reader) {
    TAsymmetricHeader header;
    header.PolicyUri = reader.String();
    header.SenderCertificate = reader.ByteString();
    header.ReceiverThumbprint = reader.ByteString();
    return header;
}

// Reads just the headers at the front; what follows may still be encrypted and is left alone.
TChunkHeader ReadChunkHeader(const std::string& chunk) {
    TReader reader(chunk);
    TChunkHeader header;
    for (int i = 0; i < 3; ++i) header.Type += static_cast<char>(reader.Byte());
    header.ChunkType = static_cast<char>(reader.Byte());
    reader.UInt32(); // the size
    header.ChannelId = reader.UInt32();
    // The message type decides the form of the security header: OPN names a policy and
    // certificates, since no keys are agreed yet, and the others refer to a token of the channel.
    if (header.Type == "OPN") header.Asymmetric = ReadAsymmetricHeader(reader);
    else header.TokenId = reader.UInt32();
    // For a symmetric chunk this is 16: 3 bytes of type, 1 of chunk type, and 4 each for size,
    // channel id and token id. With OPN it varies with the URI and the certificate.
    header.Size = reader.Position();
    return header;
}

TChannelToken ReadOpenChannelResponse(TReader& reader) {
    TChannelToken token;
    reader.UInt32(); // the server's protocol version
    token.ChannelId = reader.UInt32();
    token.TokenId = reader.UInt32();
    token.CreatedAt = reader.Int64();
    token.LifetimeMs = reader.UInt32();
    token.ServerNonce = reader.ByteString();
    return token;
}

// Must run before the reader of a service's own answer, and leaves the position at that answer.
// The result is returned, not judged, so the caller has to check it before reading on.
std::uint32_t ReadResponseHeader(TReader& reader) {
    reader.Int64();  // timestamp
    reader.UInt32(); // request handle
    const std::uint32_t result = reader.UInt32();
    reader.DiagnosticInfo();
    ReadStrings(reader);
    // The additional header is read into a string that is dropped.
    std::string body;
    reader.ExtensionObject(body);
    return result;
}

TApplicationDescription ReadApplicationDescription(TReader& reader) {
    TApplicationDescription application;
    application.Uri = reader.String();
    application.ProductUri = reader.String();
    application.Name = reader.LocalizedText();
    application.Type = reader.Int32();
    reader.String(); // gateway server URI
    reader.String(); // discovery profile URI
    application.DiscoveryUrls = ReadStrings(reader);
    return application;
}

std::vector<TApplicationDescription> ReadApplicationDescriptions(TReader& reader) {
    std::vector<TApplicationDescription> applications;
    const std::size_t count = reader.ArrayLength(kMinApplicationBytes);
    for (std::size_t i = 0; i < count; ++i) applications.push_back(ReadApplicationDescription(reader));
    return applications;
}

std::vector<TEndpointDescription> ReadEndpointDescriptions(TReader& reader) {
    std::vector<TEndpointDescription> endpoints;
    const std::size_t count = reader.ArrayLength(kMinEndpointBytes);
    for (std::size_t i = 0; i < count; ++i) endpoints.push_back(ReadEndpointDescription(reader));
    return endpoints;
}

// Expects the response header to be consumed already.
TSessionAnswer ReadCreateSessionResponse(TReader& reader) {
    TSessionAnswer answer;
    answer.SessionId = reader.NodeId();
    answer.AuthenticationToken = reader.NodeId();
    reader.Double(); // revised session time-out
    answer.ServerNonce = reader.ByteString();
    answer.ServerCertificate = reader.ByteString();
    answer.Endpoints = ReadEndpointDescriptions(reader);
    // Each software certificate is a pair of byte strings, so it takes at least two 4-byte
    // lengths. They are passed over to reach the server's signature.
    const std::size_t softwareCertificates = reader.ArrayLength(8);
    for (std::size_t i = 0; i < softwareCertificates; ++i) {
        reader.ByteString();
        reader.ByteString();
    }
    answer.SignatureAlgorithm = reader.String();
    answer.Signature = reader.ByteString();
    reader.UInt32(); // the largest request the server takes
    return answer;
}

void WriteSignatureData(TWriter& writer, const std::string& algorithm, const std::string& signature) {
    WriteBytes(writer, algorithm);
    WriteBytes(writer, signature);
}

} // namespace kq::links::opc::ua
