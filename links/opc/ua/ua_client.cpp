#include "links/opc/ua/ua_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <fcntl.h>

namespace kq::links::opc::ua {

namespace {

constexpr std::uint32_t kReceiveBufferSize = 65536;
constexpr std::uint32_t kMaxChunkCount = 4096;
constexpr std::uint32_t kMinBufferSize = 8192;
constexpr std::size_t kMessageHeaderSize = 8;
constexpr std::size_t kSymmetricHeaderSize = 24; // message header, channel, token, sequence, request id
constexpr std::uint32_t kOpenSecureChannel = 446;
constexpr std::uint32_t kCloseSecureChannel = 452;
constexpr std::uint32_t kCreateSession = 461;
constexpr std::uint32_t kActivateSession = 467;
constexpr std::uint32_t kServiceFault = 397;
constexpr std::uint32_t kAnonymousToken = 321;
constexpr std::uint32_t kUserNameToken = 324;
constexpr std::uint32_t kDataChangeNotification = 811;
constexpr std::uint32_t kStatusChangeNotification = 820;
constexpr const char* kSecurityPolicyNone = "http://opcfoundation.org/UA/SecurityPolicy#None";
constexpr int kPublishTimeoutMs = 120000;

struct TStatusName {
    std::uint32_t Code;
    const char* Name;
};

const TStatusName kStatusNames[] = {
    {0x00000000, "Good"},
    {0x80010000, "BadUnexpectedError"},
    {0x80050000, "BadCommunicationError"},
    {0x80070000, "BadDecodingError"},
    {0x800A0000, "BadTimeout"},
    {0x800C0000, "BadShutdown"},
    {0x800E0000, "BadServerHalted"},
    {0x80220000, "BadSecureChannelIdInvalid"},
    {0x80860000, "BadSecureChannelClosed"},
    {0x801F0000, "BadUserAccessDenied"},
    {0x80210000, "BadIdentityTokenRejected"},
    {0x80250000, "BadSessionIdInvalid"},
    {0x80260000, "BadSessionClosed"},
    {0x80330000, "BadNodeIdInvalid"},
    {0x80340000, "BadNodeIdUnknown"},
    {0x80350000, "BadAttributeIdInvalid"},
    {0x803B0000, "BadNotWritable"},
    {0x803C0000, "BadOutOfRange"},
    {0x80740000, "BadTypeMismatch"},
    {0x80790000, "BadNoSubscription"},
    {0x80830000, "BadTcpEndpointUrlInvalid"},
    {0x808A0000, "BadNotConnected"},
    {0x80AE0000, "BadConnectionClosed"},
    {0x80AB0000, "BadInvalidArgument"},
    {0x80B80000, "BadRequestTooLarge"},
    {0x80280000, "BadSubscriptionIdInvalid"},
    {0x80420000, "BadMonitoredItemIdInvalid"},
};

std::int64_t DateTimeNow() {
    using namespace std::chrono;
    constexpr std::int64_t kEpochDifference = 116444736000000000; // 1601 to 1970 in 100 ns
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + kEpochDifference;
}

bool SplitUrl(const std::string& url, std::string& host, std::string& port) {
    const std::string scheme = "opc.tcp://";
    if (url.rfind(scheme, 0) != 0) return false;
    const std::string rest = url.substr(scheme.size());
    const std::string authority = rest.substr(0, rest.find('/'));
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == authority.size()) return false;
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    return port.find_first_not_of("0123456789") == std::string::npos;
}

// Reads a response header; answers the service result.
std::uint32_t ReadResponseHeader(TReader& reader) {
    reader.Int64();  // timestamp
    reader.UInt32(); // request handle
    const std::uint32_t result = reader.UInt32();
    reader.DiagnosticInfo();
    const std::size_t strings = reader.ArrayLength(4);
    for (std::size_t i = 0; i < strings; ++i) reader.String();
    std::string body;
    reader.ExtensionObject(body);
    return result;
}

void SkipApplicationDescription(TReader& reader) {
    reader.String();
    reader.String();
    reader.LocalizedText();
    reader.Int32();
    reader.String();
    reader.String();
    const std::size_t urls = reader.ArrayLength(4);
    for (std::size_t i = 0; i < urls; ++i) reader.String();
}

std::string Nonce() {
    std::random_device random;
    std::string nonce;
    for (int i = 0; i < 32; ++i) nonce += static_cast<char>(random() & 0xFF);
    return nonce;
}

void WriteSignatureData(TWriter& writer) {
    writer.NullString();
    writer.NullString();
}

} // namespace

