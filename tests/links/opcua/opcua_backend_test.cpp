// The OPC UA back end against node-opcua's server: connect, browse, read and write values of
// several types, an array larger than one message chunk, subscriptions at two update rates,
// asynchronous completions, item and write errors with their codes, a server killed under a
// subscription, user-name logins and named servers from the settings, the renewal of the channel's
// token, and peers that send garbage or stall.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/opc/opc_backends.h"
#include "links/opc/opc_client.h"
#include "tests/links/opcua/opcua_test_support.h"
#include "links/opc/ua/ua_client.h"

namespace kq::links::opc {
namespace {

// Both endpoint constants are set during static initialization, before main runs, so the functions
// behind them can't count on anything that main sets up.
const std::string kEndpoint = TestEndpoint();
// The test server's endpoint that takes a password in the clear under security policy None.
const std::string kPlainPasswordEndpoint = PlainPasswordEndpoint();


// Keeps a copy of each callback in order of arrival, so that a test can wait for a number of them
// with WaitFor and then look at their contents. The mutex guards the list between the callbacks
// that append and the test that reads.
class TRecordingSink : public IOPCDataCallback {
public:
    struct TCall {
        // 'D' is a data change, 'R' a completed read, 'W' a completed write and 'C' a completed
        // cancel.
        char Kind;
        std::uint32_t Transaction;
        // Filled for 'D' and 'R' only; writes and cancels leave it empty.
        std::vector<TOPCItemState> Items;
        std::vector<HRESULT> Errors;
        // Filled for 'W' only. These are the client handles given when the items were added, such
        // as 100 and 101, not the server's handles.
        std::vector<std::int32_t> Handles;
    };
    HRESULT OnDataChange(std::uint32_t transaction, std::int32_t, const std::vector<TOPCItemState>& items,
                         const std::vector<HRESULT>& errors) override {
        return Add({'D', transaction, items, errors, {}});
    }
    HRESULT OnReadComplete(std::uint32_t transaction, std::int32_t, const std::vector<TOPCItemState>& items,
                           const std::vector<HRESULT>& errors) override {
        return Add({'R', transaction, items, errors, {}});
    }
    HRESULT OnWriteComplete(std::uint32_t transaction, std::int32_t, const std::vector<std::int32_t>& handles,
                            const std::vector<HRESULT>& errors) override {
        return Add({'W', transaction, {}, errors, handles});
    }
    HRESULT OnCancelComplete(std::uint32_t transaction, std::int32_t) override { return Add({'C', transaction, {}, {}, {}}); }
    // Returns a copy made under the lock, so a test can walk through it while further callbacks
    // arrive.
    std::vector<TCall> Calls() {
        std::lock_guard guard(Lock_);
        return Calls_;
    }
    // Takes no lock itself because Calls does: std::mutex is not recursive, and locking it here
    // around that call would block the thread on itself.
    std::size_t Count(char kind) {
        std::size_t count = 0;
        for (const TCall& call : Calls()) count += call.Kind == kind ? 1 : 0;
        return count;
    }

private:
    HRESULT Add(TCall call) {
        std::lock_guard guard(Lock_);
        Calls_.push_back(std::move(call));
        return S_OK;
    }
    std::mutex Lock_;
    std::vector<TCall> Calls_;
};

// Connects the way a client does, in two steps: the ProgID, which is an endpoint address or the
// name of a configured server, gives a class ID, and the class ID gives the server object. The
// second step runs only if the first succeeded, so result holds the code of the step that failed.
// The failure text is dropped; tests that need the wording connect through TOPCServer or
// TUAClient.
std::shared_ptr<IOPCServerObject> ConnectTo(const std::string& endpoint, HRESULT& result) {
    std::string classID;
    std::shared_ptr<IOPCServerObject> server;
    result = OPCBackends().ClassIDFromProgID("", endpoint, classID);
    std::string failure;
    if (Succeeded(result)) result = OPCBackends().CreateServer("", classID, server, failure);
    return server;
}

// Gives a test its own connection to the shared test server. Browse position, groups and
// subscriptions belong to that connection, but values written to the server's nodes stay there for
// later tests.
class OPCUABackend : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT result = S_OK;
        Server = ConnectTo(kEndpoint, result);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // Server without a null check.
        ASSERT_EQ(result, S_OK);
        ASSERT_NE(Server, nullptr);
    }
    // Adds an active group and hands back the update rate that the server granted in revised. The
    // check is an EXPECT because ASSERT macros return without a value and don't compile in a
    // function that returns one; on failure the caller may get null.
    std::shared_ptr<IOPCGroupObject> AddGroup(std::uint32_t rate, std::uint32_t& revised, const std::string& name = "") {
        std::int32_t handle = 0;
        std::shared_ptr<IOPCGroupObject> group;
        EXPECT_TRUE(Succeeded(Server->AddGroup(name, true, rate, 7, nullptr, nullptr, 0, handle, revised, group)));
        return group;
    }
    // Adds active items whose client handles count up from 100 within one call: the first ID gets
    // 100, the second 101. The callback tests look for these numbers, and two calls on the same
    // group would give the same handles again.
    std::vector<std::int32_t> AddItems(IOPCGroupObject& group, const std::vector<std::string>& ids,
                                       std::vector<TOPCItemResult>& results, std::vector<HRESULT>& errors) {
        std::vector<TOPCItemDef> definitions;
        for (std::size_t i = 0; i < ids.size(); ++i) definitions.push_back({"", ids[i], true, static_cast<int>(100 + i)});
        // The overall result is ignored; callers check the code of each item in errors.
        group.AddItems(definitions, results, errors);
        std::vector<std::int32_t> handles;
        // Refused items keep their place in the list, so handles[2] still belongs to ids[2] when
        // the first two were rejected.
        for (const TOPCItemResult& result : results) handles.push_back(result.ServerHandle);
        return handles;
    }
    std::shared_ptr<IOPCServerObject> Server;
};

