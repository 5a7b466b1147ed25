// The OPC built-ins of a model against node-opcua's server: writes and reads that the server refuses
// name its status; a server stopped in order and started again.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "builtins/opc.h"
#include "kernel/services/service_registry.h"
#include "links/live_link_services.h"
#include "links/opc/opc_interfaces.h"
#include "links/opc/opc_texts.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/links/opcua/opcua_test_support.h"

namespace kq {
namespace {

using links::opc::HRESULT;

// The model of ModelScriptTest with the program's link services.
class OPCUAScript : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        saved_ = InstallLinkServices(std::make_unique<links::TLiveLinkServices>());
        ResetOpcBuiltinState();
    }
    void TearDown() override {
        Links().Opc().Servers().clear();
        QCoreApplication::processEvents();
        InstallLinkServices(std::move(saved_));
        ModelScriptTest::TearDown();
    }
    std::string Text(const std::string& script) { return Run(script).Text; }
    // What Script answers, as the text of a whole number (an ID to put in the next script).
    std::string Id(const std::string& script) { return std::to_string(static_cast<long long>(Value(script))); }

private:
    std::unique_ptr<LinkServices> saved_;
};

TEST_F(OPCUAScript, WritesAndReadsThatFailNameTheServersStatus) {
    ASSERT_EQ(Value("OPCConnect([], [" + links::opc::TestEndpoint() + "])"), 1);
    ASSERT_EQ(Value("OPCAddGroup(1, [Writes], 1, 1000)"), 1);
    const auto item = [this](const std::string& id) { return Id("OPCAddItem(1, 1, [" + id + "], 1)"); };
    const std::string exists = item("ns=1;s=Plant.RemovableExists");
    struct TCase {
        std::string ItemID;
        std::string Item;
        const char* Status;
        HRESULT Code;
    };
    const TCase cases[] = {
        {"ns=1;s=Plant.Fixed", item("ns=1;s=Plant.Fixed"), "BadNotWritable", links::opc::OPC_E_BADRIGHTS},
        {"ns=1;s=Plant.Percent", item("ns=1;s=Plant.Percent"), "BadOutOfRange", links::opc::OPC_E_RANGE},
        {"ns=1;s=Plant.Removable", item("ns=1;s=Plant.Removable"), "BadNodeIdUnknown", links::opc::OPC_E_UNKNOWNITEMID},
    };
    // The server takes the last one away after it was added.
    ASSERT_EQ(Value("OPCSetValue(1, " + exists + ", 1, 0)"), 0);
    ASSERT_EQ(Value("OPCWrite(1, 1, 3, " + exists + ")"), 0);
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.ItemID);
        ASSERT_NE(entry.Item, "0");
        ASSERT_EQ(Value("OPCSetValue(1, " + entry.Item + ", 1, 150)"), 0);
        EXPECT_EQ(Value("OPCWrite(1, 1, 3, " + entry.Item + ")"), 2);
        const std::string message = Text("OPCGetLastErrorMsg");
        EXPECT_EQ(message.rfind("OPCWrite:Something went wrong while writing values. Result 0x1 (Item '" + entry.ItemID +
                                    "': " + links::opc::HexResult(entry.Code),
                                0),
                  0u)
            << message;
        EXPECT_NE(message.find(std::string("(") + entry.Status + ")"), std::string::npos) << message;
        EXPECT_EQ(Value("OPCGetProperty(7, 1, 1, " + entry.Item + ")"), entry.Code);
    }
    const std::string removable = cases[2].Item;
    EXPECT_EQ(Value("OPCRead(1, 1, 3, 1, " + removable + ")"), 1);
    EXPECT_NE(Text("OPCGetLastErrorMsg").find("Error while executing SyncRead. Result 0x1 (Item 'ns=1;s=Plant.Removable'"),
              std::string::npos);
    EXPECT_NE(Text("OPCGetLastErrorMsg").find("(BadNodeIdUnknown)"), std::string::npos);
    ASSERT_EQ(Value("OPCSetValue(1, " + exists + ", 1, 1)"), 0);
    ASSERT_EQ(Value("OPCWrite(1, 1, 3, " + exists + ")"), 0);
    EXPECT_EQ(Value("OPCRead(1, 1, 3, 1, " + removable + ")"), 0); // back
}

// Stopped, the server's items report a communication failure and the server counts as not connected;
// started again, the connection comes back by itself and the values are good again.
TEST_F(OPCUAScript, AStoppedServerIsACommunicationFailureUntilItIsBack) {
    links::opc::TOwnPeer peer("restarted");
    ASSERT_TRUE(peer.Start());
    ASSERT_EQ(Value("OPCConnect([], [" + peer.Endpoint() + "])"), 1);
    ASSERT_EQ(Value("OPCAddGroup(1, [Live], 1, 100, 0, 0, 0, 0)"), 1); // refreshed by data changes
    const std::string counter = Id("OPCAddItem(1, 1, [ns=1;s=Plant.Counter], 1)");
    const auto quality = [&] { return Value("OPCGetProperty(5, 1, 1, " + counter + ")"); };
    const auto connected = [&] { return Value("OPCGetProperty(27, 1)"); };
    ASSERT_TRUE(links::opc::WaitFor([&] { return quality() == 192; }));
    EXPECT_EQ(connected(), 1);

    ASSERT_TRUE(peer.Stop());
    ASSERT_TRUE(links::opc::WaitFor([&] { return quality() == 24; }));
    EXPECT_EQ(connected(), 0);
    EXPECT_EQ(Text("OPCTranslateQuality(OPCGetProperty(5, 1, 1, " + counter + "))"), "Bad, comm failure");

    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(links::opc::WaitFor([&] { return quality() == 192; }, 30000));
    EXPECT_EQ(connected(), 1);
    const long double before = Value("OPCGetValue(1, " + counter + ", 1)");
    ASSERT_TRUE(links::opc::WaitFor([&] { return Value("OPCGetValue(1, " + counter + ", 1)") != before; }));
    EXPECT_EQ(Value("OPCRead(1, 1, 3)"), 0);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace kq