std::string StatusName(std::uint32_t status) {
    for (const TStatusName& entry : kStatusNames)
        if (entry.Code == status) return entry.Name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", status);
    return text;
}

TUAClient::~TUAClient() {
    Disconnect();
}

void TUAClient::OpenSocket(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        throw EUAError("The host of " + Options_.EndpointUrl + " is unknown.", kBadTcpEndpointUrlInvalid);
    std::string failure = "no address";
    for (addrinfo* address = found; address != nullptr && Socket_ < 0; address = address->ai_next) {
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int error = connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            const int timeoutMs = Options_.ConnectTimeoutMs > 0 ? Options_.ConnectTimeoutMs : Options_.TimeoutMs;
            error = poll(&waiting, 1, timeoutMs) == 1 ? 0 : ETIMEDOUT;
            if (error == 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        }
        if (error == 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            Socket_ = fd;
        } else {
            failure = std::strerror(error);
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (Socket_ < 0)
        throw EUAError("Could not connect to " + Options_.EndpointUrl + ": " + failure + ".", kBadNotConnected);
}

void TUAClient::Connect(const TUAOptions& options) {
    Disconnect();
    Options_ = options;
    if (Options_.TimeoutMs <= 0) Options_.TimeoutMs = TUAOptions().TimeoutMs;
    std::string host, port;
    if (!SplitUrl(Options_.EndpointUrl, host, port))
        throw EUAError("\"" + Options_.EndpointUrl + "\" is no opc.tcp://host:port address.", kBadTcpEndpointUrlInvalid);
    {
        std::lock_guard guard(Lock_);
        Broken_ = false;
        Stopping_ = false;
        Pending_.clear();
        Partial_.clear();
    }
    try {
        OpenSocket(host, port);
        Handshake();
        Reader_ = std::thread([this] { ReadLoop(); });
        {
            std::lock_guard guard(RenewLock_);
            OpenChannel();
        }
        CreateSession();
    } catch (const EUABinary& error) {
        StopThreads();
        throw EUAError(std::string("The server sent a malformed message: ") + error.what(), kBadDecodingError);
    } catch (...) {
        StopThreads();
        throw;
    }
    Publisher_ = std::thread([this] { PublishLoop(); });
}

void TUAClient::Handshake() {
    TWriter hello;
    hello.Raw("HELF");
    hello.UInt32(0);
    hello.UInt32(0); // protocol version
    hello.UInt32(kReceiveBufferSize);
    hello.UInt32(kReceiveBufferSize);
    hello.UInt32(kMaxMessageBytes);
    hello.UInt32(kMaxChunkCount);
    hello.String(Options_.EndpointUrl);
    hello.PatchUInt32(4, static_cast<std::uint32_t>(hello.Size()));
    if (send(Socket_, hello.Bytes().data(), hello.Size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.Size()))
        throw EUAError("Could not send to " + Options_.EndpointUrl + ".", kBadCommunicationError);
    pollfd waiting{Socket_, POLLIN, 0};
    if (poll(&waiting, 1, Options_.TimeoutMs) != 1)
        throw EUAError("The server at " + Options_.EndpointUrl + " did not answer within " +
                           std::to_string(Options_.TimeoutMs) + " ms.",
                       kBadTimeout);
    char type[4];
    char chunk = 0;
    const std::string body = ReadMessage(type, chunk);
    TReader reader(body);
    if (std::string(type, 3) == "ERR") {
        const std::uint32_t status = reader.UInt32();
        throw EUAError("The server refused the connection: " + StatusName(status) + " " + reader.String(), status);
    }
    if (std::string(type, 3) != "ACK") throw EUAError("The server did not acknowledge the connection.", kBadDecodingError);
    reader.UInt32(); // protocol version
    const std::uint32_t serverReceives = reader.UInt32();
    if (serverReceives < kMinBufferSize) throw EUAError("The server's buffer size is too small.", kBadDecodingError);
    SendBufferSize_ = serverReceives;
    reader.UInt32(); // the server's send buffer
    MaxRequestBytes_ = reader.UInt32();
    MaxRequestChunks_ = reader.UInt32();
}

// Reads one message from the socket: its type, chunk type and the bytes after the 8-byte header.
std::string TUAClient::ReadMessage(char (&type)[4], char& chunk) {
    const auto readAll = [this](char* into, std::size_t count) {
        while (count > 0) {
            const ssize_t got = recv(Socket_, into, count, 0);
            if (got <= 0) throw EUAError("The server closed the connection.", kBadConnectionClosed);
            into += got;
            count -= static_cast<std::size_t>(got);
        }
    };
    char header[kMessageHeaderSize];
    readAll(header, sizeof header);
    std::memcpy(type, header, 3);
    type[3] = 0;
    chunk = header[3];
    const std::string kind(type, 3);
    if (kind != "ACK" && kind != "ERR" && kind != "OPN" && kind != "MSG" && kind != "CLO")
        throw EUAError("The server sent a message of unknown type.", kBadDecodingError);
    if (chunk != 'F' && chunk != 'C' && chunk != 'A')
        throw EUAError("The server sent a message of unknown chunk type.", kBadDecodingError);
    const std::string sizeBytes(header + 4, 4);
    const std::uint32_t size = TReader(sizeBytes).UInt32();
    if (size < kMessageHeaderSize || size > kReceiveBufferSize)
        throw EUAError("The server sent a message of invalid size.", kBadDecodingError);
    std::string body(size - kMessageHeaderSize, '\0');
    readAll(body.data(), body.size());
    return body;
}

void TUAClient::WriteRequestHeader(TWriter& writer, int timeoutMs) {
    writer.NodeId(AuthenticationToken_);
    writer.Int64(DateTimeNow());
    writer.UInt32(RequestId_);
    writer.UInt32(0);    // diagnostics
    writer.NullString(); // audit entry
    writer.UInt32(static_cast<std::uint32_t>(timeoutMs));
    writer.EmptyExtensionObject();
}

void TUAClient::SendChunks(const char* type, std::uint32_t requestId, std::uint32_t encodingId, const TWriter& body) {
    TWriter payload;
    payload.NodeId(NumericNode(encodingId));
    payload.Raw(body.Bytes());
    const bool asymmetric = std::strcmp(type, "OPN") == 0;
    TWriter security;
    if (asymmetric) {
        security.String(kSecurityPolicyNone);
        security.Int32(-1);
        security.Int32(-1);
    } else {
        security.UInt32(TokenId_);
    }
    const std::size_t headerSize = kMessageHeaderSize + 4 + security.Size() + 8;
    const std::size_t room = SendBufferSize_ - headerSize;
    const std::string& bytes = payload.Bytes();
    // The server takes requests up to the size and chunk count it acknowledged (0: no limit).
    if ((MaxRequestBytes_ != 0 && bytes.size() > MaxRequestBytes_) ||
        (MaxRequestChunks_ != 0 && (bytes.size() + room - 1) / room > MaxRequestChunks_))
        throw EUAError("The request of " + std::to_string(bytes.size()) + " bytes is larger than the server at " +
                           Options_.EndpointUrl + " takes (" + std::to_string(MaxRequestBytes_) + " bytes in " +
                           std::to_string(MaxRequestChunks_) + " chunks).",
                       kBadRequestTooLarge);
    std::lock_guard guard(SendLock_);
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += room) {
        const bool last = at + room >= bytes.size();
        TWriter chunk;
        chunk.Raw(std::string(type) + (last ? 'F' : 'C'));
        chunk.UInt32(0);
        chunk.UInt32(ChannelId_);
        chunk.Raw(security.Bytes());
        chunk.UInt32(++SequenceNumber_);
        chunk.UInt32(requestId);
        chunk.Raw(bytes.substr(at, room));
        chunk.PatchUInt32(4, static_cast<std::uint32_t>(chunk.Size()));
        if (send(Socket_, chunk.Bytes().data(), chunk.Size(), MSG_NOSIGNAL) != static_cast<ssize_t>(chunk.Size()))
            throw EUAError("Could not send to " + Options_.EndpointUrl + ".", kBadCommunicationError);
        if (last) break;
    }
}

void TUAClient::Fail(const std::string& message, std::uint32_t status) {
    TFailureHandler failure;
    {
        std::lock_guard guard(Lock_);
        if (Broken_) return;
        Broken_ = true;
        BrokenText_ = message;
        BrokenStatus_ = status;
        failure = Stopping_ ? nullptr : FailureHandler_;
    }
    Answered_.notify_all();
    SubscriptionsChanged_.notify_all();
    if (failure) failure(EUAError(message, status));
}

void TUAClient::ReadLoop() {
    try {
        for (;;) {
            char type[4];
            char chunk = 0;
            const std::string message = ReadMessage(type, chunk);
            TReader reader(message);
            if (std::string(type, 3) == "ERR") {
                const std::uint32_t status = reader.UInt32();
                throw EUAError("The server reported an error: " + StatusName(status) + " " + reader.String(), status);
            }
            reader.UInt32(); // channel id
            if (std::string(type, 3) == "OPN") {
                reader.String();
                reader.String();
                reader.String();
            } else {
                reader.UInt32(); // token id
            }
            reader.UInt32(); // sequence number
            const std::uint32_t requestId = reader.UInt32();
            std::lock_guard guard(Lock_);
            const auto pending = Pending_.find(requestId);
            if (chunk == 'A') {
                Partial_.erase(requestId);
                if (pending != Pending_.end()) {
                    pending->second = {true, {}, reader.UInt32(), "The server aborted its answer."};
                    Answered_.notify_all();
                }
                continue;
            }
            std::string& collected = Partial_[requestId];
            collected += message.substr(reader.Position());
            if (collected.size() > kMaxMessageBytes) throw EUAError("The server's answer is too long.", kBadDecodingError);
            if (chunk == 'C') continue;
            if (pending != Pending_.end()) {
                pending->second.Done = true;
                pending->second.Body = std::move(collected);
                Answered_.notify_all();
            }
            Partial_.erase(requestId);
        }
    } catch (const EUAError& error) {
        Fail(error.what(), error.Status);
    } catch (const EUABinary& error) {
        Fail(std::string("The server sent a malformed message: ") + error.what(), kBadDecodingError);
    }
}

std::string TUAClient::Await(std::uint32_t requestId, int timeoutMs) {
    std::unique_lock guard(Lock_);
    const bool answered = Answered_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return Pending_[requestId].Done || Broken_;
    });
    TPending pending = std::move(Pending_[requestId]);
    Pending_.erase(requestId);
    if (pending.Done && !pending.Error.empty()) throw EUAError(pending.Error, pending.Status);
    if (pending.Done) return std::move(pending.Body);
    if (Broken_) throw EUAError(BrokenText_, BrokenStatus_);
    (void)answered;
    throw EUAError("The server did not answer within " + std::to_string(timeoutMs) + " ms.", kBadTimeout);
}