TEST_F(OPCUABackend, ReportsTheServersStatusAndHasNoPublicGroups) {
    TOPCStatus status;
    ASSERT_EQ(Server->GetStatus(status), S_OK);
    EXPECT_EQ(status.ServerState, kStateRunning);
    EXPECT_NE(status.VendorInfo.find("KQ test server"), std::string::npos);
    EXPECT_GT(status.CurrentTime, status.StartTime);
    // The client asks this before it uses public groups, which this back end does not offer.
    EXPECT_FALSE(Server->Supports(TOPCInterface::ServerPublicGroups));
    std::vector<TOPCServerClass> classes;
    ASSERT_EQ(OPCBackends().ServerClasses("", classes), S_OK);
    bool listed = false;
    // The list may hold other servers as well, such as the named ones from the settings, so the
    // test searches it. An endpoint is listed with its address as the ProgID.
    for (const TOPCServerClass& serverClass : classes) listed = listed || serverClass.ProgID == kEndpoint;
    EXPECT_TRUE(listed);
}

// The browse position is state inside Server, so the steps depend on their order: from the root
// down to Plant, back up to the root, then straight to Area1.
TEST_F(OPCUABackend, BrowsesTheAddressSpaceAsATree) {
    // Lists the names at the current position. An access of 0 sets no filter and 2 keeps the
    // writable items. The enumerator is checked for null before use, and at most 1000 names are
    // fetched.
    const auto names = [this](int type, std::uint32_t access = 0) {
        std::unique_ptr<IOPCEnum<std::string>> ids;
        std::vector<std::string> out;
        EXPECT_TRUE(Succeeded(Server->BrowseOPCItemIDs(type, "", 0, access, ids)));
        if (ids) ids->Next(1000, out);
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    int organization = 0;
    ASSERT_EQ(Server->QueryOrganization(organization), S_OK);
    EXPECT_EQ(organization, kNamespaceHierarchical);
    EXPECT_TRUE(has(names(kBrowseBranch), "Plant"));
    // The root has nothing above it. The refused step leaves the position alone, since going down
    // to Plant works right after it.
    EXPECT_EQ(Server->ChangeBrowsePosition(kBrowseUp, ""), E_FAIL);
    ASSERT_EQ(Server->ChangeBrowsePosition(kBrowseDown, "Plant"), S_OK);
    EXPECT_TRUE(has(names(kBrowseBranch), "Area1"));
    const std::vector<std::string> leaves = names(kBrowseLeaf);
    for (const char* name : {"Level", "Counter", "Running", "Name", "Stamp", "Limits", "Fixed"})
        EXPECT_TRUE(has(leaves, name)) << name;
    EXPECT_FALSE(has(names(kBrowseLeaf, 2), "Fixed")); // writable only
    std::string id;
    // A leaf's browse name counts only at the current position; GetItemID turns it into the full
    // ID that AddItems takes.
    ASSERT_EQ(Server->GetItemID("Level", id), S_OK);
    EXPECT_EQ(id, "ns=1;s=Plant.Level");
    // The flat list goes below the current level and gives full item IDs instead of names: from
    // Plant it includes the Temperature of Area1.
    EXPECT_TRUE(has(names(kBrowseFlat), "ns=1;s=Plant.Area1.Temperature"));
    // A failed step down doesn't move the position either: a single step up afterwards reaches the
    // level that lists Plant.
    EXPECT_EQ(Server->ChangeBrowsePosition(kBrowseDown, "Nothing"), E_INVALIDARG);
    ASSERT_EQ(Server->ChangeBrowsePosition(kBrowseUp, ""), S_OK);
    EXPECT_TRUE(has(names(kBrowseBranch), "Plant"));
    // kBrowseTo takes an item ID and jumps there without walking through the levels between.
    ASSERT_EQ(Server->ChangeBrowsePosition(kBrowseTo, "ns=1;s=Plant.Area1"), S_OK);
    EXPECT_TRUE(has(names(kBrowseLeaf), "Temperature"));
}

// The GUID and opaque identifiers of items as the server lists them, and the other text forms of the
// same nodes: a GUID in lower case or without dashes, an opaque identifier in the hexadecimal digits
// of older configuration files.
TEST_F(OPCUABackend, TakesNodeIdsInTheFormsTheServerListsThem) {
    // GetItemID below resolves names at the current position, so the test has to go to Plant
    // first.
    ASSERT_EQ(Server->ChangeBrowsePosition(kBrowseTo, "ns=1;s=Plant"), S_OK);
    std::string serial, batch;
    ASSERT_EQ(Server->GetItemID("Serial", serial), S_OK);
    ASSERT_EQ(Server->GetItemID("Batch", batch), S_OK);
    EXPECT_EQ(serial, "ns=1;g=4E3A6C1B-2D7F-4A90-B1C2-0F1E2D3C4B5A");
    EXPECT_EQ(batch, "ns=1;b=wP/uAA==");
    struct TForm {
        std::string ItemID;
        TOPCValue Value;
    };
    // The first three forms name one node and the last two another, so the values show whether a
    // form reached the right one. The text c0ffee00 consists only of characters that base64 uses
    // too; reading 17 through it shows that it is taken as hexadecimal digits.
    const TForm forms[] = {
        {serial, TOPCValue::Text("SN-0815")},
        {"ns=1;g=4e3a6c1b-2d7f-4a90-b1c2-0f1e2d3c4b5a", TOPCValue::Text("SN-0815")},
        {"ns=1;g=4E3A6C1B2D7F4A90B1C20F1E2D3C4B5A", TOPCValue::Text("SN-0815")},
        {batch, TOPCValue::Number(17, kVtI4)},
        {"ns=1;b=c0ffee00", TOPCValue::Number(17, kVtI4)},
    };
    std::uint32_t revised = 0;
    const auto group = AddGroup(1000, revised);
    for (const TForm& form : forms) {
        SCOPED_TRACE(form.ItemID);
        std::vector<TOPCItemResult> results;
        std::vector<HRESULT> errors;
        // Each form becomes an item of its own in the same group, and handles holds just that
        // item, so the read below returns a single state.
        const std::vector<std::int32_t> handles = AddItems(*group, {form.ItemID}, results, errors);
        ASSERT_EQ(errors[0], S_OK);
        std::vector<TOPCItemState> states;
        ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK);
        EXPECT_EQ(states[0].Value, form.Value);
    }
}

