/*
 * Keeps one connection to an OPC UA server: a TCP socket, a secure channel on it and a session in
 * the channel. Connect first opens a channel without security to ask for the endpoints and, when
 * the chosen one is secure, closes it and opens another with its keys before making the session.
 * After the handshake only the reader thread receives. A caller enters its request number in
 * Pending_, sends, and sleeps until the reader brings the answer or the connection breaks. A
 * second thread keeps asking for publish answers and renews an idle channel. Lock_ guards the
 * answers and state flags, SendLock_ what goes out, KeysLock_ the receiving keys and RenewLock_
 * the renewal.
 */
#include "links/opc/ua/ua_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <fcntl.h>

#include "links/opc/ua/ua_messages.h"

namespace kq::links::opc::ua {

namespace {

// Announced in the hello for both directions; ReadMessage refuses a chunk that claims more.
constexpr std::uint32_t kReceiveBufferSize = 65536;
// Told to the server in the hello; the reader limits an answer by its collected bytes,
// kMaxMessageBytes.
constexpr std::uint32_t kMaxChunkCount = 4096;
constexpr std::uint32_t kMinBufferSize = 8192;
// Three letters of message type, one letter of chunk type and a four-byte size.
constexpr std::size_t kMessageHeaderSize = 8;
constexpr std::size_t kSymmetricHeaderSize = 16; // message header, channel, token
// These numbers name the encoding of a request. The answer's number is 3 higher, such as 464 for
// the 461 of CreateSession, and RawCall relies on that.
constexpr std::uint32_t kOpenSecureChannel = 446;
constexpr std::uint32_t kCloseSecureChannel = 452;
constexpr std::uint32_t kCreateSession = 461;
constexpr std::uint32_t kActivateSession = 467;
constexpr std::uint32_t kServiceFault = 397;
constexpr std::uint32_t kAnonymousIdentityToken = 321;
constexpr std::uint32_t kUserNameIdentityToken = 324;
constexpr std::uint32_t kDataChangeNotification = 811;
constexpr std::uint32_t kStatusChangeNotification = 820;
// After this sequence number a sender may start again below 1024.
constexpr std::uint32_t kSequenceWrap = 4294966271u;
// A server holds a publish request until it has something to report, so this wait is far longer
// than that of an ordinary call.
constexpr int kPublishTimeoutMs = 120000;

struct TStatusName {
    std::uint32_t Code;
    const char* Name;
};

// Searched from top to bottom for the whole code, so a status with extra low bits set is not found
// here and is shown in hexadecimal.
const TStatusName kStatusNames[] = {
    {0x00000000, "Good"},
    {0x80010000, "BadUnexpectedError"},
    {0x80050000, "BadCommunicationError"},
    {0x80070000, "BadDecodingError"},
    {0x800A0000, "BadTimeout"},
    {0x800C0000, "BadShutdown"},
    {0x800E0000, "BadServerHalted"},
    {0x80120000, "BadCertificateInvalid"},
    {0x80130000, "BadSecurityChecksFailed"},
    {0x80140000, "BadCertificateTimeInvalid"},
    {0x80170000, "BadCertificateUriInvalid"},
    {0x801A0000, "BadCertificateUntrusted"},
    {0x801F0000, "BadUserAccessDenied"},
    {0x80200000, "BadIdentityTokenInvalid"},
    {0x80210000, "BadIdentityTokenRejected"},
    {0x80220000, "BadSecureChannelIdInvalid"},
    {0x80240000, "BadNonceInvalid"},
    {0x80250000, "BadSessionIdInvalid"},
    {0x80260000, "BadSessionClosed"},
    {0x80280000, "BadSubscriptionIdInvalid"},
    {0x80330000, "BadNodeIdInvalid"},
    {0x80340000, "BadNodeIdUnknown"},
    {0x80350000, "BadAttributeIdInvalid"},
    {0x803B0000, "BadNotWritable"},
    {0x803C0000, "BadOutOfRange"},
    {0x80420000, "BadMonitoredItemIdInvalid"},
    {0x80540000, "BadSecurityModeRejected"},
    {0x80550000, "BadSecurityPolicyRejected"},
    {0x80580000, "BadApplicationSignatureInvalid"},
    {0x80740000, "BadTypeMismatch"},
    {0x80790000, "BadNoSubscription"},
    {0x80830000, "BadTcpEndpointUrlInvalid"},
    {0x80860000, "BadSecureChannelClosed"},
    {0x80870000, "BadSecureChannelTokenUnknown"},
    {0x80880000, "BadSequenceNumberInvalid"},
    {0x808A0000, "BadNotConnected"},
    {0x80AB0000, "BadInvalidArgument"},
    {0x80AE0000, "BadConnectionClosed"},
    {0x80B80000, "BadRequestTooLarge"},
};

// OPC UA counts time in steps of 100 ns since 1601. One second after the start of 1970 gives
// 10000000 + 116444736000000000 = 116444736010000000.
std::int64_t DateTimeNow() {
    using namespace std::chrono;
    constexpr std::int64_t kEpochDifference = 116444736000000000; // 1601 to 1970 in 100 ns
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 + kEpochDifference;
}

// The certificate alone of what a server sends, which may be a chain.
std::string LeafOf(const std::string& bytes) {
    return TCertificate::FromDer(bytes).Der;
}

// The pairs of policy and mode that Endpoints offer.
std::set<std::pair<std::string, std::int32_t>> Offers(const std::vector<TEndpointDescription>& endpoints) {
    // A set, so endpoints that differ only in address or token count once and their order does not
    // matter when two lists are compared.
    std::set<std::pair<std::string, std::int32_t>> offers;
    for (const TEndpointDescription& endpoint : endpoints) offers.insert({endpoint.PolicyUri, endpoint.Mode});
    return offers;
}

// Gives back the four size bytes that ReadMessage took off, so that a chunk can be put together
// again exactly as it arrived.
std::string ChunkSize(std::size_t size) {
    TWriter writer;
    writer.UInt32(static_cast<std::uint32_t>(size));
    return writer.Bytes();
}

} // namespace

// Never fails: a code without a name becomes text such as 0x80010001, ten characters that fit into
// the buffer with their end mark.
std::string StatusName(std::uint32_t status) {
    for (const TStatusName& entry : kStatusNames)
        if (entry.Code == status) return entry.Name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", status);
    return text;
}

// Both threads work on this object, so they must have ended before its members go.
TUAClient::~TUAClient() {
    Disconnect();
}

// Tries the addresses of the host in turn until one connects. Socket_ must be negative on entry,
// or the loop does not run. The timeout holds for each address: two silent ones at 5000 ms take 10
// seconds.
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
        // Without blocking, connect returns at once with EINPROGRESS and poll can limit the wait;
        // a blocking connect would wait as long as the system likes.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int error = connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            const int timeoutMs = Options_.ConnectTimeoutMs > 0 ? Options_.ConnectTimeoutMs : Options_.TimeoutMs;
            error = poll(&waiting, 1, timeoutMs) == 1 ? 0 : ETIMEDOUT;
            // A socket also becomes ready when its connection attempt failed, so the real result
            // has to be fetched here.
            if (error == 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        }
        if (error == 0) {
            // Back to blocking: ReadMessage takes any recv without data for a closed connection,
            // and SendChunks takes a partial send for a failure.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            Socket_ = fd;
        } else {
            // Each failed address overwrites the text, so the message names the reason of the last
            // one tried.
            failure = std::strerror(error);
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (Socket_ < 0)
        throw EUAError("Could not connect to " + Options_.EndpointUrl + ": " + failure + ".", kBadNotConnected);
}

namespace {

// Raises before any socket is opened, so a bad URL leaves nothing to undo.
TEndpointAddress AddressOf(const std::string& url) {
    const std::optional<TEndpointAddress> address = ParseEndpointUrl(url);
    if (!address) throw EUAError(EndpointUrlFault(url), kBadTcpEndpointUrlInvalid);
    return *address;
}

} // namespace

// A new socket and channel with the security that Security_ holds; the state of an older one goes.
void TUAClient::Open(const TEndpointAddress& address) {
    {
        // StopThreads leaves Broken_ set; without this reset RawCall would refuse the first
        // request of the new connection.
        std::lock_guard guard(Lock_);
        Broken_ = false;
        Stopping_ = false;
        Pending_.clear();
        Partial_.clear();
    }
    {
        std::lock_guard guard(KeysLock_);
        // Token numbers belong to one channel, so keys of an older one must not be found under a
        // number that the new server happens to use.
        ReceiveKeys_.clear();
    }
    {
        std::lock_guard guard(SendLock_);
        // Channel and token stay 0 until the server assigns them. The first chunk sent carries
        // sequence number 1.
        ChannelId_ = 0;
        TokenId_ = 0;
        SequenceNumber_ = 0;
    }
    // No lock is needed: the reader, which uses this value, does not run yet. While it is empty,
    // the server's first number is accepted whatever it is.
    LastSequence_.reset();
    AuthenticationToken_ = {};
    Session_ = false;
    OpenSocket(address.Host, address.Port);
    Handshake();
    // Started after the handshake, because both read the same socket, and before OpenChannel,
    // whose answer only the reader can deliver.
    Reader_ = std::thread([this] { ReadLoop(); });
    // OpenChannel sets RenewAt_, which this lock guards.
    std::lock_guard guard(RenewLock_);
    OpenChannel();
}

void TUAClient::Connect(const TUAOptions& options) {
    Disconnect();
    Options_ = options;
    if (Options_.TimeoutMs <= 0) Options_.TimeoutMs = TUAOptions().TimeoutMs;
    // The first pass runs with the default security, under which the endpoints are asked for;
    // SecureWith replaces it when the choice is a secure one.
    Security_ = {};
    const TEndpointAddress address = AddressOf(Options_.EndpointUrl);
    Opening([&] {
        Open(address);
        const std::vector<TEndpointDescription> endpoints = RequestEndpoints(*this, Options_.EndpointUrl);
        const TEndpointChoice choice =
            ChooseEndpoint(endpoints, Options_.EndpointUrl,
                           {Options_.Policy, Options_.Mode, Options_.Certificates != nullptr, !Options_.UserName.empty(),
                            Options_.AllowPlainPassword});
        if (choice.Policy->Secure) {
            // The server closes the channel that asked for the endpoints: an end asked for, no failure.
            {
                std::lock_guard guard(Lock_);
                Stopping_ = true;
            }
            CloseChannel();
            // Also closes the socket and sets Socket_ to -1, which OpenSocket needs before it can
            // connect again.
            StopThreads();
            // Must come before Open, which already sends its channel request under Security_. A
            // certificate that fails the check stops the connection here.
            SecureWith(choice);
            Open(address);
        }
        // The endpoints go along so that the session's answer can be compared with them.
        CreateSession(choice, endpoints);
    });
    // Started last, so no publish request goes out before the session is active and a failed
    // Connect has no publisher to end.
    Publisher_ = std::thread([this] { PublishLoop(); });
}

// Opens a channel only, with no session and no publisher thread. Requests therefore carry an empty
// authentication token, and the channel is renewed only when a call finds it due. A timeout of 0
// or less keeps the default.
void TUAClient::OpenDiscovery(const std::string& url, int timeoutMs) {
    Disconnect();
    Options_ = {};
    Options_.EndpointUrl = url;
    if (timeoutMs > 0) Options_.TimeoutMs = timeoutMs;
    Security_ = {};
    const TEndpointAddress address = AddressOf(url);
    Opening([&] { Open(address); });
}

// Runs the steps of opening a connection; when one fails, the threads stop and EUAError says why.
void TUAClient::Opening(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const EUABinary& error) {
        // The threads are joined and the socket closed before the error leaves, so the caller may
        // try again with the same object. A malformed message becomes an EUAError, which spares
        // callers a second type to catch.
        StopThreads();
        throw EUAError(std::string("The server sent a malformed message: ") + error.what(), kBadDecodingError);
    } catch (...) {
        StopThreads();
        throw;
    }
}

