// The OPC UA client on secure channels to node-opcua's servers: every policy and mode, the endpoint
// a connection takes by itself or why none fits, certificates not trusted or trusted, user names
// with right and wrong passwords, what travels on the wire, a value of many chunks each way, the
// renewal of the channel's token with new keys, and a peer whose messages skip a sequence number.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "links/opc/ua/ua_client.h"
#include "tests/links/opcua/opcua_test_support.h"
#include "tests/links/opcua/secure/secure_test_support.h"

namespace kq::links::opc::ua {
namespace {

// The value of one node, read through the client alone.
TDataValue ReadValue(TUAClient& client, const std::string& nodeId) {
    TNodeId node;
    EXPECT_TRUE(ParseNodeId(nodeId, node));
    TWriter request;
    // The fields follow the order of the Read service: a maximum age of 0, the timestamps wanted,
    // then an array of one node. The order matters more than the names, as the writer puts down
    // bare values without tags.
    request.Double(0);
    request.Int32(0);
    request.Int32(1);
    request.NodeId(node);
    request.UInt32(13); // Value
    // No index range, then an empty data encoding (namespace 0 and no name): the whole value in
    // its default encoding.
    request.NullString();
    request.UInt16(0);
    request.NullString();
    // Call gives the body of the answer. A wrong count of results is reported without stopping, so
    // the caller still gets whatever DataValue decodes and checks its Status itself.
    TReader reader(client.Call(kRead, request));
    EXPECT_EQ(reader.ArrayLength(), 1u);
    return reader.DataValue();
}

// Builds the options that the tests share. The defaults leave the choice to the client: no policy
// name gives a null Policy (any), Invalid is any mode, and a null store means a connection without
// certificates. AllowPlainPassword keeps its own default, so a test that wants a readable password
// has to set it afterwards.
TUAOptions Options(const std::string& url, const std::shared_ptr<TCertificateStore>& store, const char* policy = nullptr,
                   TSecurityMode mode = TSecurityMode::Invalid, bool user = false) {
    TUAOptions options;
    options.EndpointUrl = url;
    options.TimeoutMs = 5000;
    options.Certificates = store;
    options.Policy = policy != nullptr ? PolicyByName(policy) : nullptr;
    options.Mode = mode;
    if (user) {
        options.UserName = kTestUser;
        options.Password = kTestPassword;
    }
    return options;
}

// One policy and mode to ask for by name. Secure also decides the identity, because the
// SignAndEncrypt server turns anonymous sessions away.
struct TSecureCase {
    bool Secure; // the SignAndEncrypt server, with its user; else the open server, anonymous
    const char* Policy;
    TSecurityMode Mode;
};

// Writes a one-dimensional array of doubles to a node through the client alone; answers its status.
std::uint32_t WriteDoubles(TUAClient& client, const std::string& nodeId, const std::vector<double>& values) {
    TNodeId node;
    EXPECT_TRUE(ParseNodeId(nodeId, node));
    TVariant value;
    // The variant needs its type and its array flag set along with Numbers; the flag makes it an
    // array even when values holds one element or none.
    value.Type = kDouble;
    value.IsArray = true;
    value.Numbers = values;
    TWriter request;
    // One node to write: its ID, the attribute, no index range, then the value. Without a range
    // the write replaces the whole array.
    request.Int32(1);
    request.NodeId(node);
    request.UInt32(13); // Value
    request.NullString();
    request.DataValue(value);
    // The answer holds one status for each node written, so the single UInt32 after the length is
    // this node's result. A failure of the whole call does not show in it.
    TReader reader(client.Call(kWrite, request));
    EXPECT_EQ(reader.ArrayLength(), 1u);
    return reader.UInt32();
}

// A relay between the client and a server that keeps every byte the client sends.
class TRecordingRelay {
public:
    // The relay listens before its thread starts, so Url is good as soon as the constructor
    // returns. The target address is dereferenced unchecked: the URL given must be one that
    // ParseEndpointUrl can read.
    explicit TRecordingRelay(const std::string& target) : Target_(*ParseEndpointUrl(target)) {
        Listener_ = ListenOnLoopback(Port_);
        Thread_ = std::thread([this] { Run(); });
    }
    // The order counts: the thread polls the listener and may accept on it, so it has to end
    // before the listener is closed. It sees Stop_ after at most one poll timeout of 20 ms, unless
    // a transfer holds it up.
    ~TRecordingRelay() {
        Stop_ = true;
        Thread_.join();
        close(Listener_);
    }
    std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(Port_); }
    // Answers a copy made under the lock, since the relay's thread may be appending at that
    // moment.
    std::string Sent() {
        std::lock_guard guard(Lock_);
        return Sent_;
    }

private:
    struct TPair {
        int Client, Server;
    };
    // Opens the server side for a client that came in. Just the port of Target_ is used and the
    // address is always loopback, so the relay serves servers on this machine alone.
    void Accept() {
        const int client = accept(Listener_, nullptr, nullptr);
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(Target_.Port)));
        if (client >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            Pairs_.push_back({client, server});
    }
    // Moves what one side sent to the other; false when that side closed.
    bool Forward(int from, int to, bool fromClient) {
        char buffer[65536];
        const ssize_t got = recv(from, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        // The bytes are kept before they are passed on. Once the client has an answer, the request
        // that led to it is therefore already in Sent_.
        if (fromClient) {
            std::lock_guard guard(Lock_);
            Sent_.append(buffer, static_cast<std::size_t>(got));
        }
        // MSG_NOSIGNAL turns a write to a closed socket into an error here, where a SIGPIPE would
        // end the whole test program. A partial send counts as a closed side too.
        return send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) == got;
    }
    void Run() {
        while (!Stop_) {
            // The listener has index 0 and pair i has its client at 1 + 2i and its server at 2 +
            // 2i. With two pairs there are five entries, and the second pair stands at 3 and 4.
            std::vector<pollfd> waiting{{Listener_, POLLIN, 0}};
            for (const TPair& pair : Pairs_) {
                waiting.push_back({pair.Client, POLLIN, 0});
                waiting.push_back({pair.Server, POLLIN, 0});
            }
            if (poll(waiting.data(), waiting.size(), 20) <= 0) continue;
            // Counted before Accept, which may append a pair that this round did not poll. Looping
            // up to the new size would read past the end of waiting.
            const std::size_t polled = Pairs_.size();
            if (waiting[0].revents != 0) Accept();
            for (std::size_t i = 0; i < polled; ++i) {
                const TPair pair = Pairs_[i];
                bool open = true;
                if (waiting[1 + 2 * i].revents != 0) open = Forward(pair.Client, pair.Server, true);
                // Skipped when the client side has just closed, as both sockets of the pair are
                // about to go.
                if (open && waiting[2 + 2 * i].revents != 0) open = Forward(pair.Server, pair.Client, false);
                if (!open) {
                    close(pair.Client);
                    close(pair.Server);
                    // A closed pair is marked and erased after the loop; erasing it here would
                    // shift the later pairs away from their entries in waiting.
                    Pairs_[i].Client = Pairs_[i].Server = -1;
                }
            }
            std::erase_if(Pairs_, [](const TPair& pair) { return pair.Client < 0; });
        }
        // Connections still open when the relay stops are closed here, by the thread that owns
        // Pairs_.
        for (const TPair& pair : Pairs_) {
            close(pair.Client);
            close(pair.Server);
        }
    }
    TEndpointAddress Target_;
    int Listener_ = -1, Port_ = 0;
    // Touched by the relay's thread alone, so it needs no lock. Lock_ guards Sent_, which the test
    // reads from its own thread.
    std::vector<TPair> Pairs_;
    std::atomic<bool> Stop_ = false;
    std::mutex Lock_;
    std::string Sent_;
    std::thread Thread_;
};