std::string TUAClient::RawCall(std::uint32_t encodingId, const TWriter& request, int timeoutMs, const char* type) {
    std::uint32_t requestId = 0;
    TWriter body;
    {
        std::lock_guard guard(Lock_);
        if (Broken_) throw EUAError(BrokenText_, BrokenStatus_);
        requestId = ++RequestId_;
        Pending_[requestId];
        WriteRequestHeader(body, timeoutMs);
    }
    body.Raw(request.Bytes());
    try {
        SendChunks(type, requestId, encodingId, body);
    } catch (const EUAError&) {
        std::lock_guard guard(Lock_);
        Pending_.erase(requestId);
        throw;
    }
    const std::string answer = Await(requestId, timeoutMs);
    try {
        TReader reader(answer);
        const TNodeId typeId = reader.NodeId();
        const std::uint32_t result = ReadResponseHeader(reader);
        if (typeId.Number == kServiceFault || (result & 0x80000000) != 0)
            throw EUAError("The server refused the request: " + StatusName(result) + ".", result);
        if (typeId.Number != encodingId + 3) throw EUAError("The server answered another request.", kBadDecodingError);
        return answer.substr(reader.Position());
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed answer: ") + error.what(), kBadDecodingError);
    }
}

std::string TUAClient::Call(TService service, const TWriter& body, int timeoutMs) {
    RenewChannelWhenDue();
    return RawCall(service, body, timeoutMs > 0 ? timeoutMs : Options_.TimeoutMs);
}