// An item, the type the server must report for it, and a value of that type to write and read
// back.
struct TTypeCase {
    const char* ItemID;
    std::uint16_t Canonical;
    TOPCValue Written;
};

TEST_F(OPCUABackend, ReadsAndWritesValuesOfEveryType) {
    // The bounds are inclusive: {0, 1} makes an array of two elements, which are then set one by
    // one.
    TOPCValue limits = TOPCValue::Array(kVtR8, {{0, 1}});
    limits.Elements()[0] = TOPCValue::Number(-1.5);
    limits.Elements()[1] = TOPCValue::Number(9);
    // The values are chosen for the edges of their types: 4000000000 is above the signed 32-bit
    // maximum of 2147483647, -1234 needs the sign, the name holds a two-byte UTF-8 character, the
    // date has a fraction of a day, and true is written as -1, the form that automation types use.
    const TTypeCase cases[] = {
        {"ns=1;s=Plant.Setpoint", kVtR8, TOPCValue::Number(33.25)},
        {"ns=1;s=Plant.Count", kVtUI4, TOPCValue::Number(4000000000.0L, kVtUI4)},
        {"ns=1;s=Plant.Small", kVtI2, TOPCValue::Number(-1234, kVtI2)},
        {"ns=1;s=Plant.Ratio", kVtR4, TOPCValue::Number(0.25, kVtR4)},
        {"ns=1;s=Plant.Name", kVtText, TOPCValue::Text("Tank \xC3\xBC 2")},
        {"ns=1;s=Plant.Stamp", kVtDate, TOPCValue::Number(45000.5, kVtDate)},
        {"ns=1;s=Plant.Enabled", kVtBool, TOPCValue::Number(-1, kVtBool)},
        {"ns=1;s=Plant.Limits", kVtR8 | kVtArray, limits},
    };
    std::uint32_t revised = 0;
    const auto group = AddGroup(1000, revised);
    ASSERT_NE(group, nullptr);
    for (const TTypeCase& entry : cases) {
        SCOPED_TRACE(entry.ItemID);
        std::vector<TOPCItemResult> results;
        std::vector<HRESULT> errors;
        const std::vector<std::int32_t> handles = AddItems(*group, {entry.ItemID}, results, errors);
        ASSERT_EQ(errors[0], S_OK);
        EXPECT_EQ(results[0].CanonicalDataType, entry.Canonical);
        // The rights are bits: 1 for readable plus 2 for writable. The read-only item Plant.Fixed
        // reports 1 in a later test.
        EXPECT_EQ(results[0].AccessRights, 3u);
        ASSERT_EQ(group->SyncWrite(handles, {entry.Written}, errors), S_OK);
        std::vector<TOPCItemState> states;
        // Reading from the device asks the server again, so the comparison covers the way out and
        // the way back, not just a value kept in the group.
        ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK);
        EXPECT_EQ(states[0].Quality, 0xC0);
        // A date counts days here but 100-nanosecond steps in OPC UA, so it may come back slightly
        // rounded; 1e-6 of a day is about 0.09 seconds. Single-precision values get the same
        // tolerance, and the other types must match exactly.
        if (entry.Canonical == kVtR4 || entry.Canonical == kVtDate)
            EXPECT_NEAR(static_cast<double>(states[0].Value.AsNumber()), static_cast<double>(entry.Written.AsNumber()), 1e-6);
        else
            EXPECT_EQ(states[0].Value, entry.Written);
    }
}