// Takes the security of the chosen endpoint: its server certificate must be valid and trusted.
void TUAClient::SecureWith(const TEndpointChoice& choice) {
    // Filled apart and moved into Security_ at the end, so a certificate that is refused leaves
    // the old security in place.
    TChannelSecurity security;
    security.Policy = choice.Policy;
    security.Mode = choice.Mode;
    security.Server = TCertificate::FromDer(choice.Endpoint.ServerCertificate);
    // Certificates is used without a test: a secure endpoint may be chosen only when there is a
    // store, which is why Connect tells ChooseEndpoint whether there is one.
    Options_.Certificates->Check(security.Server, Options_.EndpointUrl);
    security.Own = Options_.Certificates->OwnCertificate();
    security.OwnKey = Options_.Certificates->OwnKey();
    Security_ = std::move(security);
}

// Runs on the caller's thread before the reader exists. It sends the hello and takes from the
// acknowledgement the limits that SendChunks keeps to.
void TUAClient::Handshake() {
    TWriter hello;
    hello.Raw("HELF");
    // A placeholder for the size, set below at offset 4, right after the four letters. With a URL
    // of 30 characters the message has 28 + 4 + 30 = 62 bytes.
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
    // ReadMessage blocks without a limit, so the wait for the first byte of the answer is limited
    // here.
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
        // An error message holds a status and a reason in text, and the status goes on to the
        // caller.
        const std::uint32_t status = reader.UInt32();
        throw EUAError("The server refused the connection: " + StatusName(status) + " " + reader.String(), status);
    }
    if (std::string(type, 3) != "ACK") throw EUAError("The server did not acknowledge the connection.", kBadDecodingError);
    reader.UInt32(); // protocol version
    // The acknowledgement speaks from the server's side: what it can receive is the most that one
    // chunk from here may hold.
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
        // TCP keeps no message boundaries, so recv may return fewer bytes than asked for and the
        // loop goes on until all are there. A result of 0 or less ends it; this is also how the
        // reader leaves its wait when StopThreads shuts the socket down.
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
    // Type and chunk letter are checked before the size is used, so a peer that speaks another
    // protocol is noticed at the first eight bytes.
    if (kind != "ACK" && kind != "ERR" && kind != "OPN" && kind != "MSG" && kind != "CLO")
        throw EUAError("The server sent a message of unknown type.", kBadDecodingError);
    if (chunk != 'F' && chunk != 'C' && chunk != 'A')
        throw EUAError("The server sent a message of unknown chunk type.", kBadDecodingError);
    const std::string sizeBytes(header + 4, 4);
    const std::uint32_t size = TReader(sizeBytes).UInt32();
    // The size counts the header: 8 means an empty body, and anything less would wrap around in
    // the subtraction below. The upper limit bounds the memory taken for one chunk.
    if (size < kMessageHeaderSize || size > kReceiveBufferSize)
        throw EUAError("The server sent a message of invalid size.", kBadDecodingError);
    std::string body(size - kMessageHeaderSize, '\0');
    readAll(body.data(), body.size());
    return body;
}