// Asks for each combination by name and checks that the client reports it as the one in use. The
// text in the Name node differs between the two servers, so the read also proves that the intended
// server answered.
TEST(OPCUASecureChannel, ConnectsWithEveryPolicyAndMode) {
    const auto trusting = TTestStore::Trusting();
    const TSecureCase cases[] = {
        {true, "Basic256Sha256", TSecurityMode::SignAndEncrypt},
        {true, "Aes128_Sha256_RsaOaep", TSecurityMode::SignAndEncrypt},
        {false, "Basic256Sha256", TSecurityMode::Sign},
        {false, "Aes128_Sha256_RsaOaep", TSecurityMode::Sign},
        {false, "None", TSecurityMode::None},
    };
    for (const TSecureCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.Policy) + " " + ModeName(entry.Mode));
        TUAClient client;
        const std::string url = entry.Secure ? SecureServerUrl() : OpenServerUrl();
        ASSERT_NO_THROW(client.Connect(Options(url, trusting->Store, entry.Policy, entry.Mode, entry.Secure)));
        EXPECT_STREQ(client.Policy().Name, entry.Policy);
        EXPECT_EQ(client.Mode(), entry.Mode);
        const TDataValue name = ReadValue(client, "ns=1;s=Name");
        EXPECT_EQ(name.Status, 0u);
        // An assertion that stops the test, because the next line indexes the first text.
        ASSERT_EQ(name.Value.Texts.size(), 1u);
        EXPECT_EQ(name.Value.Texts[0], entry.Secure ? "secure" : "open");
        client.Disconnect();
    }
}