// 20000 doubles (160 kB) exceed the 64 kB chunks both ways: the read answer and the write request
// travel in several chunks each. The server serves every test program of the run: the array goes
// back as it was.
TEST_F(OPCUABackend, ReadsAndWritesAnArrayLargerThanOneChunk) {
    constexpr int kCount = 20000;
    std::uint32_t revised = 0;
    const auto group = AddGroup(1000, revised);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    const std::vector<std::int32_t> handles = AddItems(*group, {"ns=1;s=Plant.Big"}, results, errors);
    ASSERT_EQ(errors[0], S_OK);
    // An array reports its element type combined with the array flag.
    EXPECT_EQ(results[0].CanonicalDataType, kVtR8 | kVtArray);
    std::vector<TOPCItemState> states;
    ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK);
    ASSERT_EQ(states[0].Value.Elements().size(), static_cast<std::size_t>(kCount));
    // The server's array holds index / 4, so the last element is 19999 / 4 = 4999.75. Checking the
    // last one shows that the answer was put together to its end.
    EXPECT_EQ(states[0].Value.Elements()[kCount - 1], TOPCValue::Number((kCount - 1) / 4.0));
    // A copy, because the second read below overwrites states, and this value is needed to put the
    // array back.
    const TOPCValue served = states[0].Value;

    TOPCValue written = TOPCValue::Array(kVtR8, {{0, kCount - 1}});
    // Runs from 20000.5 down to 1.5 and differs from index / 4 at every position, so no element
    // left from the old array could pass the comparison.
    for (int i = 0; i < kCount; ++i) written.Elements()[i] = TOPCValue::Number(kCount - i + 0.5);
    ASSERT_EQ(group->SyncWrite(handles, {written}, errors), S_OK);
    ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK);
    EXPECT_EQ(states[0].Value, written);
    EXPECT_EQ(group->SyncWrite(handles, {served}, errors), S_OK);
}

// A string of 2 MB, beyond the 1 MB that a string once could have, both ways; a value beyond the
// message size the two sides agreed (16 MB) is refused before it is sent, and says so.
TEST_F(OPCUABackend, ReadsAndWritesStringsUpToTheAgreedMessageSize) {
    std::uint32_t revised = 0;
    const auto group = AddGroup(1000, revised);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    const std::vector<std::int32_t> handles = AddItems(*group, {"ns=1;s=Plant.Document"}, results, errors);
    ASSERT_EQ(errors[0], S_OK);
    std::string text(2 * 1024 * 1024, 'x');
    // Sets every thousandth character by its position, for example 'a' at 0 and 'm' at 1000 (1000
    // % 26 = 12), so that lost or exchanged parts of the text show up and not only a wrong length.
    for (std::size_t i = 0; i < text.size(); i += 1000) text[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(group->SyncWrite(handles, {TOPCValue::Text(text)}, errors), S_OK);
    std::vector<TOPCItemState> states;
    ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK);
    // Compared with EXPECT_TRUE so that a failure prints the length and not two texts of 2 MB.
    EXPECT_TRUE(states[0].Value == TOPCValue::Text(text)) << states[0].Value.AsText().size();

    const HRESULT tooLarge = group->SyncWrite(handles, {TOPCValue::Text(std::string(17 * 1024 * 1024, 'y'))}, errors);
    // Code turns an OPC UA status into the HRESULT that the OPC interfaces return. GetErrorString
    // then finds the client's own wording for it, including the endpoint.
    EXPECT_EQ(tooLarge, Code(ua::kBadRequestTooLarge));
    std::string why;
    ASSERT_EQ(Server->GetErrorString(tooLarge, why), S_OK);
    EXPECT_NE(why.find("is larger than the server at " + kEndpoint + " takes"), std::string::npos) << why;
    ASSERT_EQ(group->SyncRead(kSourceDevice, handles, states, errors), S_OK); // the connection goes on
    // The item still holds the 2 MB text, so the refused write changed nothing.
    EXPECT_EQ(states[0].Value.AsText().size(), text.size());
}

// Mixes two wrong items with a good one: the call goes through for the good item, and the others
// get their own codes in errors.
TEST_F(OPCUABackend, AnswersWrongItemsAndRefusedWritesWithTheirCodes) {
    std::uint32_t revised = 0;
    const auto group = AddGroup(500, revised);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    const std::vector<std::int32_t> handles =
        AddItems(*group, {"ns=1;s=Plant.Nothing", "no node id", "ns=1;s=Plant.Fixed"}, results, errors);
    // Plant.Nothing is a well-formed ID that the server doesn't know, while "no node id" can't be
    // read as an ID at all. Clients can tell the two apart by the code.
    EXPECT_EQ(errors[0], OPC_E_UNKNOWNITEMID);
    EXPECT_EQ(errors[1], OPC_E_INVALIDITEMID);
    ASSERT_EQ(errors[2], S_OK);
    EXPECT_EQ(results[2].AccessRights, 1u);
    // S_FALSE means that the call went through but at least one item failed; the reason is in
    // errors.
    EXPECT_EQ(group->SyncWrite({handles[2]}, {TOPCValue::Number(1)}, errors), S_FALSE);
    EXPECT_EQ(errors[0], OPC_E_BADRIGHTS);
    std::string text;
    EXPECT_EQ(Server->GetErrorString(OPC_E_UNKNOWNITEMID, text), S_OK);
    // The text for an OPC code also names the OPC UA status behind it, which helps to find the
    // cause on the server's side.
    EXPECT_NE(text.find("BadNodeIdUnknown"), std::string::npos);
    EXPECT_EQ(group->SyncWrite({handles[2]}, {TOPCValue::Text("x")}, errors), S_FALSE);
    std::vector<TOPCItemState> states;
    ASSERT_EQ(group->SyncRead(kSourceDevice, {handles[2]}, states, errors), S_OK);
    // The value is still 42 after two refused writes, one of a number and one of a text.
    EXPECT_EQ(states[0].Value, TOPCValue::Number(42));
}

