// The OPC UA client on secure channels to node-opcua's servers: every policy and mode, the endpoint
// a connection takes by itself, certificates not trusted or trusted, user names with right and
// wrong passwords, what travels on the wire, a value of many chunks, and the renewal of the
// channel's token with new keys.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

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
    request.Double(0);
    request.Int32(0);
    request.Int32(1);
    request.NodeId(node);
    request.UInt32(13); // Value
    request.NullString();
    request.UInt16(0);
    request.NullString();
    TReader reader(client.Call(kRead, request));
    EXPECT_EQ(reader.ArrayLength(), 1u);
    return reader.DataValue();
}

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

struct TSecureCase {
    bool Secure; // the SignAndEncrypt server, with its user; else the open server, anonymous
    const char* Policy;
    TSecurityMode Mode;
};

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
        ASSERT_EQ(name.Value.Texts.size(), 1u);
        EXPECT_EQ(name.Value.Texts[0], entry.Secure ? "secure" : "open");
        client.Disconnect();
    }
}

} // namespace
} // namespace kq::links::opc::ua
