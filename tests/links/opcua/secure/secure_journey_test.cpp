// The program itself, without a display, reaching a server that takes SignAndEncrypt only through
// a named server of its settings: refused while the server's certificate is not trusted, connected
// in a fresh process once it is; the program makes its own certificate in the user's data folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/qsettings_store.h"
#include "tests/links/opcua/opcua_test_support.h"
#include "tests/links/opcua/secure/secure_test_support.h"

namespace kq::links::opc::ua {
namespace {

constexpr const char* kScript = R"(Dim([server], vbValue, OPCConnect([localhost], [Secure Plant]));
Trace(Concat([server ], String(server, 0, 0), [: ], OPCGetLastErrorMsg));
Dim([group], vbValue, OPCAddGroup(server, [G], 1, 250));
Dim([item], vbValue, OPCAddItem(server, group, [ns=1;s=Name], 1));
OPCRead(server, group, 3, 2, item);
Trace(Concat([name ], OPCGetValue(server, item, 2)));
Exit;
)";

class KqSecureJourney : public ::testing::Test {
protected:
    void WriteSettings() {
        TQSettingsStore settings(Folder.filePath("config/Brelmont Korvantile Velastro/Korvantile Velastro 6.0.ini"));
        const std::string key = "\\OPC UA\\Servers\\Secure Plant";
        settings.WriteText(key, "Endpoint", SecureServerUrl());
        settings.WriteText(key, "User Name", kTestUser);
        // Written by hand; the program moves it into the secret store (memory here) at first use.
        settings.WriteText(key, "Password", kTestPassword);
        ASSERT_TRUE(settings.Sync());
    }
    // The lines the program traced.
    std::string Run() {
        const QString script = Folder.filePath("secure.app");
        std::ofstream(script.toStdString()) << kScript;
        return RunProgram(Folder.path(), script.toStdString()).Output;
    }
    std::filesystem::path Pki() const { return std::filesystem::path(Folder.filePath("data/kq/pki").toStdString()); }
    QTemporaryDir Folder;
};

TEST_F(KqSecureJourney, ConnectsOnceTheServersCertificateIsTrusted) {
    WriteSettings();
    const std::string refused = Run();
    EXPECT_NE(refused.find("server 0: OPCConnect:"), std::string::npos) << refused;
    EXPECT_NE(refused.find("is not trusted"), std::string::npos) << refused;
    EXPECT_NE(refused.find("name \n"), std::string::npos) << refused;

    TCertificateStore(Pki()).Trust(ServerCertificate(SecureServerUrl()));
    WriteSettings();
    const std::string connected = Run();
    EXPECT_NE(connected.find("server 1: \n"), std::string::npos) << connected;
    EXPECT_NE(connected.find("name secure\n"), std::string::npos) << connected;
    EXPECT_EQ(connected.find(kTestPassword), std::string::npos) << connected;
    // The program's own certificate, made for the first secure channel, with its key for the user only.
    EXPECT_TRUE(std::filesystem::exists(Pki() / "own" / "certificate.der"));
    struct stat key {};
    ASSERT_EQ(stat((Pki() / "own" / "private" / "private_key.pem").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
}

} // namespace
} // namespace kq::links::opc::ua