TEST_F(OPCUABackend, SubscriptionsReportChangesAtTheirUpdateRates) {
    std::uint32_t fastRate = 0, slowRate = 0;
    const auto fast = AddGroup(100, fastRate, "fast");
    const auto slow = AddGroup(1000, slowRate, "slow");
    EXPECT_EQ(fastRate, 100u);
    EXPECT_EQ(slowRate, 1000u);
    auto fastSink = std::make_shared<TRecordingSink>();
    auto slowSink = std::make_shared<TRecordingSink>();
    std::uint32_t cookie = 0;
    // The sinks are attached before the items are added, so the first values are reported to them
    // as well. The cookie is reused because this test never detaches a sink.
    ASSERT_EQ(fast->Advise(fastSink, cookie), S_OK);
    ASSERT_EQ(slow->Advise(slowSink, cookie), S_OK);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    AddItems(*fast, {"ns=1;s=Plant.Counter"}, results, errors);
    AddItems(*slow, {"ns=1;s=Plant.Counter"}, results, errors);
    // Both groups watch the same counter, so the number of reports depends on the update rate
    // alone.
    ASSERT_TRUE(WaitFor([&] { return fastSink->Count('D') >= 10; }));
    // Taken right after the wait, since each further second would add a report to the slow group.
    // In the second that ten reports at 100 ms take, a rate of 1000 ms leaves room for the first
    // value and one or two more.
    const std::size_t slowCount = slowSink->Count('D');
    EXPECT_LE(slowCount, 3u); // ten fast changes take about one second
    const std::vector<TRecordingSink::TCall> calls = fastSink->Calls();
    // Transaction 0 marks a report that no request asked for; the handle 100 is the one AddItems
    // gave to the first item.
    EXPECT_EQ(calls[0].Transaction, 0u);
    EXPECT_EQ(calls[0].Items[0].ClientHandle, 100);
    // The counter must have grown between the first and the last report, so the callbacks carry
    // new values and don't repeat an old one.
    EXPECT_LT(calls[0].Items[0].Value.AsNumber(), calls.back().Items[0].Value.AsNumber());
    // An inactive group reports nothing; a slower rate revises.
    std::uint32_t revised = 0;
    const bool inactive = false;
    // A null pointer leaves its setting as it is; this call changes only whether the group is
    // active, and the next one only the rate.
    ASSERT_EQ(fast->SetState(nullptr, revised, &inactive, nullptr, nullptr, nullptr, nullptr), S_OK);
    const std::uint32_t rate = 2000;
    ASSERT_EQ(slow->SetState(&rate, revised, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(revised, 2000u);
}

TEST_F(OPCUABackend, CompletesAsynchronousReadsAndWritesWithTheirTransactions) {
    std::uint32_t revised = 0;
    const auto group = AddGroup(500, revised);
    auto sink = std::make_shared<TRecordingSink>();
    std::uint32_t cookie = 0;
    ASSERT_EQ(group->Advise(sink, cookie), S_OK);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    const std::vector<std::int32_t> handles =
        AddItems(*group, {"ns=1;s=Plant.Setpoint", "ns=1;s=Plant.Fixed"}, results, errors);
    std::uint32_t cancelID = 0;
    // The second item is read-only, yet the call returns S_OK: it only says that the request was
    // accepted. The refusal arrives later in the completion, which carries the caller's
    // transaction number 501.
    ASSERT_EQ(group->Write2(handles, {TOPCValue::Number(77), TOPCValue::Number(1)}, 501, cancelID, errors), S_OK);
    // The reads start only after the write has completed; otherwise the first one could still
    // return the old setpoint instead of 77.
    ASSERT_TRUE(WaitFor([&] { return sink->Count('W') == 1; }));
    ASSERT_EQ(group->Read2({handles[0]}, 502, cancelID, errors), S_OK);
    std::uint32_t transaction = 0;
    // The older asynchronous call works the other way round: it takes the cookie from Advise, and
    // the server side picks the transaction number and hands it back for matching.
    ASSERT_EQ(group->AsyncRead(cookie, kSourceDevice, {handles[0]}, transaction, errors), S_OK);
    ASSERT_TRUE(WaitFor([&] { return sink->Count('R') == 2; }));
    std::vector<TRecordingSink::TCall> calls;
    // The group is also subscribed, so data changes can arrive between the completions. Without
    // them the list must be one write followed by the two reads in the order they were requested.
    for (const auto& call : sink->Calls())
        if (call.Kind != 'D') calls.push_back(call);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Transaction, 501u);
    EXPECT_EQ(calls[0].Handles, (std::vector<std::int32_t>{100, 101}));
    // The codes stand in the order of the handles: the setpoint was written, the fixed item
    // refused.
    EXPECT_EQ(calls[0].Errors, (std::vector<HRESULT>{S_OK, OPC_E_BADRIGHTS}));
    EXPECT_EQ(calls[1].Transaction, 502u);
    EXPECT_EQ(calls[1].Items[0].Value, TOPCValue::Number(77));
    EXPECT_EQ(calls[2].Transaction, transaction);
    // A request cancelled before it ran completes as cancelled.
    ASSERT_EQ(group->Read2({handles[0]}, 503, cancelID, errors), S_OK);
    // The read may already be running when the cancel arrives, and then it completes normally. The
    // cancel callback is therefore expected only when Cancel2 accepted the request.
    if (group->Cancel2(cancelID) == S_OK) {
        ASSERT_TRUE(WaitFor([&] { return sink->Count('C') == 1; }));
    }
}

// A second server of the test's own, killed while a subscription runs.
TEST(OPCUABackendPeer, ReportsAServerKilledUnderASubscription) {
    // The shared server can't be used here, because killing it would take it away from the other
    // tests.
    TOwnPeer peer("killed");
    ASSERT_TRUE(peer.Start());
    HRESULT result = S_OK;
    const auto server = ConnectTo(peer.Endpoint(), result);
    ASSERT_EQ(result, S_OK);
    std::int32_t handle = 0;
    std::uint32_t revised = 0;
    std::shared_ptr<IOPCGroupObject> group;
    ASSERT_EQ(server->AddGroup("g", true, 100, 1, nullptr, nullptr, 0, handle, revised, group), S_OK);
    auto sink = std::make_shared<TRecordingSink>();
    std::uint32_t cookie = 0;
    group->Advise(sink, cookie);
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    group->AddItems({{"", "ns=1;s=Plant.Counter", true, 5}}, results, errors);
    // Two reports show that the subscription is running, so the error below comes from losing the
    // server and not from a failed start.
    ASSERT_TRUE(WaitFor([&] { return sink->Count('D') >= 2; }));
    ASSERT_TRUE(peer.Kill());
    // Ordinary changes may still arrive before the loss is noticed, so the wait looks at the
    // latest call only. The emptiness checks come first because back() and [0] are undefined on
    // empty lists.
    ASSERT_TRUE(WaitFor([&] {
        const auto calls = sink->Calls();
        return !calls.empty() && !calls.back().Errors.empty() && calls.back().Errors[0] == RPC_SERVER_UNAVAILABLE;
    }));
    EXPECT_EQ(sink->Calls().back().Items[0].Quality, 0x18); // communication failure
    std::vector<TOPCItemState> states;
    // After the loss a direct read returns the same code as the callback, so both ways of getting
    // values report the same failure.
    EXPECT_EQ(group->SyncRead(kSourceDevice, {results[0].ServerHandle}, states, errors), RPC_SERVER_UNAVAILABLE);
    std::string text;
    // The generic code gets the client's description of what happened to this connection.
    ASSERT_EQ(server->GetErrorString(RPC_SERVER_UNAVAILABLE, text), S_OK);
    EXPECT_NE(text.find("closed the connection"), std::string::npos) << text;
}

// A peer on a loopback port of its own that answers every connection with Reply (or stays silent).
class TBadPeer {
public:
    // The socket listens before the constructor returns, so Url is valid at once and a client can
    // connect even if the thread hasn't reached accept yet. The thread accepts a single
    // connection, so a new case needs a new peer.
    explicit TBadPeer(std::string reply) : Reply_(std::move(reply)) {
        Listener_ = ListenOnLoopback(Port_);
        Thread_ = std::thread([this] {
            const int peer = accept(Listener_, nullptr, nullptr);
            // accept fails when the destructor shuts the listener down before anyone has
            // connected; the thread then simply ends.
            if (peer < 0) return;
            char buffer[512];
            // Waits for the client's first bytes, so that the reply comes after a request as a
            // server's would. What they contain doesn't matter.
            [[maybe_unused]] const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
            if (!Reply_.empty()) {
                // MSG_NOSIGNAL turns a write to a connection that the client has already closed
                // into an error; otherwise SIGPIPE would end the test program.
                [[maybe_unused]] const ssize_t sent = send(peer, Reply_.data(), Reply_.size(), MSG_NOSIGNAL);
            }
            std::unique_lock guard(Lock_);
            // The connection stays open until the destructor runs. Closing it earlier would show
            // the client a closed connection, where the silent cases need one that stalls.
            Done_.wait(guard, [this] { return Stop_; });
            close(peer);
        });
    }
    ~TBadPeer() {
        {
            // Set under the lock, so that the thread can't check Stop_, miss the notification and
            // then wait forever.
            std::lock_guard guard(Lock_);
            Stop_ = true;
        }
        Done_.notify_all();
        // Wakes a thread that is still in accept. The listener is closed only after the join, so
        // its descriptor number can't be given to something else while the thread may still use
        // it.
        shutdown(Listener_, SHUT_RDWR);
        Thread_.join();
        close(Listener_);
    }
    std::string Url() const { return "opc.tcp://127.0.0.1:" + std::to_string(Port_); }

private:
    std::string Reply_;
    int Listener_ = -1;
    int Port_ = 0;
    std::mutex Lock_;
    std::condition_variable Done_;
    bool Stop_ = false;
    std::thread Thread_;
};

// What the peer sends, and the status and part of the message that the client must raise for it.
// An empty reply means that the peer stays silent.
struct TBadPeerCase {
    const char* Name;
    std::string Reply;
    std::uint32_t Status;
    const char* Text;
};

// A connection that fails names why, in the OPC UA client's words.
TEST(OPCUAConnect, NamesWhyAConnectionFailed) {
    // Lives through the whole loop because its port is part of the last case.
    TBadPeer silent("");
    struct TCase {
        std::string Url;
        std::string Why;
    };
    // The cases get further one by one: no port in the address, a port out of range, a host name
    // that can't resolve (the .invalid domain is reserved for that), and a server that accepts the
    // connection but never answers. The last one waits out the full 10000 ms.
    const TCase cases[] = {
        {"opc.tcp://127.0.0.1", "\"opc.tcp://127.0.0.1\" is no opc.tcp://host:port address."},
        {"opc.tcp://127.0.0.1:99999", "\"opc.tcp://127.0.0.1:99999\" names port 99999, outside 1-65535."},
        {"opc.tcp://127.0.0.1:0", "\"opc.tcp://127.0.0.1:0\" names port 0, outside 1-65535."},
        {"opc.tcp://no-such-host.invalid:4840", "The host of opc.tcp://no-such-host.invalid:4840 is unknown."},
        {silent.Url(), "The server at " + silent.Url() + " did not answer within 10000 ms."},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.Url);
        TOPCServer server(false, 1);
        try {
            server.Connect("", entry.Url);
            ADD_FAILURE() << "connected";
        } catch (const EOPCConnectError& error) {
            // TOPCServer puts its own sentence in front and passes the reason on word for word.
            EXPECT_EQ(std::string(error.what()), "Could not create OPCServer instance. " + entry.Why);
        }
        EXPECT_FALSE(server.Connected());
    }
}

