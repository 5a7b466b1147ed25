#pragma once
// A client of the OPC UA binary protocol over TCP: the Hello/Acknowledge handshake, a secure
// channel, a session, and service requests answered by request id. A connection first asks the
// server for its endpoints over a channel without security and takes the most secure endpoint it
// supports (or the policy and mode it is given); a secure channel signs, or signs and encrypts,
// every message with keys derived from both sides' nonces, checks the server's certificate against
// the trusted ones and the server's signatures and sequence numbers. The session is anonymous or
// logs in with a user name, whose password travels encrypted with the server's certificate where
// the token's policy asks it, and readable only where the caller allows that. A receiver thread
// reads the server's messages; every wait for an answer is bounded by the time-out. The publish
// thread keeps one Publish request outstanding while subscriptions exist and hands the data
// changes to the handler; while there are none, it renews the channel's token when due, so that an
// idle connection outlives the token's lifetime. Any failure raises EUAError with an OPC UA status
// code.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/opc/ua/ua_binary.h"
#include "links/opc/ua/ua_certificate.h"
#include "links/opc/ua/ua_discovery.h"
#include "links/opc/ua/ua_security.h"
#include "links/opc/ua/ua_status.h"

namespace kq::links::opc::ua {

// The encoding ids of the services' requests; each answer's id is the request's plus 3.
enum TService : std::uint32_t {
    kCloseSession = 473, kBrowse = 527, kBrowseNext = 533, kRead = 631, kWrite = 673,
    kCreateMonitoredItems = 751, kSetMonitoringMode = 769, kDeleteMonitoredItems = 781,
    kCreateSubscription = 787, kModifySubscription = 793, kSetPublishingMode = 799, kPublish = 826,
    kDeleteSubscriptions = 847,
};

struct TUAOptions {
    std::string EndpointUrl; // opc.tcp://host:port[/path]
    std::string UserName;    // empty: anonymous
    std::string Password;
    int TimeoutMs = 10000;
    int ConnectTimeoutMs = 0; // how long the server's host may take to take the connection; 0: TimeoutMs
    std::uint32_t ChannelLifetimeMs = 3600000; // the channel's token is renewed at three quarters of it
    // The security policy and mode to connect with; none: chosen from the server's endpoints.
    const TSecurityPolicy* Policy = nullptr;
    TSecurityMode Mode = TSecurityMode::Invalid;
    // Lets the password travel readable on the wire: in a token without encryption on a channel
    // without encryption.
    bool AllowPlainPassword = false;
    // This program's certificate and the trusted server certificates; without them, security None
    // only and no encrypted password.
    std::shared_ptr<TCertificateStore> Certificates{};
};

struct TNotification {
    std::uint32_t ClientHandle = 0;
    TDataValue Value;
};

class TUAClient {
public:
    using TPublishHandler = std::function<void(std::uint32_t subscriptionId, const std::vector<TNotification>&)>;
    using TFailureHandler = std::function<void(const EUAError&)>;

    TUAClient() = default;
    ~TUAClient();
    TUAClient(const TUAClient&) = delete;
    TUAClient& operator=(const TUAClient&) = delete;

    void Connect(const TUAOptions& options);
    // A channel without security and without a session, for the discovery services.
    void OpenDiscovery(const std::string& url, int timeoutMs);
    // Closes the session and the channel, as far as the server still answers.
    void Disconnect();
    // Sends one service request (its body after the request header) and answers the response body
    // after the response header; raises for a service fault or a bad service result.
    std::string Call(TService service, const TWriter& body, int timeoutMs = 0);
    // The time-out of Call when none is given.
    int Timeout() const { return Options_.TimeoutMs; }
    // The id of the secure channel's current token; it changes with each renewal.
    std::uint32_t ChannelToken();
    // The security of the connected channel.
    const TSecurityPolicy& Policy() const { return *Security_.Policy; }
    TSecurityMode Mode() const { return Security_.Mode; }