void TUAClient::OpenChannel(bool renew) {
    TWriter request;
    request.UInt32(0);                // protocol version
    request.Int32(renew ? 1 : 0);     // issue or renew
    request.Int32(1);                 // security mode None
    request.Int32(-1);                // client nonce
    request.UInt32(Options_.ChannelLifetimeMs);
    TReader reader(RawCall(kOpenSecureChannel, request, Options_.TimeoutMs, "OPN"));
    reader.UInt32(); // protocol version
    const std::uint32_t channel = reader.UInt32();
    const std::uint32_t token = reader.UInt32();
    reader.Int64(); // created at
    const std::uint32_t lifetime = reader.UInt32();
    RenewAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime / 4 * 3);
    std::lock_guard guard(SendLock_);
    ChannelId_ = channel;
    TokenId_ = token;
}

std::uint32_t TUAClient::ChannelToken() {
    std::lock_guard guard(SendLock_);
    return TokenId_;
}

std::chrono::steady_clock::time_point TUAClient::RenewalTime() {
    std::lock_guard guard(RenewLock_);
    return RenewAt_;
}

void TUAClient::RenewChannelWhenDue() {
    std::lock_guard guard(RenewLock_);
    if (std::chrono::steady_clock::now() < RenewAt_) return;
    try {
        OpenChannel(true);
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed channel answer: ") + error.what(), kBadDecodingError);
    }
}

