#pragma once
// What the secure connection tests share: the addresses of the two test servers (one that takes
// SignAndEncrypt only, one that takes None and Sign), their user, the servers' certificates as their
// endpoints name them, and a certificate store of the test's own.

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "links/opc/ua/ua_client.h"

namespace kq::links::opc::ua {

inline std::string TestServerUrl(const std::string& name) {
    std::ifstream file(std::string(KQ_OPCUA_SECURE_STATE_DIR) + "/" + name + ".port");
    std::string port;
    file >> port;
    return "opc.tcp://127.0.0.1:" + port;
}

// Takes SignAndEncrypt only, under both policies, and the user below only.
inline std::string SecureServerUrl() {
    return TestServerUrl("secure");
}

// Takes None and Sign under both policies, anonymous sessions and the user below.
inline std::string OpenServerUrl() {
    return TestServerUrl("open");
}

inline constexpr const char* kTestUser = "operator";
inline constexpr const char* kTestPassword = "plant-secret";

// The certificate of the server at Url, as its endpoints name it.
inline TCertificate ServerCertificate(const std::string& url) {
    TUAClient client;
    client.OpenDiscovery(url, 5000);
    for (const TEndpointDescription& endpoint : RequestEndpoints(client, url))
        if (!endpoint.ServerCertificate.empty()) return TCertificate::FromDer(endpoint.ServerCertificate);
    throw EUAError("no certificate", kBadCertificateInvalid);
}

// A certificate store in a folder of its own, which goes with it.
struct TTestStore {
    QTemporaryDir Folder;
    std::shared_ptr<TCertificateStore> Store = std::make_shared<TCertificateStore>(Folder.path().toStdString());
    // The store trusting the certificates of both test servers.
    static std::shared_ptr<TTestStore> Trusting() {
        auto store = std::make_shared<TTestStore>();
        store->Store->Trust(ServerCertificate(SecureServerUrl()));
        store->Store->Trust(ServerCertificate(OpenServerUrl()));
        return store;
    }
};

} // namespace kq::links::opc::ua