// What a connection is given and what it should settle on. The first five fields after the name
// are the request, the last two the endpoint expected.
struct TChoiceCase {
    const char* Name;
    bool Secure; // the SignAndEncrypt server, else the open one
    bool User;
    bool Certificates;
    const char* Policy; // asked for; none: any
    TSecurityMode Mode; // asked for; Invalid: any
    const char* ChosenPolicy;
    TSecurityMode ChosenMode;
};

// Without a policy and mode, a connection takes the most secure endpoint that takes its identity;
// without certificates, security None only.
TEST(OPCUASecureChannel, TakesTheMostSecureEndpointThatFits) {
    const auto trusting = TTestStore::Trusting();
    // "open, mode asked" logs in with a password at security None and still connects without
    // AllowPlainPassword: the store is there, so the token itself can be encrypted. The same login
    // without certificates is refused in SaysWhyNoEndpointFits.
    const TChoiceCase cases[] = {
        {"open, anonymous", false, false, true, nullptr, TSecurityMode::Invalid, "Basic256Sha256", TSecurityMode::Sign},
        {"open, user", false, true, true, nullptr, TSecurityMode::Invalid, "Basic256Sha256", TSecurityMode::Sign},
        {"open, without certificates", false, false, false, nullptr, TSecurityMode::Invalid, "None", TSecurityMode::None},
        {"open, policy asked", false, false, true, "Aes128_Sha256_RsaOaep", TSecurityMode::Invalid,
         "Aes128_Sha256_RsaOaep", TSecurityMode::Sign},
        {"open, mode asked", false, true, true, nullptr, TSecurityMode::None, "None", TSecurityMode::None},
        {"secure, user", true, true, true, nullptr, TSecurityMode::Invalid, "Basic256Sha256",
         TSecurityMode::SignAndEncrypt},
    };
    for (const TChoiceCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        TUAOptions options = Options(entry.Secure ? SecureServerUrl() : OpenServerUrl(),
                                     entry.Certificates ? trusting->Store : nullptr, entry.Policy, entry.Mode, entry.User);
        TUAClient client;
        ASSERT_NO_THROW(client.Connect(options));
        EXPECT_STREQ(client.Policy().Name, entry.ChosenPolicy);
        EXPECT_EQ(client.Mode(), entry.ChosenMode);
        // A read shows that the chosen endpoint carries a working session, beyond being reported
        // by the getters.
        EXPECT_EQ(ReadValue(client, "ns=1;s=Counter").Status, 0u);
    }
}

