// The connection dialog's computer Browse against the test servers' local discovery server: the
// servers it knows, their endpoints with security modes and policies, trusting a certificate; and
// the way a user goes with a named server whose certificate is not trusted yet: the connection is
// refused, the dialog trusts it, the connection works. Pictures of the dialog are saved in the
// test's build folder (off screen, and again on an X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/opc/opc_client.h"
#include "links/opc/opc_discovery_dialog.h"
#include "links/opc/opc_errors.h"
#include "tests/links/opcua/opcua_test_support.h"
#include "tests/links/opcua/secure/secure_test_support.h"

namespace kq::links::opc {
namespace {

using namespace ua;

void SaveShot(QWidget& window, const std::string& name) {
    SaveWindowShot(window, QString::fromStdString(std::string(KQ_SCREENSHOT_DIR) + "/opcua_" + name + "_") +
                               QGuiApplication::platformName() + ".png");
}

QTreeWidgetItem* ServerLine(QTreeWidget& tree, const std::string& name) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0).toStdString() == name) return tree.topLevelItem(i);
    return nullptr;
}

// The modes and policies of a server line's endpoints, as "mode policy" lines.
std::set<std::string> Securities(QTreeWidgetItem& server) {
    std::set<std::string> securities;
    for (int i = 0; i < server.childCount(); ++i)
        securities.insert(server.child(i)->text(1).toStdString() + " " + server.child(i)->text(2).toStdString());
    return securities;
}

class OPCUADiscoveryDialog : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(UserCertificateStore()->TrustedFolder());
        OPCPrompts().AskYesNo = [this](QWidget*, const std::string& text) {
            Questions.push_back(text);
            return true;
        };
        OPCPrompts().Message = [this](QWidget*, const std::string& text, TOPCPrompts::TBoxType) {
            Messages.push_back(text);
        };
    }
    void TearDown() override { OPCPrompts() = DefaultOPCPrompts(); }
    std::vector<std::string> Questions, Messages;
};

TEST_F(OPCUADiscoveryDialog, ListsTheServersOfAComputerAndTrustsACertificate) {
    const std::string discovery = TestServerUrl("lds").substr(std::string("opc.tcp://").size());
    TOPCConnectTo connect(nullptr);
    OPCPrompts().Run = [&](QDialog& dialog) {
        auto& servers = dynamic_cast<TOPCDiscoverServers&>(dialog);
        EXPECT_EQ(servers.edComputer->text(), "Localhost");
        servers.show();
        servers.edComputer->setText(QString::fromStdString(discovery));
        servers.Find();
        QTreeWidget& tree = *servers.tvServers;
        QTreeWidgetItem* secure = ServerLine(tree, "KQ secure test server");
        QTreeWidgetItem* open = ServerLine(tree, "KQ open test server");
        EXPECT_NE(ServerLine(tree, "NodeOPCUA-LocalDiscoveryServer (discovery server)"), nullptr);
        if (secure == nullptr || open == nullptr) {
            ADD_FAILURE() << "servers missing: " << servers.lbNotes->text().toStdString();
            return false;
        }
        EXPECT_EQ(Securities(*secure), (std::set<std::string>{"SignAndEncrypt Basic256Sha256",
                                                              "SignAndEncrypt Aes128_Sha256_RsaOaep"}));
        EXPECT_EQ(Securities(*open), (std::set<std::string>{"None None", "Sign Basic256Sha256",
                                                            "Sign Aes128_Sha256_RsaOaep"}));
        // Nothing answers at the computer's port 4840, and the notes say so.
        EXPECT_TRUE(servers.lbNotes->text().contains(":4840")) << servers.lbNotes->text().toStdString();

        tree.setCurrentItem(secure->child(0));
        EXPECT_EQ(secure->child(0)->text(3), "not trusted");
        EXPECT_TRUE(servers.btTrust->isEnabled());
        SaveShot(servers, "discovery_1");
        servers.TrustSelected();
        EXPECT_EQ(secure->child(1)->text(3), "trusted");
        EXPECT_EQ(open->child(0)->text(3), "not trusted");
        EXPECT_FALSE(servers.btTrust->isEnabled());
        const TCertificate certificate = ServerCertificate(SecureServerUrl());
        EXPECT_EQ(Questions.size(), 1u);
        EXPECT_NE(Questions.back().find(certificate.ThumbprintText()), std::string::npos) << Questions.back();
        SaveShot(servers, "discovery_2");

        tree.clearSelection();
        servers.ConfirmOK();
        EXPECT_EQ(Messages, std::vector<std::string>{"You must select a server first."});
        tree.setCurrentItem(secure);
        servers.ConfirmOK();
        return servers.result() == QDialog::Accepted;
    };
    connect.edComputerName->setText("Localhost");
    connect.show();
    connect.BrowseComputer();
    EXPECT_EQ(connect.ComputerName(), "Localhost");
    EXPECT_EQ(connect.ProgID(), SecureServerUrl());
    SaveShot(connect, "connect_dialog");
    EXPECT_TRUE(UserCertificateStore()->IsTrusted(ServerCertificate(SecureServerUrl())));
}