// The test server's endpoint offers no user-name token: the client sends no password and says why;
// anonymous sessions work on the same endpoint.
TEST(OPCUAClient, SendsNoPasswordWhereTheEndpointWantsItEncrypted) {
    ua::TUAClient client;
    try {
        client.Connect({kEndpoint, "operator", "plant-secret", 5000});
        ADD_FAILURE() << "connected";
    } catch (const ua::EUAError& error) {
        EXPECT_EQ(error.Status, ua::kBadIdentityTokenRejected);
        EXPECT_EQ(error.what(), "The server at " + kEndpoint + " does not accept a user name.");
        // Error texts may end up in logs or dialogs, so the password must not appear in them.
        EXPECT_EQ(std::string(error.what()).find("plant-secret"), std::string::npos);
    }
    // The same client object connects again after the failure, so a refused login leaves it
    // usable.
    EXPECT_NO_THROW(client.Connect({kEndpoint, "", "", 5000}));
}

// Where the endpoint takes the password in the clear and the caller allows that, the user name logs
// in; a wrong password is refused, and no error text holds it.
TEST(OPCUAClient, LogsInWithAUserNameWhereTheEndpointTakesThePassword) {
    ua::TUAClient client;
    ua::TUAOptions options{kPlainPasswordEndpoint, "operator", "plant-secret", 5000};
    // Without this flag the client doesn't send a password in the clear, even to an endpoint that
    // would take it.
    options.AllowPlainPassword = true;
    EXPECT_NO_THROW(client.Connect(options));
    // Ends the first session, so the next Connect has to log in anew with the changed password.
    client.Disconnect();
    try {
        options.Password = "wrong-secret";
        client.Connect(options);
        ADD_FAILURE() << "connected";
    } catch (const ua::EUAError& error) {
        EXPECT_EQ(error.Status, 0x801F0000u) << error.what(); // BadUserAccessDenied
        // Looks for "secret", which is part of both passwords, so neither may show up.
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
}

// A read of the server's clock (i=2258) through the client alone; false when the server refused it.
bool ReadServerTime(ua::TUAClient& client) {
    // The fields have no names on the wire, so they must be written in the order of OPC UA's read
    // request: maximum age, timestamps, the number of nodes (1), then for that node its ID,
    // attribute 13 (the value), no index range and an empty encoding name.
    ua::TWriter request;
    request.Double(0);
    request.Int32(0);
    request.Int32(1);
    request.NodeId(ua::NumericNode(2258));
    request.UInt32(13);
    request.NullString();
    request.UInt16(0);
    request.NullString();
    try {
        ua::TReader reader(client.Call(ua::kRead, request));
        // The reader moves forward through the answer, so the array length has to be taken before
        // the value; && guarantees that order and skips the value if there isn't exactly one.
        return reader.ArrayLength() == 1 && reader.DataValue().Status == 0;
    } catch (const ua::EUAError&) {
        return false;
    }
}

// node-opcua grants the short lifetime asked for (2.5 s at least) and drops a token a quarter of its
// lifetime after it ends. An idle client renews its token on its own, at three quarters of the
// lifetime, and the server takes each new one.
TEST(OPCUAClient, RenewsTheChannelsTokenBeforeItsLifetimeEnds) {
    ua::TUAClient client;
    ua::TUAOptions options{kEndpoint, "", "", 5000};
    // With 4000 ms the renewal is due after 3 seconds, and the server drops the old token after 5,
    // so a client that didn't renew would soon have its reads refused.
    options.ChannelLifetimeMs = 4000;
    client.Connect(options);
    // The read goes through the secure channel, so it succeeds only while the server accepts the
    // token in use.
    ExpectTwoRenewals(client, [&] { return ReadServerTime(client); });
}

TEST(OPCUAClient, GivesAClearErrorForAPeerThatSendsGarbageOrStalls) {
    // The lengths are given where the bytes contain zeros or are no text. The huge size is
    // 0x7FFFFFFF with its lowest byte first, far above what a message may have. The short
    // acknowledge states its true length of 12, so the header passes and the missing fields are
    // what fails.
    const TBadPeerCase cases[] = {
        {"garbage", std::string("HTTP/1.1 400 Bad Request\r\n\r\n"), ua::kBadDecodingError, "unknown type"},
        {"huge size", std::string("ACKF\xFF\xFF\xFF\x7F", 8), ua::kBadDecodingError, "invalid size"},
        {"short acknowledge", std::string("ACKF\x0C\x00\x00\x00\x00\x00\x00\x00", 12), ua::kBadDecodingError, "malformed"},
        {"silence", std::string(), ua::kBadTimeout, "did not answer within 300 ms"},
    };
    for (const TBadPeerCase& entry : cases) {
        SCOPED_TRACE(entry.Name);
        // The client is declared after the peer and is therefore destroyed first, while the peer
        // still holds its end of the connection.
        TBadPeer peer(entry.Reply);
        ua::TUAClient client;
        try {
            client.Connect({peer.Url(), "", "", 300});
            ADD_FAILURE() << "connected";
        } catch (const ua::EUAError& error) {
            EXPECT_EQ(error.Status, entry.Status);
            EXPECT_NE(std::string(error.what()).find(entry.Text), std::string::npos) << error.what();
        } catch (const ua::EUABinary& error) {
            // Errors from decoding a message carry no status that is compared here, so only the
            // text is checked.
            EXPECT_NE(std::string(error.what()).find(entry.Text), std::string::npos) << error.what();
        }
    }
    ua::TUAClient client;
    // An address with another scheme is refused as well; no peer is set up for it.
    EXPECT_THROW(client.Connect({"http://127.0.0.1:1", "", "", 300}), ua::EUAError);
}

// A named server of the settings: its ProgID is the name, it logs in with the user name and the
// password of the secret store (in the clear, as its settings allow); a password written into the
// settings file by hand moves there.
TEST(OPCUANamedServer, ConnectsWithTheEndpointAndUserNameOfItsSettings) {
    // The last part of the key is the server's name, and clients use it as the ProgID.
    const std::string key = "\\OPC UA\\Servers\\Plant Floor";
    SettingsServices& settings = Settings();
    settings.WriteText(key, "Endpoint", kPlainPasswordEndpoint);
    settings.WriteText(key, "User Name", "operator");
    // Written as plain text on purpose, the way someone editing the settings file would enter it.
    settings.WriteText(key, "Password", "plant-secret");
    settings.WriteBoolean(key, "Allow Password In Clear", true);
    std::vector<TOPCServerClass> classes;
    ASSERT_EQ(OPCBackends().ServerClasses("", classes), S_OK);
    bool listed = false;
    for (const TOPCServerClass& serverClass : classes)
        listed = listed || (serverClass.ProgID == "Plant Floor" && serverClass.UserType.find(kPlainPasswordEndpoint) != std::string::npos);
    EXPECT_TRUE(listed);

    HRESULT result = S_OK;
    auto server = ConnectTo("Plant Floor", result);
    ASSERT_EQ(result, S_OK);
    TOPCStatus status;
    EXPECT_EQ(server->GetStatus(status), S_OK);
    // The secret store of these tests keeps it for the run only: the file keeps it for the next.
    EXPECT_EQ(settings.ReadValue(key, "Password"), "plant-secret");
    // Nothing in this test has written the secret yet, so finding it here shows that listing or
    // connecting moved it into the store.
    EXPECT_EQ(settings.ReadSecret(key, "Password"), "plant-secret");
    // Closes the first session before the secret changes, so the next result comes from a new
    // login.
    server.reset();

    // The next connection reads the store again, so a changed secret takes effect without a
    // restart; here it makes the login fail.
    settings.WriteSecret(key, "Password", "wrong-secret");
    ConnectTo("Plant Floor", result);
    EXPECT_FALSE(Succeeded(result));
    ConnectTo("No Such Server", result);
    EXPECT_EQ(result, INVALID_CLASS_STRING);
    // The endpoint is what makes the section a server: without it the name gives the same code as
    // one that was never configured, even though the other values are still there.
    settings.DeleteValue(key, "Endpoint");
    ConnectTo("Plant Floor", result);
    EXPECT_EQ(result, INVALID_CLASS_STRING);
}

} // namespace
} // namespace kq::links::opc