void TUAClient::CreateSession() {
    TWriter request;
    request.String("urn:korvantile:velastro:opcclient");
    request.String("urn:korvantile:velastro");
    request.Byte(0x02);
    request.String("Korvantile Velastro OPC client");
    request.Int32(1); // client
    request.NullString();
    request.NullString();
    request.Int32(-1);
    request.NullString(); // server uri
    request.String(Options_.EndpointUrl);
    request.String("Korvantile Velastro session");
    request.String(Nonce()); // a server may refuse a nonce it has seen before
    request.Int32(-1);
    request.Double(3600000);
    request.UInt32(kMaxMessageBytes);
    TReader reader(Call(static_cast<TService>(kCreateSession), request));
    std::string userPolicy;
    try {
        reader.NodeId(); // session id
        const TNodeId token = reader.NodeId();
        reader.Double();
        reader.ByteString();
        reader.ByteString();
        const std::size_t endpoints = reader.ArrayLength();
        const int wanted = Options_.UserName.empty() ? 0 : 1;
        bool found = false;
        for (std::size_t i = 0; i < endpoints; ++i) {
            reader.String();
            SkipApplicationDescription(reader);
            reader.ByteString();
            reader.Int32();
            const std::string endpointPolicy = reader.String();
            const std::size_t tokens = reader.ArrayLength();
            for (std::size_t t = 0; t < tokens; ++t) {
                const std::string policyId = reader.String();
                const int tokenType = reader.Int32();
                reader.String();
                reader.String();
                std::string tokenPolicy = reader.String();
                if (tokenPolicy.empty()) tokenPolicy = endpointPolicy;
                // A password travels only where the policy None is the token's own policy.
                if (!found && tokenType == wanted && endpointPolicy == kSecurityPolicyNone &&
                    (wanted == 0 || tokenPolicy == kSecurityPolicyNone)) {
                    userPolicy = policyId;
                    found = true;
                }
            }
            reader.String();
            reader.Byte();
        }
        if (!found)
            throw EUAError(wanted == 0 ? "The server does not accept anonymous sessions without security."
                                       : "The server does not accept a user name without encryption.",
                           kBadIdentityTokenRejected);
        std::lock_guard guard(Lock_);
        AuthenticationToken_ = token;
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed session answer: ") + error.what(), kBadDecodingError);
    }
    ActivateSession(userPolicy);
}

void TUAClient::ActivateSession(const std::string& userPolicy) {
    TWriter request;
    WriteSignatureData(request);
    request.Int32(-1); // software certificates
    request.Int32(1);
    request.String("en");
    TWriter token;
    token.String(userPolicy);
    if (Options_.UserName.empty()) {
        request.ExtensionObject(kAnonymousToken, token);
    } else {
        token.String(Options_.UserName);
        token.String(Options_.Password);
        token.NullString();
        request.ExtensionObject(kUserNameToken, token);
    }
    WriteSignatureData(request);
    Call(static_cast<TService>(kActivateSession), request);
}

void TUAClient::OnPublish(TPublishHandler handler, TFailureHandler failure) {
    std::lock_guard guard(Lock_);
    PublishHandler_ = std::move(handler);
    FailureHandler_ = std::move(failure);
}

void TUAClient::SetSubscriptionCount(int count) {
    {
        std::lock_guard guard(Lock_);
        Subscriptions_ = count;
    }
    SubscriptionsChanged_.notify_all();
}