// A connection that must fail, with the status and a part of the message expected. The policy is
// left open throughout, which is why one of the texts says "(any)".
struct TRefusalCase {
    const char* Name;
    bool Secure;
    bool User;
    bool Certificates;
    TSecurityMode Mode;
    std::uint32_t Status;
    const char* Text;
};

// Two of the cases end in a rejected identity and two in a rejected policy, so the status alone
// does not tell the reasons apart; the text is checked as well. In the last case the missing
// certificates leave security None, where the password would travel readable, and
// AllowPlainPassword is not set.
TEST(OPCUASecureChannel, SaysWhyNoEndpointFits) {
    const auto trusting = TTestStore::Trusting();
    const TRefusalCase cases[] = {
        {"anonymous where a user must log in", true, false, true, TSecurityMode::Invalid, kBadIdentityTokenRejected,
         "does not accept anonymous sessions."},
        {"no certificates for a secure server", true, true, false, TSecurityMode::Invalid, kBadSecurityPolicyRejected,
         "offers no endpoint with a security policy this program supports (None)."},
        {"a mode the server does not offer", false, false, true, TSecurityMode::SignAndEncrypt,
         kBadSecurityPolicyRejected, "offers no endpoint with security policy (any) and mode SignAndEncrypt."},
        {"a password readable on the wire, not allowed", false, true, false, TSecurityMode::Invalid,
         kBadIdentityTokenRejected, "takes the password only where it travels readable"},
    };
    for (const TRefusalCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        TUAClient client;
        try {
            client.Connect(Options(entry.Secure ? SecureServerUrl() : OpenServerUrl(),
                                   entry.Certificates ? trusting->Store : nullptr, nullptr, entry.Mode, entry.User));
            // This records a failure without throwing, so the loop goes on with the next case.
            ADD_FAILURE() << "connected";
        } catch (const EUAError& error) {
            EXPECT_EQ(error.Status, entry.Status) << StatusName(error.Status);
            EXPECT_NE(std::string(error.what()).find(entry.Text), std::string::npos) << error.what();
        }
    }
}

// Starts from a store that does not trust the server, then trusts the certificate and connects
// again with the same client and options. That checks two things: a refused Connect leaves the
// client usable, and the client sees the new trust through the shared store.
TEST(OPCUASecureChannel, RefusesAServerCertificateUntilItIsTrusted) {
    TTestStore store;
    const TUAOptions options = Options(SecureServerUrl(), store.Store, nullptr, TSecurityMode::Invalid, true);
    const TCertificate certificate = ServerCertificate(SecureServerUrl());
    TUAClient client;
    try {
        client.Connect(options);
        ADD_FAILURE() << "connected";
    } catch (const EUAError& error) {
        EXPECT_EQ(error.Status, kBadCertificateUntrusted);
        const std::string text = error.what();
        // rfind from position 0 matches at the start of the text only, so this checks a prefix.
        // The thumbprint and the folder after it tell the reader which certificate is meant and
        // where trusted ones are kept.
        EXPECT_EQ(text.rfind("The certificate of the server at " + SecureServerUrl() + " is not trusted: ", 0), 0u) << text;
        EXPECT_NE(text.find(certificate.ThumbprintText()), std::string::npos) << text;
        EXPECT_NE(text.find(store.Store->TrustedFolder().string()), std::string::npos) << text;
    }
    store.Store->Trust(certificate);
    ASSERT_NO_THROW(client.Connect(options));
    EXPECT_EQ(ReadValue(client, "ns=1;s=Name").Value.Texts, std::vector<std::string>{"secure"});
}

struct TPasswordCase {
    const char* Name;
    bool Secure;
    TSecurityMode Mode;
};