// OK on an endpoint's line takes that endpoint, not the most secure one: the open server's None
// endpoint works with its certificate untrusted, where its Sign endpoints refuse.
TEST_F(OPCUADiscoveryDialog, OKTakesTheEndpointOfTheChosenLine) {
    TOPCServer server(false, 1);
    EXPECT_THROW(server.Connect("", OpenServerUrl()), EOPCConnectError);
    OPCPrompts().Run = [](QDialog& dialog) {
        auto& servers = dynamic_cast<TOPCDiscoverServers&>(dialog);
        servers.show();
        servers.edComputer->setText(QString::fromStdString(OpenServerUrl()));
        servers.Find();
        QTreeWidgetItem* open = servers.tvServers->topLevelItem(0);
        if (open == nullptr) return false;
        for (int i = 0; i < open->childCount(); ++i)
            if (open->child(i)->text(1) == "None") servers.tvServers->setCurrentItem(open->child(i));
        servers.ConfirmOK();
        return servers.result() == QDialog::Accepted;
    };
    TOPCConnectTo connect(nullptr);
    connect.BrowseComputer();
    EXPECT_EQ(connect.ProgID(), OpenServerUrl());
    ASSERT_NO_THROW(server.Connect("", OpenServerUrl()));
    EXPECT_TRUE(server.Connected());

    // The server's own line takes the most secure endpoint again.
    OPCPrompts().Run = [](QDialog& dialog) {
        auto& servers = dynamic_cast<TOPCDiscoverServers&>(dialog);
        servers.edComputer->setText(QString::fromStdString(OpenServerUrl()));
        servers.Find();
        servers.tvServers->setCurrentItem(servers.tvServers->topLevelItem(0));
        servers.ConfirmOK();
        return servers.result() == QDialog::Accepted;
    };
    connect.BrowseComputer();
    TOPCServer again(false, 1);
    EXPECT_THROW(again.Connect("", connect.ProgID()), EOPCConnectError);
}

// A named server that takes SignAndEncrypt only: refused while its certificate is not trusted,
// connected once the dialog trusted it.
TEST_F(OPCUADiscoveryDialog, ConnectsToANamedServerOnceItsCertificateIsTrusted) {
    const std::string key = "\\OPC UA\\Servers\\Secure Plant";
    Settings().WriteText(key, "Endpoint", SecureServerUrl());
    Settings().WriteText(key, "User Name", kTestUser);
    Settings().WriteSecret(key, "Password", kTestPassword);

    TOPCServer server(false, 1);
    try {
        server.Connect("", "Secure Plant");
        ADD_FAILURE() << "connected";
    } catch (const EOPCConnectError& error) {
        EXPECT_EQ(static_cast<std::uint32_t>(error.Result), kBadCertificateUntrusted) << error.what();
    }
    EXPECT_FALSE(server.Connected());

    OPCPrompts().Run = [](QDialog& dialog) {
        auto& servers = dynamic_cast<TOPCDiscoverServers&>(dialog);
        servers.show();
        servers.edComputer->setText(QString::fromStdString(SecureServerUrl()));
        servers.Find();
        servers.tvServers->setCurrentItem(servers.tvServers->topLevelItem(0));
        servers.TrustSelected();
        servers.ConfirmOK();
        return servers.result() == QDialog::Accepted;
    };
    TOPCConnectTo connect(nullptr);
    connect.BrowseComputer();
    EXPECT_EQ(Questions.size(), 1u);

    ASSERT_NO_THROW(server.Connect("", "Secure Plant"));
    EXPECT_TRUE(server.Connected());
    TOPCStatus status;
    EXPECT_EQ(server.Object()->GetStatus(status), S_OK);
    EXPECT_NE(status.VendorInfo.find("KQ secure test server"), std::string::npos);
}

} // namespace
} // namespace kq::links::opc