void TUAClient::PublishLoop() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> acknowledgements;
    for (;;) {
        TPublishHandler handler;
        const auto renewAt = RenewalTime();
        {
            std::unique_lock guard(Lock_);
            const bool publish = SubscriptionsChanged_.wait_until(
                guard, renewAt, [this] { return Stopping_ || Broken_ || Subscriptions_ > 0; });
            if (Stopping_ || Broken_) return;
            handler = PublishHandler_;
            if (!publish) {
                guard.unlock();
                if (!RenewIdleChannel()) return;
                continue;
            }
        }
        TWriter request;
        request.Int32(static_cast<std::int32_t>(acknowledgements.size()));
        for (const auto& [subscription, sequence] : acknowledgements) {
            request.UInt32(subscription);
            request.UInt32(sequence);
        }
        acknowledgements.clear();
        std::string answer;
        try {
            answer = Call(kPublish, request, kPublishTimeoutMs);
        } catch (const EUAError& error) {
            if (error.Status == kBadNoSubscription || error.Status == kBadTimeout) continue;
            if (error.Status != kBadConnectionClosed && error.Status != kBadDecodingError) Fail(error.what(), error.Status);
            return;
        }
        try {
            TReader reader(answer);
            const std::uint32_t subscription = reader.UInt32();
            const std::size_t available = reader.ArrayLength(4);
            for (std::size_t i = 0; i < available; ++i) reader.UInt32();
            reader.Boolean();
            const std::uint32_t sequence = reader.UInt32();
            reader.Int64();
            const std::size_t count = reader.ArrayLength();
            std::vector<TNotification> changes;
            for (std::size_t i = 0; i < count; ++i) {
                std::string body;
                const std::uint32_t type = reader.ExtensionObject(body);
                if (type == kStatusChangeNotification) {
                    TReader status(body);
                    const std::uint32_t code = status.UInt32();
                    if ((code & 0x80000000) != 0) Fail("The server ended the subscription: " + StatusName(code) + ".", code);
                }
                if (type != kDataChangeNotification) continue;
                TReader items(body);
                const std::size_t itemCount = items.ArrayLength(5);
                for (std::size_t n = 0; n < itemCount; ++n) {
                    TNotification change;
                    change.ClientHandle = items.UInt32();
                    change.Value = items.DataValue();
                    changes.push_back(std::move(change));
                }
            }
            if (count > 0) acknowledgements.emplace_back(subscription, sequence);
            if (!changes.empty() && handler) handler(subscription, changes);
        } catch (const EUABinary& error) {
            Fail(std::string("The server sent a malformed publish answer: ") + error.what(), kBadDecodingError);
            return;
        }
    }
}

// Renews the token of a channel that no call uses; false when that failed and the connection is broken.
bool TUAClient::RenewIdleChannel() {
    try {
        RenewChannelWhenDue();
        return true;
    } catch (const EUAError& error) {
        Fail("The channel could not be renewed: " + std::string(error.what()), error.Status);
        return false;
    }
}

void TUAClient::StopThreads() {
    {
        std::lock_guard guard(Lock_);
        Stopping_ = true;
    }
    SubscriptionsChanged_.notify_all();
    if (Socket_ >= 0) shutdown(Socket_, SHUT_RDWR);
    if (Reader_.joinable()) Reader_.join();
    {
        std::lock_guard guard(Lock_);
        Broken_ = true;
        BrokenText_ = "The connection to the server is closed.";
        BrokenStatus_ = kBadConnectionClosed;
    }
    Answered_.notify_all();
    if (Publisher_.joinable()) Publisher_.join();
    if (Socket_ >= 0) close(Socket_);
    Socket_ = -1;
}

void TUAClient::Disconnect() {
    if (Socket_ < 0) return;
    bool broken = false;
    {
        std::lock_guard guard(Lock_);
        broken = Broken_;
        Stopping_ = true;
        Subscriptions_ = 0;
    }
    SubscriptionsChanged_.notify_all();
    if (!broken) {
        try {
            TWriter request;
            request.Boolean(true);
            Call(kCloseSession, request, std::min(Options_.TimeoutMs, 2000));
            TWriter header;
            {
                std::lock_guard guard(Lock_);
                WriteRequestHeader(header, 0);
            }
            SendChunks("CLO", ++RequestId_, kCloseSecureChannel, header);
        } catch (const EUAError&) {
            // The server is gone; the socket closes all the same.
        }
    }
    StopThreads();
}

} // namespace kq::links::opc::ua