// The server's own status comes back for a wrong password, however it travelled.
TEST(OPCUASecureChannel, RefusesAWrongPasswordWithTheServersStatus) {
    const auto trusting = TTestStore::Trusting();
    // With the store given, the third case has its password encrypted although the channel has no
    // security. The server must be able to decrypt it to answer with its status for a wrong
    // password.
    const TPasswordCase cases[] = {
        {"encrypted channel", true, TSecurityMode::SignAndEncrypt},
        {"signed channel", false, TSecurityMode::Sign},
        {"encrypted token on a channel without security", false, TSecurityMode::None},
    };
    for (const TPasswordCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        TUAOptions options =
            Options(entry.Secure ? SecureServerUrl() : OpenServerUrl(), trusting->Store, nullptr, entry.Mode, true);
        // The user name stays right, so the password is the one reason for the refusal.
        options.Password = "wrong-secret";
        TUAClient client;
        try {
            client.Connect(options);
            ADD_FAILURE() << "connected";
        } catch (const EUAError& error) {
            EXPECT_EQ(error.Status, 0x801F0000u) << error.what(); // BadUserAccessDenied
            // Looks for the tail of "wrong-secret": the message must not repeat the password, even
            // in part.
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
        }
    }
}

struct TWireCase {
    const char* Name;
    bool Secure;
    TSecurityMode Mode;
    bool Certificates;
    bool AllowPlainPassword;
    bool Connects;
    bool Readable; // the password stands on the wire as it is
};

// What the client sends, through a relay that keeps it: the password never stands in it readable,
// unless the caller allowed that where the server takes it no other way.
TEST(OPCUASecureChannel, PutsThePasswordOnTheWireReadableOnlyWhereAllowed) {
    const auto trusting = TTestStore::Trusting();
    // The last two cases differ in AllowPlainPassword alone. The last is also the control for the
    // others: the password must be found there, which shows that the relay sees the login and that
    // the search works.
    const TWireCase cases[] = {
        {"encrypted channel", true, TSecurityMode::Invalid, true, false, true, false},
        {"signed channel, token encrypted", false, TSecurityMode::Sign, true, false, true, false},
        {"no security, token encrypted", false, TSecurityMode::None, true, false, true, false},
        {"no way to encrypt, not allowed", false, TSecurityMode::None, false, false, false, false},
        {"no way to encrypt, allowed", false, TSecurityMode::None, false, true, true, true},
    };
    for (const TWireCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        // A new relay for each case, so that Sent holds the bytes of this case and no others.
        TRecordingRelay relay(entry.Secure ? SecureServerUrl() : OpenServerUrl());
        TUAOptions options = Options(relay.Url(), entry.Certificates ? trusting->Store : nullptr, nullptr, entry.Mode, true);
        options.AllowPlainPassword = entry.AllowPlainPassword;
        {
            // The client's scope ends before the recording is read, so its exchange is over by
            // then.
            TUAClient client;
            if (entry.Connects) {
                ASSERT_NO_THROW(client.Connect(options));
                EXPECT_EQ(ReadValue(client, "ns=1;s=Counter").Status, 0u);
            } else {
                EXPECT_THROW(client.Connect(options), EUAError);
            }
        }
        const std::string sent = relay.Sent();
        // Guards the next check: an empty recording would hold no password either and would pass
        // for the wrong reason.
        EXPECT_GT(sent.size(), 100u);
        EXPECT_EQ(sent.find(kTestPassword) != std::string::npos, entry.Readable);
    }
}

