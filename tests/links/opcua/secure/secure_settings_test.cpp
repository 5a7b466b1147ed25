// The security settings of a named server ("Security Policy", "Security Mode") reach its
// connection through the OPC back ends: a policy and mode the server offers connect, one it does
// not offer is refused, a value that names no policy or mode is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/opc/opc_backends.h"
#include "tests/links/opcua/secure/secure_test_support.h"

namespace kq::links::opc {
namespace {

using namespace ua;

struct TSettingsCase {
    const char* Policy;
    const char* Mode;
    std::uint32_t Status; // 0: connects
};

TEST(OPCUANamedServerSecurity, TakesThePolicyAndModeOfItsSettings) {
    UserCertificateStore()->Trust(ServerCertificate(OpenServerUrl()));
    const std::string key = "\\OPC UA\\Servers\\Open Plant";
    Settings().WriteText(key, "Endpoint", OpenServerUrl());
    const TSettingsCase cases[] = {
        {"Aes128_Sha256_RsaOaep", "Sign", 0},
        {"None", "", 0},
        {"", "SignAndEncrypt", kBadSecurityPolicyRejected},
        {"Basic128Rsa15", "", kBadSecurityPolicyRejected},
        {"", "Encrypt", kBadSecurityModeRejected},
    };
    for (const TSettingsCase& entry : cases) {
        SCOPED_TRACE(std::string(entry.Policy) + "/" + entry.Mode);
        Settings().WriteText(key, "Security Policy", entry.Policy);
        Settings().WriteText(key, "Security Mode", entry.Mode);
        std::string classID;
        ASSERT_EQ(OPCBackends().ClassIDFromProgID("", "Open Plant", classID), S_OK);
        std::shared_ptr<IOPCServerObject> server;
        std::string failure;
        const HRESULT result = OPCBackends().CreateServer("", classID, server, failure);
        EXPECT_EQ(static_cast<std::uint32_t>(result), entry.Status);
        EXPECT_EQ(failure.empty(), entry.Status == 0) << failure;
    }
}

} // namespace
} // namespace kq::links::opc