    void OnPublish(TPublishHandler handler, TFailureHandler failure);
    // The count of subscriptions that want Publish requests.
    void SetSubscriptionCount(int count);

private:
    struct TPending {
        bool Done = false;
        std::string Body;
        std::uint32_t Status = 0;
        std::string Error;
    };
    // The channel's security: policy and mode, the certificates and this program's key.
    struct TChannelSecurity {
        const TSecurityPolicy* Policy = &PolicyNone();
        TSecurityMode Mode = TSecurityMode::None;
        TCertificate Server, Own;
        TRsaKey OwnKey;
    };
    void Open(const TEndpointAddress& address);
    void Opening(const std::function<void()>& steps);
    void OpenSocket(const std::string& host, const std::string& port);
    void Handshake();
    void OpenChannel(bool renew = false);
    void InstallKeys(const TChannelToken& token, const std::string& clientNonce);
    void RenewChannelWhenDue();
    std::chrono::steady_clock::time_point RenewalTime();
    void SecureWith(const TEndpointChoice& choice);
    void CreateSession(const TEndpointChoice& choice, const std::vector<TEndpointDescription>& endpoints);
    void CheckSessionAnswer(const TSessionAnswer& answer, const std::string& clientNonce,
                            const std::vector<TEndpointDescription>& endpoints);
    void ActivateSession(const TEndpointChoice& choice, const TSessionAnswer& answer);
    void WriteIdentityToken(TWriter& request, const TEndpointChoice& choice, const TSessionAnswer& answer);
    void SendChunks(const char* type, std::uint32_t requestId, std::uint32_t encodingId, const TWriter& body);
    std::string SecureChunk(const char* type, char chunkType, const std::string& plain);
    std::string OpenChunk(const std::string& chunk);
    void CheckSequence(std::uint32_t sequence);
    void CloseChannel();
    std::string Await(std::uint32_t requestId, int timeoutMs);
    std::string RawCall(std::uint32_t encodingId, const TWriter& request, int timeoutMs, const char* type = "MSG");
    void WriteRequestHeader(TWriter& writer, int timeoutMs);
    void ReadLoop();
    std::string ReadMessage(char (&type)[4], char& chunk);
    void Fail(const std::string& message, std::uint32_t status);
    void PublishLoop();
    bool RenewIdleChannel();
    void StopThreads();

    TUAOptions Options_;
    int Socket_ = -1;
    std::uint32_t SendBufferSize_ = 8192;
    std::uint32_t MaxRequestBytes_ = 0, MaxRequestChunks_ = 0; // as the server acknowledged; 0: no limit
    std::uint32_t ChannelId_ = 0, TokenId_ = 0;
    std::mutex RenewLock_;
    std::chrono::steady_clock::time_point RenewAt_;
    std::uint32_t SequenceNumber_ = 0, RequestId_ = 0;
    TNodeId AuthenticationToken_;
    std::string ServerNonce_;
    bool Session_ = false;
    TChannelSecurity Security_;
    TSymmetricKeys SendKeys_; // under SendLock_
    std::mutex KeysLock_;
    std::map<std::uint32_t, TSymmetricKeys> ReceiveKeys_; // by token: the current one and the one before
    std::optional<std::uint32_t> LastSequence_;           // of the server, for the receiver thread

    std::mutex SendLock_;
    std::mutex Lock_;
    std::condition_variable Answered_;
    std::map<std::uint32_t, TPending> Pending_;
    std::map<std::uint32_t, std::string> Partial_; // chunks of a message not yet final
    bool Broken_ = false;
    std::string BrokenText_;
    std::uint32_t BrokenStatus_ = 0;
    std::thread Reader_;

    std::thread Publisher_;
    bool Stopping_ = false;
    int Subscriptions_ = 0;
    std::condition_variable SubscriptionsChanged_;
    TPublishHandler PublishHandler_;
    TFailureHandler FailureHandler_;
};

// The name of a status code ("BadNodeIdUnknown"), or its hexadecimal form.
std::string StatusName(std::uint32_t status);

} // namespace kq::links::opc::ua