// 160 kB of doubles, many chunks each way, each chunk signed and encrypted on its own. The server
// serves every test program of the run: the value goes back as it was.
TEST(OPCUASecureChannel, CarriesAValueOfManyChunksEachWay) {
    const auto trusting = TTestStore::Trusting();
    TUAClient client;
    client.Connect(Options(SecureServerUrl(), trusting->Store, "Aes128_Sha256_RsaOaep", TSecurityMode::SignAndEncrypt, true));
    TDataValue big = ReadValue(client, "ns=1;s=Big");
    // Stops the test before the last element is indexed. 20000 doubles of 8 bytes make 160000
    // bytes.
    ASSERT_EQ(big.Value.Numbers.size(), 20000u);
    // 19999 / 4.0 is 4999.75, which a double holds exactly, so comparing for equality is sound.
    EXPECT_EQ(big.Value.Numbers[19999], 19999 / 4.0);
    const std::vector<double> served = big.Value.Numbers;
    std::vector<double> values = served;
    // The negated values differ from those served, so the read that follows cannot pass on the old
    // array.
    for (double& value : values) value = -value;
    EXPECT_EQ(WriteDoubles(client, "ns=1;s=Big", values), 0u);
    big = ReadValue(client, "ns=1;s=Big");
    EXPECT_EQ(big.Value.Numbers, values);
    // The checks before this one do not stop the test, so a failed comparison still reaches this
    // write and later tests find the original value.
    EXPECT_EQ(WriteDoubles(client, "ns=1;s=Big", served), 0u);
}

// node-opcua grants the short lifetime asked for and drops a token soon after it ends: the client
// renews in time, with new keys on both sides, and the server takes each new token.
TEST(OPCUASecureChannel, RenewsItsTokenWithNewKeys) {
    const auto trusting = TTestStore::Trusting();
    TUAOptions options = Options(SecureServerUrl(), trusting->Store, "Basic256Sha256", TSecurityMode::SignAndEncrypt, true);
    // Four seconds leave room for a renewal within the ten seconds that ExpectTwoRenewals waits
    // for each. The second renewal starts from a token that was itself renewed, and the read after
    // each one travels under the new keys.
    options.ChannelLifetimeMs = 4000;
    TUAClient client;
    client.Connect(options);
    ExpectTwoRenewals(client, [&] { return ReadValue(client, "ns=1;s=Name").Status == 0; });
}

// A peer that answers the handshake and OpenSecureChannel (security None) and then the first
// request with a message whose sequence number skips ahead.
class TSkippingPeer {
public:
    TSkippingPeer() {
        Listener_ = ListenOnLoopback(Port_);
        Thread_ = std::thread([this] { Serve(); });
    }
    // Shutting the listener down wakes a thread still waiting in accept, so the join returns even
    // if no client came. With a client connected, Serve ends when that client closes, so the
    // client has to be gone before the peer.
    ~TSkippingPeer() {
        shutdown(Listener_, SHUT_RDWR);
        Thread_.join();
        close(Listener_);
    }
    std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(Port_); }