// Reads the session's token and the request counter, so Lock_ must be held, as both callers do.
// The token is empty until CreateSession has stored one.
void TUAClient::WriteRequestHeader(TWriter& writer, int timeoutMs) {
    writer.NodeId(AuthenticationToken_);
    writer.Int64(DateTimeNow());
    writer.UInt32(RequestId_);
    writer.UInt32(0);    // diagnostics
    writer.NullString(); // audit entry
    writer.UInt32(static_cast<std::uint32_t>(timeoutMs));
    writer.EmptyExtensionObject();
}

// Puts the number of the request's type before the body and cuts the whole into chunks that fit
// the server's buffer.
void TUAClient::SendChunks(const char* type, std::uint32_t requestId, std::uint32_t encodingId, const TWriter& body) {
    TWriter payload;
    payload.NodeId(NumericNode(encodingId));
    payload.Raw(body.Bytes());
    const std::string& bytes = payload.Bytes();
    // Held for the whole request: sequence numbers must leave in the order they were given, and
    // the chunks of two callers must not mix. It also keeps token and keys from changing between
    // two chunks.
    std::lock_guard guard(SendLock_);
    // An OpenSecureChannel request goes in one chunk.
    const std::size_t room = std::strcmp(type, "OPN") == 0
                                 ? bytes.size()
                                 : SymmetricBodyRoom(Security_.Mode, SendBufferSize_, kSymmetricHeaderSize);
    // The server takes requests up to the size and chunk count it acknowledged (0: no limit).
    if ((MaxRequestBytes_ != 0 && bytes.size() > MaxRequestBytes_) ||
        (MaxRequestChunks_ != 0 && (bytes.size() + room - 1) / room > MaxRequestChunks_))
        throw EUAError("The request of " + std::to_string(bytes.size()) + " bytes is larger than the server at " +
                           Options_.EndpointUrl + " takes (" + std::to_string(MaxRequestBytes_) + " bytes in " +
                           std::to_string(MaxRequestChunks_) + " chunks).",
                       kBadRequestTooLarge);
    // With room for 8000 bytes, a payload of 20000 goes out as 8000, 8000 and 4000, marked C, C
    // and F. The count above rounds up in the same way: (20000 + 7999) / 8000 is 3.
    for (std::size_t at = 0; at < bytes.size() || at == 0; at += room) {
        const bool last = at + room >= bytes.size();
        TWriter plain;
        // The sequence and request numbers belong to the part that gets encrypted, so they go in
        // front of each piece and not into the header.
        plain.UInt32(++SequenceNumber_);
        plain.UInt32(requestId);
        plain.Raw(bytes.substr(at, room));
        const std::string chunk = SecureChunk(type, last ? 'F' : 'C', plain.Bytes());
        // Tested after securing, since signature and padding add bytes. It matters most for OPN,
        // which is not cut to the buffer's size.
        if (chunk.size() > SendBufferSize_)
            throw EUAError("The request does not fit into the server's buffer.", kBadCommunicationError);
        // MSG_NOSIGNAL turns a write to a closed socket into an error; otherwise SIGPIPE could end
        // the program. A partial send counts as failure because the server could not find the next
        // chunk after it.
        if (send(Socket_, chunk.data(), chunk.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(chunk.size()))
            throw EUAError("Could not send to " + Options_.EndpointUrl + ".", kBadCommunicationError);
        if (last) break;
    }
}

// One chunk with its header, signed and encrypted as the channel's security asks; under SendLock_.
std::string TUAClient::SecureChunk(const char* type, char chunkType, const std::string& plain) {
    TWriter header;
    header.Raw(std::string(type) + chunkType);
    header.UInt32(0); // the size, set when the chunk is secured
    header.UInt32(ChannelId_);
    // Only OPN lacks a token in its header: it is the exchange that creates the token and its
    // keys, so it relies on the certificates instead.
    if (std::strcmp(type, "OPN") != 0) {
        header.UInt32(TokenId_);
        return SecureSymmetricChunk(Security_.Mode, SendKeys_, header.Bytes(), plain);
    }
    const bool secure = Security_.Policy->Secure;
    // Names the certificate that signs and, by thumbprint, the one encrypted for, so that the
    // server can pick its keys. Both stay empty without security.
    WriteAsymmetricHeader(header, {Security_.Policy->Uri, secure ? Security_.Own.Der : "",
                                   secure ? Security_.Server.Thumbprint() : ""});
    if (!secure) return SecureSymmetricChunk(TSecurityMode::None, {}, header.Bytes(), plain);
    // Signed with this program's private key and encrypted for the server's public key; OpenChunk
    // undoes the same with the roles exchanged.
    return SecureAsymmetricChunk(Security_.OwnKey, Security_.Server.PublicKey, header.Bytes(), plain);
}

// The sequence header and body of a chunk from the server, after its security is checked and removed.
std::string TUAClient::OpenChunk(const std::string& chunk) {
    const TChunkHeader header = ReadChunkHeader(chunk);
    // Without security there are no keys or certificates to compare, so only the header is cut
    // off.
    if (!Security_.Policy->Secure) return chunk.substr(header.Size);
    if (header.Type == "OPN") {
        if (header.Asymmetric.PolicyUri != Security_.Policy->Uri)
            throw EUAError("The server answered under another security policy.", kBadSecurityPolicyRejected);
        // The sender may put a whole chain here, so only its first certificate is compared, byte
        // for byte.
        if (LeafOf(header.Asymmetric.SenderCertificate) != Security_.Server.Der)
            throw EUAError("The server signed with another certificate than its endpoint's.", kBadCertificateInvalid);
        if (header.Asymmetric.ReceiverThumbprint != Security_.Own.Thumbprint())
            throw EUAError("The server encrypted for another certificate than this program's.", kBadSecurityChecksFailed);
        return OpenAsymmetricChunk(Security_.OwnKey, Security_.Server.PublicKey, chunk, header.Size);
    }
    // The keys are copied under the lock and used outside it, so InstallKeys can change the map
    // while a chunk is being decrypted.
    TSymmetricKeys keys;
    {
        std::lock_guard guard(KeysLock_);
        const auto found = ReceiveKeys_.find(header.TokenId);
        // Reached by a token that was never issued and also by one so old that InstallKeys has
        // dropped it.
        if (found == ReceiveKeys_.end())
            throw EUAError("The server used a security token it did not issue.", kBadSecureChannelTokenUnknown);
        keys = found->second;
    }
    return OpenSymmetricChunk(Security_.Mode, keys, chunk, header.Size);
}

// Each message of the server carries the next sequence number; only near the top may it start again.
void TUAClient::CheckSequence(std::uint32_t sequence) {
    // After 51 only 52 is accepted. After 4294967000, which lies above kSequenceWrap, a new start
    // such as 1 is accepted too. A gap or a repeat means that chunks were lost or sent twice, and
    // it ends the connection.
    if (LastSequence_ && sequence != *LastSequence_ + 1 && !(*LastSequence_ > kSequenceWrap && sequence < 1024))
        throw EUAError("The server's message has sequence number " + std::to_string(sequence) + " after " +
                           std::to_string(*LastSequence_) + ".",
                       kBadSequenceNumberInvalid);
    LastSequence_ = sequence;
}

// Marks the connection as broken and wakes everyone who waits on it. The threads end by themselves
// afterwards but still have to be joined by StopThreads.
void TUAClient::Fail(const std::string& message, std::uint32_t status) {
    TFailureHandler failure;
    {
        std::lock_guard guard(Lock_);
        // The first failure wins: what follows from it neither replaces its text nor calls the
        // handler again.
        if (Broken_) return;
        Broken_ = true;
        BrokenText_ = message;
        BrokenStatus_ = status;
        // An end that was asked for is no failure, so the handler stays uncalled while Stopping_
        // is set.
        failure = Stopping_ ? nullptr : FailureHandler_;
    }
    Answered_.notify_all();
    SubscriptionsChanged_.notify_all();
    // Called without Lock_, so the handler may use methods that take it. It can run on the reader
    // or publisher thread, which Disconnect joins, so it must not call Disconnect itself.
    if (failure) failure(EUAError(message, status));
}

void TUAClient::ReadLoop() {
    try {
        // Only an exception ends this loop; even an orderly close arrives as one from ReadMessage.
        for (;;) {
            char type[4];
            char chunk = 0;
            const std::string message = ReadMessage(type, chunk);
            if (std::string(type, 3) == "ERR") {
                TReader reader(message);
                const std::uint32_t status = reader.UInt32();
                throw EUAError("The server reported an error: " + StatusName(status) + " " + reader.String(), status);
            }
            // The chunk is rebuilt with its header, since the header is parsed again and takes
            // part in the security check.
            const std::string plain =
                OpenChunk(std::string(type, 3) + chunk + ChunkSize(message.size() + kMessageHeaderSize) + message);
            TReader reader(plain);
            // Every chunk counts here, also an aborting one or one that answers a request already
            // given up.
            CheckSequence(reader.UInt32());
            const std::uint32_t requestId = reader.UInt32();
            // Held to the end of this pass, so the entry found in Pending_ cannot vanish
            // meanwhile. It is released before a catch block runs, which lets Fail take the same
            // lock.
            std::lock_guard guard(Lock_);
            // Missing when Await has given up on the request. The late answer is still collected,
            // to keep its chunks together, and then dropped.
            const auto pending = Pending_.find(requestId);
            if (chunk == 'A') {
                // An abort replaces the rest of the answer: the parts so far are worthless, and a
                // status takes their place.
                Partial_.erase(requestId);
                if (pending != Pending_.end()) {
                    pending->second = {true, {}, reader.UInt32(), "The server aborted its answer."};
                    Answered_.notify_all();
                }
                continue;
            }
            std::string& collected = Partial_[requestId];
            collected += plain.substr(reader.Position());
            // Tested after each chunk, so an answer that never ends cannot fill the memory.
            if (collected.size() > kMaxMessageBytes) throw EUAError("The server's answer is too long.", kBadDecodingError);
            if (chunk == 'C') continue;
            if (pending != Pending_.end()) {
                pending->second.Done = true;
                pending->second.Body = std::move(collected);
                // All callers share one condition variable; each wakes and looks whether its own
                // request is done.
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

// Waits for the answer that ReadLoop puts into the entry of this request, which RawCall has
// created beforehand.
std::string TUAClient::Await(std::uint32_t requestId, int timeoutMs) {
    std::unique_lock guard(Lock_);
    const bool answered = Answered_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return Pending_[requestId].Done || Broken_;
    });
    // The entry goes in every case, also after a timeout, so an answer that comes too late finds
    // nobody to deliver to.
    TPending pending = std::move(Pending_[requestId]);
    Pending_.erase(requestId);
    if (pending.Done && !pending.Error.empty()) throw EUAError(pending.Error, pending.Status);
    // Looked at before Broken_, so an answer that arrived just before the connection broke still
    // reaches its caller.
    if (pending.Done) return std::move(pending.Body);
    if (Broken_) throw EUAError(BrokenText_, BrokenStatus_);
    (void)answered;
    // Only this request is given up; the connection stays open for others.
    throw EUAError("The server did not answer within " + std::to_string(timeoutMs) + " ms.", kBadTimeout);
}

// Sends one request, waits, and returns the answer's bytes after its response header. It does not
// renew the channel, because renewal itself goes through here.
std::string TUAClient::RawCall(std::uint32_t encodingId, const TWriter& request, int timeoutMs, const char* type) {
    std::uint32_t requestId = 0;
    TWriter body;
    {
        std::lock_guard guard(Lock_);
        if (Broken_) throw EUAError(BrokenText_, BrokenStatus_);
        requestId = ++RequestId_;
        // Creates the entry before anything is sent: the reader may have the answer before Await
        // begins and drops what nobody has registered for.
        Pending_[requestId];
        WriteRequestHeader(body, timeoutMs);
    }
    body.Raw(request.Bytes());
    try {
        SendChunks(type, requestId, encodingId, body);
    } catch (const EUAError&) {
        // No answer will be awaited for a request that failed to go out, so its entry must not
        // stay behind.
        std::lock_guard guard(Lock_);
        Pending_.erase(requestId);
        throw;
    }
    const std::string answer = Await(requestId, timeoutMs);
    try {
        TReader reader(answer);
        const TNodeId typeId = reader.NodeId();
        const std::uint32_t result = ReadResponseHeader(reader);
        // The top bit marks a bad status: 0x800A0000 raises, while an uncertain one such as
        // 0x40000000 passes.
        if (typeId.Number == kServiceFault || (result & 0x80000000) != 0)
            throw EUAError("The server refused the request: " + StatusName(result) + ".", result);
        if (typeId.Number != encodingId + 3) throw EUAError("The server answered another request.", kBadDecodingError);
        return answer.substr(reader.Position());
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed answer: ") + error.what(), kBadDecodingError);
    }
}

// The way for all services of a session. OpenChannel uses RawCall instead, or it would come back
// to the renewal that it is part of. A timeout of 0 or less means the one in the options.
std::string TUAClient::Call(TService service, const TWriter& body, int timeoutMs) {
    RenewChannelWhenDue();
    return RawCall(service, body, timeoutMs > 0 ? timeoutMs : Options_.TimeoutMs);
}

// Asks for a first or a further token. The caller holds RenewLock_, since RenewAt_ changes here.
void TUAClient::OpenChannel(bool renew) {
    const bool secure = Security_.Policy->Secure;
    // New for each token, because the keys are derived from this nonce and the server's.
    const std::string clientNonce = secure ? RandomBytes(kNonceBytes) : "";
    TWriter request;
    request.UInt32(0);                // protocol version
    request.Int32(renew ? 1 : 0);     // issue or renew
    request.Int32(static_cast<std::int32_t>(Security_.Mode));
    if (secure) request.String(clientNonce);
    else request.NullString();
    request.UInt32(Options_.ChannelLifetimeMs);
    TReader reader(RawCall(kOpenSecureChannel, request, Options_.TimeoutMs, "OPN"));
    const TChannelToken token = ReadOpenChannelResponse(reader);
    // Checked before any key is derived: a short nonce from the server would weaken the keys of
    // both directions.
    if (secure && token.ServerNonce.size() != kNonceBytes)
        throw EUAError("The server's nonce for the channel has " + std::to_string(token.ServerNonce.size()) +
                           " bytes, not " + std::to_string(kNonceBytes) + ".",
                       kBadNonceInvalid);
    // Renewal is due after three quarters of the lifetime the server granted, so 3600000 ms gives
    // 2700000. Dividing first keeps the product from exceeding the lifetime and overflowing.
    RenewAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(token.LifetimeMs / 4 * 3);
    InstallKeys(token, clientNonce);
}

// The keys of a new token: the server may still use the one before until it sees the new one used,
// so its keys stay for the receiver; messages go out with the new one from now on.
void TUAClient::InstallKeys(const TChannelToken& token, const std::string& clientNonce) {
    TSymmetricKeys sending, receiving;
    if (Security_.Policy->Secure) {
        // The nonces change places between the two calls, so each direction has its own keys. The
        // server derives the same two the other way round; exchanging the lines would make every
        // chunk fail its check.
        sending = DeriveKeys(*Security_.Policy, token.ServerNonce, clientNonce);
        receiving = DeriveKeys(*Security_.Policy, clientNonce, token.ServerNonce);
    }
    // Channel, token and sending keys change together under SendLock_, so no chunk names the new
    // token while using the old keys.
    std::lock_guard sendGuard(SendLock_);
    {
        std::lock_guard guard(KeysLock_);
        // TokenId_ is still the token before this one. With 5 and 6 in the map, 6 in use and 7
        // arriving, 5 goes and 6 and 7 remain.
        std::erase_if(ReceiveKeys_, [this](const auto& entry) { return entry.first != TokenId_; });
        ReceiveKeys_[token.TokenId] = std::move(receiving);
    }
    ChannelId_ = token.ChannelId;
    TokenId_ = token.TokenId;
    SendKeys_ = std::move(sending);
}

std::uint32_t TUAClient::ChannelToken() {
    std::lock_guard guard(SendLock_);
    return TokenId_;
}

// Waits while a renewal is running and then gives the new time.
std::chrono::steady_clock::time_point TUAClient::RenewalTime() {
    std::lock_guard guard(RenewLock_);
    return RenewAt_;
}

void TUAClient::RenewChannelWhenDue() {
    // Held through the whole renewal: callers that arrive meanwhile wait, see the new time and
    // return, so one due date leads to one renewal.
    std::lock_guard guard(RenewLock_);
    if (std::chrono::steady_clock::now() < RenewAt_) return;
    try {
        OpenChannel(true);
    } catch (const EUABinary& error) {
        // Turned into an EUAError because the publisher thread catches only that around a renewal.
        throw EUAError(std::string("The server sent a malformed channel answer: ") + error.what(), kBadDecodingError);
    }
}

void TUAClient::CreateSession(const TEndpointChoice& choice, const std::vector<TEndpointDescription>& endpoints) {
    const bool secure = Security_.Policy->Secure;
    const std::string clientNonce = RandomBytes(kNonceBytes); // a server may refuse a nonce it has seen before
    TWriter request;
    request.String(kApplicationUri);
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
    request.String(clientNonce);
    if (secure) request.String(Security_.Own.Der);
    else request.NullString();
    request.Double(3600000);
    // The largest answer this side takes, the same limit that ReadLoop enforces.
    request.UInt32(kMaxMessageBytes);
    // This request still goes out with an empty authentication token; the token comes with its
    // answer.
    TReader reader(Call(static_cast<TService>(kCreateSession), request));
    TSessionAnswer answer;
    try {
        answer = ReadCreateSessionResponse(reader);
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed session answer: ") + error.what(), kBadDecodingError);
    }
    // Comes before ActivateSession, so a server that fails these checks never gets the user's name
    // and password.
    if (secure) CheckSessionAnswer(answer, clientNonce, endpoints);
    {
        std::lock_guard guard(Lock_);
        // WriteRequestHeader puts it into every later request, beginning with the one that
        // activates the session.
        AuthenticationToken_ = answer.AuthenticationToken;
    }
    // Tells Disconnect that there is a session to close.
    Session_ = true;
    ActivateSession(choice, answer);
}

// On a secure channel the server proves that it holds its certificate's key, by signing this
// session's nonce; and its endpoints there must be those that GetEndpoints gave without security,
// or someone may have taken the more secure ones out of that answer.
void TUAClient::CheckSessionAnswer(const TSessionAnswer& answer, const std::string& clientNonce,
                                   const std::vector<TEndpointDescription>& endpoints) {
    if (LeafOf(answer.ServerCertificate) != Security_.Server.Der)
        throw EUAError("The server's certificate in its session is not the one of its endpoint.", kBadCertificateInvalid);
    if (answer.ServerNonce.size() < kNonceBytes)
        throw EUAError("The server's session nonce is too short.", kBadNonceInvalid);
    // The signature covers this program's certificate and the nonce made for this session, so one
    // taken from an earlier session does not match.
    if (answer.SignatureAlgorithm != kRsaSha256Uri ||
        !Security_.Server.PublicKey.Verify(Security_.Own.Der + clientNonce, answer.Signature))
        throw EUAError("The server's signature of the session does not match its certificate.",
                       kBadApplicationSignatureInvalid);
    // Each pair of policy and mode in the session's answer must have been in the first list; one
    // new pair is enough to raise. A pair that only the first list has is no reason to.
    const auto offered = Offers(endpoints);
    for (const auto& offer : Offers(answer.Endpoints))
        if (offered.count(offer) == 0)
            throw EUAError("The server's endpoints differ from those it named without security.", kBadSecurityChecksFailed);
}

void TUAClient::ActivateSession(const TEndpointChoice& choice, const TSessionAnswer& answer) {
    TWriter request;
    // Proves to the server that this program holds the key of its certificate. The server's
    // certificate is signed as it came in the answer, with its chain if it has one.
    if (Security_.Policy->Secure)
        WriteSignatureData(request, kRsaSha256Uri, Security_.OwnKey.Sign(answer.ServerCertificate + answer.ServerNonce));
    else
        WriteSignatureData(request, "", "");
    request.Int32(-1); // software certificates
    request.Int32(1);
    request.String("en");
    WriteIdentityToken(request, choice, answer);
    // The signature of the identity token stays empty: neither an anonymous nor a user-name token
    // is signed.
    WriteSignatureData(request, "", "");
    TReader reader(Call(static_cast<TService>(kActivateSession), request));
    ServerNonce_ = reader.ByteString();
}

// The anonymous or user-name token of the chosen policy. A password under a secure token policy
// travels encrypted with the server's certificate, followed by the server's nonce.
void TUAClient::WriteIdentityToken(TWriter& request, const TEndpointChoice& choice, const TSessionAnswer& answer) {
    TWriter token;
    token.String(choice.Token.PolicyId);
    // An empty user name means an anonymous login, for which the policy's id is all the token
    // holds.
    if (Options_.UserName.empty()) {
        request.ExtensionObject(kAnonymousIdentityToken, token);
        return;
    }
    token.String(Options_.UserName);
    if (choice.TokenPolicy->Secure) {
        TCertificate server = Security_.Server;
        // On a channel without security SecureWith never ran, so the endpoint's certificate is
        // read and checked here before a password is encrypted for it.
        if (!Security_.Policy->Secure) {
            server = TCertificate::FromDer(choice.Endpoint.ServerCertificate);
            Options_.Certificates->Check(server, Options_.EndpointUrl);
        }
        // The nonce ties the encrypted password to this session; without it the same bytes could
        // be used again.
        if (answer.ServerNonce.size() < kNonceBytes)
            throw EUAError("The server gave no nonce to encrypt the password with.", kBadNonceInvalid);
        TWriter secret;
        // The length counts password and nonce, so the server can tell where the password ends: 6
        // characters and a nonce of 32 bytes give 38.
        secret.UInt32(static_cast<std::uint32_t>(Options_.Password.size() + answer.ServerNonce.size()));
        secret.Raw(Options_.Password);
        secret.Raw(answer.ServerNonce);
        token.String(server.PublicKey.Encrypt(secret.Bytes()));
        token.String(choice.TokenPolicy->EncryptionAlgorithm);
    } else {
        token.String(Options_.Password);
        // The null algorithm tells the server that the password in this token is not encrypted.
        token.NullString();
    }
    request.ExtensionObject(kUserNameIdentityToken, token);
}

// The publisher copies its handler before each request, so an answer already waited for still goes
// to the handler set before.
void TUAClient::OnPublish(TPublishHandler handler, TFailureHandler failure) {
    std::lock_guard guard(Lock_);
    PublishHandler_ = std::move(handler);
    FailureHandler_ = std::move(failure);
}

// The publisher asks for answers only while this count is above 0. A request already sent is not
// called back.
void TUAClient::SetSubscriptionCount(int count) {
    {
        std::lock_guard guard(Lock_);
        Subscriptions_ = count;
    }
    SubscriptionsChanged_.notify_all();
}

// Keeps one publish request with the server at a time and hands the data changes of its answer to
// the handler. Each answer is acknowledged in the request that follows.
void TUAClient::PublishLoop() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> acknowledgements;
    for (;;) {
        TPublishHandler handler;
        // Fetched before Lock_ is taken. A renewal holds RenewLock_ and then takes Lock_ in
        // RawCall, so the opposite order here could leave two threads waiting for each other.
        const auto renewAt = RenewalTime();
        {
            std::unique_lock guard(Lock_);
            // False means that the renewal time came while there was nothing to publish, so no
            // call would renew the channel.
            const bool publish = SubscriptionsChanged_.wait_until(
                guard, renewAt, [this] { return Stopping_ || Broken_ || Subscriptions_ > 0; });
            if (Stopping_ || Broken_) return;
            handler = PublishHandler_;
            if (!publish) {
                // The renewal sends a request and takes Lock_ itself.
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
            // The last subscription may have ended after the test above, and a timeout only means
            // a quiet server. Both lead back to the wait, which looks at the count again.
            if (error.Status == kBadNoSubscription || error.Status == kBadTimeout) continue;
            if (error.Status != kBadConnectionClosed && error.Status != kBadDecodingError) Fail(error.what(), error.Status);
            return;
        }
        try {
            TReader reader(answer);
            const std::uint32_t subscription = reader.UInt32();
            const std::size_t available = reader.ArrayLength(4);
            // Read only to step past them, like the flag and the time below, since the fields have
            // no other way to be found.
            for (std::size_t i = 0; i < available; ++i) reader.UInt32();
            reader.Boolean();
            const std::uint32_t sequence = reader.UInt32();
            reader.Int64();
            const std::size_t count = reader.ArrayLength();
            std::vector<TNotification> changes;
            for (std::size_t i = 0; i < count; ++i) {
                std::string body;
                // The body of each notification gets a reader of its own, so unknown types and
                // unread fields at the end do not disturb the next one.
                const std::uint32_t type = reader.ExtensionObject(body);
                if (type == kStatusChangeNotification) {
                    TReader status(body);
                    const std::uint32_t code = status.UInt32();
                    // A bad status breaks the whole connection and not just one subscription; the
                    // loop then ends at the test of Broken_ in its next pass.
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
            // An answer without notifications only shows that the subscription lives. Its number
            // belongs to a message still to come and must not be acknowledged.
            if (count > 0) acknowledgements.emplace_back(subscription, sequence);
            // Runs on this thread without a lock, so the handler may make calls, but the next
            // publish request waits until it returns. It must not call Disconnect, which would
            // join this very thread.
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
        // Does nothing when the reader has already reported the break, so the handler hears of it
        // once.
        Fail("The channel could not be renewed: " + std::string(error.what()), error.Status);
        return false;
    }
}

// Ends both threads and closes the socket. Each step tests whether there is something to end, so
// it may run after a partly failed opening or twice in a row.
void TUAClient::StopThreads() {
    {
        std::lock_guard guard(Lock_);
        // Set before the socket is shut down, so the error this causes in the reader does not
        // reach the failure handler.
        Stopping_ = true;
    }
    SubscriptionsChanged_.notify_all();
    // Wakes the reader from recv. The descriptor is closed only after both threads have ended, or
    // its number could be given to another file while they still use it.
    if (Socket_ >= 0) shutdown(Socket_, SHUT_RDWR);
    if (Reader_.joinable()) Reader_.join();
    {
        std::lock_guard guard(Lock_);
        // Set here as well for the case that no reader ran. It releases callers in Await, among
        // them the publisher, whose join below might otherwise take up to two minutes.
        Broken_ = true;
        BrokenText_ = "The connection to the server is closed.";
        BrokenStatus_ = kBadConnectionClosed;
    }
    Answered_.notify_all();
    if (Publisher_.joinable()) Publisher_.join();
    if (Socket_ >= 0) close(Socket_);
    Socket_ = -1;
}

// Sent without an entry in Pending_ and without waiting: the server answers by closing the
// connection.
void TUAClient::CloseChannel() {
    TWriter header;
    std::uint32_t requestId = 0;
    {
        std::lock_guard guard(Lock_);
        WriteRequestHeader(header, 0);
        requestId = ++RequestId_;
    }
    SendChunks("CLO", requestId, kCloseSecureChannel, header);
}

void TUAClient::Disconnect() {
    // Nothing is open, as before the first connection or after a failed one, so the call has no
    // effect.
    if (Socket_ < 0) return;
    bool broken = false;
    {
        std::lock_guard guard(Lock_);
        // A broken connection gets no farewell, as no answer could come back.
        broken = Broken_;
        Stopping_ = true;
        Subscriptions_ = 0;
    }
    SubscriptionsChanged_.notify_all();
    if (!broken) {
        try {
            if (Session_) {
                TWriter request;
                request.Boolean(true);
                // Waits at most 2 seconds, so that a silent server does not hold up the end: 5000
                // ms becomes 2000, while 500 stays 500.
                Call(kCloseSession, request, std::min(Options_.TimeoutMs, 2000));
            }
            // Comes after the session's end, whose request still needs the channel.
            CloseChannel();
        } catch (const EUAError&) {
            // The server is gone; the socket closes all the same.
        }
    }
    Session_ = false;
    // Needed after a break too, since the threads have ended or are ending but are not joined yet.
    StopThreads();
}

} // namespace kq::links::opc::ua