private:
    // One message of the client; false when it closed.
    static bool Receive(int peer, std::string& message) {
        // The header is 8 bytes: four for the type and chunk flag, four for the size, which counts
        // the header too. A size of 28 leaves 20 bytes to read. MSG_WAITALL gathers a message that
        // TCP delivers in pieces. The header stays in message, so the offsets in Serve count from
        // its start.
        message.assign(8, '\0');
        if (recv(peer, message.data(), 8, MSG_WAITALL) != 8) return false;
        const std::uint32_t size = TReader(message.substr(4, 4)).UInt32();
        message.resize(size);
        return recv(peer, message.data() + 8, size - 8, MSG_WAITALL) == static_cast<ssize_t>(size - 8);
    }
    // Builds a whole message in one chunk: header, the security part the caller gives, sequence
    // number and request ID, the type of the answer, a response header without errors, then body.
    // The caller chooses the sequence number, which is how the skip is made.
    static void Reply(int peer, const std::string& type, const TWriter& security, std::uint32_t sequence,
                      std::uint32_t requestId, std::uint32_t answer, const TWriter& body) {
        TWriter chunk;
        chunk.Raw(type);
        // Room for the size, filled in at offset 4 once the length of the chunk is known.
        chunk.UInt32(0);
        chunk.UInt32(1); // channel
        chunk.Raw(security.Bytes());
        chunk.UInt32(sequence);
        chunk.UInt32(requestId);
        chunk.NodeId(NumericNode(answer));
        chunk.Int64(0);
        chunk.UInt32(0);
        chunk.UInt32(0); // Good
        chunk.Byte(0);
        chunk.Int32(-1);
        chunk.EmptyExtensionObject();
        chunk.Raw(body.Bytes());
        chunk.PatchUInt32(4, static_cast<std::uint32_t>(chunk.Size()));
        // The result is not needed: if the client has gone, the next Receive fails and Serve comes
        // to its end.
        [[maybe_unused]] const ssize_t sent = send(peer, chunk.Bytes().data(), chunk.Size(), MSG_NOSIGNAL);
    }
    void Serve() {
        const int peer = accept(Listener_, nullptr, nullptr);
        if (peer < 0) return;
        std::string message;
        if (Receive(peer, message)) { // Hello
            TWriter acknowledge;
            acknowledge.Raw("ACKF");
            // 28 is the 8 bytes of header plus five numbers of 4 bytes: the protocol version, the
            // two buffer sizes, and two limits where 0 means none.
            acknowledge.UInt32(28);
            for (std::uint32_t value : {0u, 65536u, 65536u, 0u, 0u}) acknowledge.UInt32(value);
            [[maybe_unused]] const ssize_t sent = send(peer, acknowledge.Bytes().data(), acknowledge.Size(), MSG_NOSIGNAL);
        }
        if (Receive(peer, message)) { // OpenSecureChannel
            // Offset 12 is past the type, the size and the channel ID. The asymmetric header has
            // texts of varying length, so it must be read through to reach the sequence number,
            // which is dropped, and the request ID after it.
            TReader reader(message, 12);
            ReadAsymmetricHeader(reader);
            reader.UInt32();
            const std::uint32_t requestId = reader.UInt32();
            TWriter security;
            WriteAsymmetricHeader(security, {kSecurityPolicyNoneUri, "", ""});
            TWriter token;
            // The protocol version, then channel 1 and token 1, the same numbers that Reply and
            // the later message carry. The lifetime below is ten minutes in milliseconds, so no
            // renewal gets in between.
            for (std::uint32_t value : {0u, 1u, 1u}) token.UInt32(value);
            token.Int64(0);
            token.UInt32(600000);
            token.NullString();
            Reply(peer, "OPNF", security, 1, requestId, 449, token);
        }
        if (Receive(peer, message)) { // the first request: GetEndpoints
            // In this message the security part is a token ID of 4 bytes, so the request ID stands
            // at a fixed place: 4 for the type, then size, channel, token and sequence number at 4
            // each make 20.
            TReader reader(message, 20);
            const std::uint32_t requestId = reader.UInt32();
            TWriter security;
            security.UInt32(1); // token
            TWriter none;
            none.Int32(0);
            // Sequence number 5 where 2 would follow the 1 sent before. The request ID, channel
            // and token fit and the body is a well-formed empty list, which leaves the sequence
            // number as the one thing to refuse.
            Reply(peer, "MSGF", security, 5, requestId, 431, none);
        }
        // Holds the connection open until the client closes it, so that the client's error comes
        // from the message and not from a lost connection.
        while (Receive(peer, message)) {
        }
        close(peer);
    }
    int Listener_ = -1, Port_ = 0;
    std::thread Thread_;
};

TEST(OPCUASecureChannel, RefusesAMessageThatSkipsASequenceNumber) {
    // Declared before the client so that it is destroyed after it: the peer's destructor waits for
    // a thread that runs until the client has closed.
    TSkippingPeer peer;
    TUAClient client;
    try {
        client.Connect(Options(peer.Url(), nullptr));
        ADD_FAILURE() << "connected";
    } catch (const EUAError& error) {
        EXPECT_EQ(error.Status, kBadSequenceNumberInvalid) << error.what();
        // The text names both numbers, 5 and the 1 of the OpenSecureChannel answer: the count runs
        // on from one kind of message to the next.
        EXPECT_STREQ(error.what(), "The server's message has sequence number 5 after 1.");
    }
}

} // namespace
} // namespace kq::links::opc::ua
