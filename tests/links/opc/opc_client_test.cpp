/*
 * Drives the OPC client objects directly, without scripts, against the simulation server. A
 * TOPCServer keeps groups in slots, and a group keeps items in slots; removing one leaves a hole
 * that the next add fills, while client handles come from counters shared by all servers.
 * Synchronous calls store their results in the items before they return or raise. Asynchronous
 * ones need a subscription, whose sink keeps a list of pending requests and calls the handlers
 * later from the event loop, so those tests wait before they check. The last test covers the
 * conversions between codes, values and text, which need no server.
 */
#include "links/opc/opc_client.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "links/opc/opc_texts.h"
#include "links/opc/sim_server.h"
#include "tests/links/opc/opc_test_support.h"

namespace kq::links::opc {
namespace {

// A server object of the script functions' kind, connected to the simulation server.
class OpcClientTest : public ::testing::Test {
protected:
    void SetUp() override { Server.Connect("localhost", kSimulationProgID); }

    // AddGroup returns a slot, which is turned into a reference here. The server owns the group,
    // so the reference must not be used after the group is removed or the server disconnects. A
    // refused name raises out of this helper.
    TOPCGroup& NewGroup(const std::string& name, int type = kManual) {
        return *Server.Group(Server.AddGroup(name, true, 100, 0, 1033, 0, type));
    }

    // The first argument is true for the browser's object, which puts its own connection type
    // above that of its groups. With false, the type given to NewGroup counts.
    TOPCServer Server{false, 1};
};

TEST_F(OpcClientTest, ConnectsByProgIDOrClassIDAndReportsWhatFails) {
    EXPECT_TRUE(Server.Connected());
    EXPECT_EQ(Server.ProgID(), kSimulationProgID);
    TOPCServer other(false, 1);
    // The class ID works in place of the ProgID, and the host name is matched without regard to
    // case.
    other.Connect("LOCALHOST", kSimulationClassID);
    EXPECT_TRUE(other.Connected());
    // The object is connected when this attempt is made. The failure does not leave the old
    // connection standing, as the checks below show.
    EXPECT_EQ(Raised<EOPCConnectError>([&] { other.Connect("", "No.Such.Server"); }),
              "Could not get GUID of OPC server from OPCServerList object. 0x800401f3 (Invalid class string). No OPC UA "
              "server named \"No.Such.Server\" is configured: name one in the group [OPC UA\\Servers\\No.Such.Server] "
              "of the settings, with its Endpoint (opc.tcp://host:port), or give the endpoint URL itself.");
    EXPECT_EQ(Raised<EOPCConnectError>([&] { other.Connect("", ""); }),
              "Could not get GUID of OPC server from OPCServerList object. 0x800401f3 (Invalid class string). No "
              "server is named: the ProgID is empty.");
    EXPECT_FALSE(other.Connected()); // a failed connect leaves it not connected, with no groups
    EXPECT_EQ(other.GroupCount(), 0);
    EXPECT_EQ(Raised<EOPCConnectError>([&] { other.Connect("plant-7", kSimulationProgID); }),
              "Could not create OPCServerList instance. The RPC server is unavailable.");
    // A class ID needs no lookup by name, so this attempt gets past the GUID step and fails only
    // when the server object is to be created.
    EXPECT_EQ(Raised<EOPCConnectError>([&] { other.Connect("", "{00000000-0000-0000-0000-000000000001}"); }),
              "Could not create OPCServer instance. Class not registered");
}

TEST_F(OpcClientTest, GroupsKeepTheirSlotsAndHandlesCountOverServers) {
    TOPCServer second(false, 1);
    second.Connect("", kSimulationProgID);
    const std::int32_t first = NewGroup("A").Fields().ClientHandle;
    // The same name is allowed here because it belongs to another server object. The handle is
    // still the next one, since the counter runs over all servers.
    const int otherSlot = second.AddGroup("A", true, 100, 0, 0, 0, kManual);
    EXPECT_EQ(second.Group(otherSlot)->Fields().ClientHandle, first + 1);
    NewGroup("B");
    NewGroup("C");
    // Slot 1 becomes a hole and C stays in slot 2. Group indexes held by callers remain valid, but
    // GroupCount, now 2, is no upper limit for them.
    Server.RemoveGroup(1);
    EXPECT_EQ(Server.GroupCount(), 2);
    EXPECT_EQ(Server.Group(1), nullptr);
    EXPECT_EQ(Server.Group(2)->SlotIndex(), 2);
    EXPECT_EQ(Server.AddGroup("D", false, 0, 0, 0, 0, kManual), 1); // the first empty slot
    // Group names are found without regard to case, unlike item IDs, which have to match exactly.
    EXPECT_EQ(Server.GroupIndexByName("c"), 2);
    EXPECT_EQ(Server.GroupIndexByName("A"), 0);
    EXPECT_EQ(Server.GroupIndexByName("none"), -1);
    EXPECT_FALSE(Server.GroupExists(7));
    // D asked for an update rate of 0 and got 50, so code that needs the true rate must read the
    // revised one.
    EXPECT_EQ(Server.Group(1)->Fields().RevisedUpdateRate, 50); // the server's fastest rate
    EXPECT_EQ(Raised<EOPCGroupError>([&] { NewGroup("A"); }),
              "An error occured while trying to add a group. Result 0xc004000c (Duplicate name not allowed.)");
}

TEST_F(OpcClientTest, AddItemsReportsEachDefinitionAndFillsSlotsInOrder) {
    TOPCGroup& group = NewGroup("G");
    // The counter's value before the add is the handle that the first definition will take.
    const std::int32_t before = OPCHandleCounters().NextItem;
    std::vector<std::int32_t> errors;
    std::vector<int> chosen;
    // Each definition takes a handle, even a rejected one: No.Such.Item uses up before,
    // Static.Int4 gets before + 1 and Static.Text before + 2. The errors line up with the
    // definitions, while chosen lists the slots of the accepted items only.
    group.AddItems({{"No.Such.Item", true}, {"Static.Int4", true}, {"Static.Text", false}}, errors, chosen);
    EXPECT_EQ(errors, (std::vector<std::int32_t>{OPC_E_UNKNOWNITEMID, S_OK, S_OK}));
    EXPECT_EQ(chosen, (std::vector<int>{0, 1}));
    EXPECT_EQ(OPCHandleCounters().NextItem, before + 3);
    const TOPCItem& text = *group.Item(1);
    EXPECT_EQ(text.Fields().ClientHandle, before + 2);
    EXPECT_EQ(text.Fields().CanonicalDataType, kVtText);
    EXPECT_EQ(text.Fields().AccessRights, 3);
    EXPECT_FALSE(text.Fields().Active);
    EXPECT_EQ(Server.ItemByClientHandle(before + 2), &text);
    EXPECT_EQ(Server.ItemByClientHandle(before), nullptr);
    EXPECT_EQ(group.ItemIndexByID("static.text"), -1); // item IDs compare exactly
    EXPECT_EQ(group.ItemIndexByID("Static.Text"), 1);
    // AddItem has a single definition, so its rejection means that nothing was added, and it
    // raises instead of returning a slot.
    EXPECT_EQ(Raised<EOPCItemError>([&] { group.AddItem("", true); }),
              "Error while adding items to group, no items were added. Result 0x1 (OPCServer could not translate "
              "error. System translation: The operation completed, but not for every part of the request.)");
    EXPECT_EQ(group.ItemCount(), 2);
    // Removing the item also ends the lookup by its handle, and its slot 0 goes to the next item
    // added.
    group.RemoveItem(0);
    EXPECT_EQ(Server.ItemByClientHandle(before + 1), nullptr);
    EXPECT_EQ(group.AddItem("Static.Bool", true), 0);
}

TEST_F(OpcClientTest, ChosenSlotsMustHoldItems) {
    TOPCGroup& group = NewGroup("G");
    // Leaves one item, in slot 5, behind five empty slots. A check of the slot against the item
    // count, 1, would wrongly refuse it.
    for (int i = 0; i < 6; ++i) group.AddItem("Static.Int2", true);
    for (int slot = 0; slot < 5; ++slot) group.RemoveItem(slot);
    const std::vector<int> five{5};
    group.SyncRead(&five, kSourceDevice);
    EXPECT_EQ(group.Item(5)->Fields().Quality, 192);
    // Slot 7 never held an item, so the read raises and names the slot instead of passing over it.
    const std::vector<int> seven{7};
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.SyncRead(&seven, kSourceCache); }), "7 is not a valid Item ID.");
}

TEST_F(OpcClientTest, SyncWriteAndReadCarryValuesAndPerItemResults) {
    TOPCGroup& group = NewGroup("G");
    const int real = group.AddItem("Static.Real8", true);
    const int text = group.AddItem("Static.Text", true);
    group.Item(real)->SetValue(TOPCValue::Number(2.5), nullptr);
    group.Item(text)->SetValue(TOPCValue::Text("hello"), nullptr);
    // A null selection stands for the whole group, here both items.
    group.SyncWrite(nullptr);
    // Empties the local copy, so that the 2.5 compared below must have come back from the server.
    group.Item(real)->SetValue(TOPCValue(), nullptr);
    group.SyncRead(nullptr, kSourceDevice);
    EXPECT_EQ(group.Item(real)->Fields().Value, TOPCValue::Number(2.5));
    EXPECT_EQ(VariantToString(group.Item(text)->Fields().Value), "hello");

    const int readOnly = group.AddItem("ReadOnly.Int4", true);
    group.Item(readOnly)->SetValue(TOPCValue::Number(1), nullptr);
    // A write that fails for some items names them and why, and keeps their results.
    EXPECT_EQ(Raised<EOPCSyncError>([&] { group.SyncWrite(nullptr); }),
              "Something went wrong while writing values. Result 0x1 (Item 'ReadOnly.Int4': 0xc0040006 The item's "
              "access rights do not allow the operation.)");
    EXPECT_EQ(group.Item(readOnly)->Fields().Error, OPC_E_BADRIGHTS);
    // Reading fails for this item as writing did for the one before. The results are stored first
    // and the error raised after, so a caller that catches it can still ask each item how it
    // fared.
    const int writeOnly = group.AddItem("WriteOnly.Int4", true);
    EXPECT_FALSE(Raised<EOPCSyncError>([&] { group.SyncRead(nullptr, kSourceCache); }).empty());
    EXPECT_EQ(group.Item(writeOnly)->Fields().Error, OPC_E_BADRIGHTS); // stored before the call raised
    EXPECT_EQ(group.Item(real)->Fields().Error, S_OK);
}

TEST_F(OpcClientTest, LockedItemsKeepTheirValuesOnReads) {
    TOPCGroup& group = NewGroup("G");
    const int slot = group.AddItem("ReadOnly.Int4", true);
    group.LockAllValues();
    group.SyncRead(nullptr, kSourceDevice); // nothing chosen: no call
    EXPECT_TRUE(group.Item(slot)->Fields().Value.IsEmpty());
    // The value is dropped without an error while the item is locked.
    group.Item(slot)->SetValueUnlessLocked(TOPCValue::Number(3));
    EXPECT_TRUE(group.Item(slot)->Fields().Value.IsEmpty());
    group.UnlockAllValues();
    // The same call as before the unlock now has an item to read, and fetches the server's 42.
    group.SyncRead(nullptr, kSourceDevice);
    EXPECT_EQ(group.Item(slot)->Fields().Value.AsNumber(), 42);
}

TEST_F(OpcClientTest, ConnectionTypesActWhenSetAndOnAddedItems) {
    // With this type the read belongs to the add: the value is there as soon as AddItem returns,
    // with no call to SyncRead.
    TOPCGroup& once = NewGroup("Once", kGetValuesOnce);
    once.AddItem("ReadOnly.Text", true);
    EXPECT_EQ(VariantToString(once.Item(0)->Fields().Value), "read only");
    TOPCGroup& manual = NewGroup("Manual", kManual);
    manual.AddItem("ReadOnly.Text", true);
    EXPECT_TRUE(manual.Item(0)->Fields().Value.IsEmpty());
    EXPECT_EQ(manual.Sink(), nullptr);
    TOPCGroup& none = NewGroup("None", kConnectionNone);
    EXPECT_EQ(none.Sink(), nullptr);
    // This type subscribes by itself when the group is made and asks for a first refresh, so the
    // sink exists without a call to Subscribe.
    TOPCGroup& refresh = NewGroup("Refresh", kAsyncRefresh);
    ASSERT_NE(refresh.Sink(), nullptr);
    EXPECT_EQ(refresh.Sink()->PendingCount(), 1u); // the refresh from the cache
    EXPECT_TRUE(WaitFor([&] { return refresh.Sink()->PendingCount() == 0; }));
    // A change of type acts at once on a group that already has items: it gets a sink and its
    // values arrive. Going back to manual removes the sink again.
    manual.SetConnectionType(kAsyncRefresh);
    EXPECT_NE(manual.Sink(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !manual.Item(0)->Fields().Value.IsEmpty(); }));
    manual.SetConnectionType(kManual);
    EXPECT_EQ(manual.Sink(), nullptr);
    for (int type : {0, 1, 2, 3, 4}) EXPECT_FALSE(ConnectionTypeToText(type).empty());
    // Types 0 to 3 have names; a number beyond them gives the question marks instead of failing.
    EXPECT_EQ(ConnectionTypeToText(4), "????");

    // The browser's server object reads once whatever the group's own type is.
    TOPCServer browser(true, kGetValuesOnce);
    browser.Connect("", kSimulationProgID);
    TOPCGroup& group = *browser.Group(browser.AddGroup("B", true, 100, 0, 0, 0, kManual));
    group.AddItem("ReadOnly.Int4", true);
    EXPECT_EQ(group.Item(0)->Fields().Value.AsNumber(), 42);
}

TEST_F(OpcClientTest, AsynchronousRequestsNeedASubscription) {
    TOPCGroup& group = NewGroup("G");
    group.AddItem("Static.Int4", true);
    // AsyncRead words the same refusal differently from the other three calls. The texts are
    // compared letter by letter, so they are part of what callers see.
    const std::string noSink = "There is no subscribtion for Asynsinchronious datacallback (call subscribe).";
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.Refresh(kSourceCache); }), noSink);
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.AsyncWrite(nullptr); }), noSink);
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.AsyncRead2(nullptr, 1); }), noSink);
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.AsyncRead(nullptr, 1); }),
              "There is no subscribtion for Asynchrinious datacallback (call subscribe).");
}

TEST_F(OpcClientTest, AsynchronousCompletionsReachTheHandlersOnTheMainThread) {
    TOPCGroup& group = NewGroup("G");
    group.AddItem("Static.UInt2", true);
    int reads = 0, writes = 0;
    group.SetReadCompleteMethod([&](::kq::TOPCGroup&) { ++reads; });
    group.SetWriteCompleteMethod([&](::kq::TOPCGroup&) { ++writes; });
    group.Subscribe();
    group.Item(0)->SetValue(TOPCValue::Number(513), nullptr);
    // Two writes and two reads, one of each through either form of the call, give the four pending
    // entries counted below.
    group.AsyncWrite2(nullptr);
    group.AsyncWrite(nullptr);
    group.AsyncRead(nullptr, kSourceDevice);
    group.AsyncRead2(nullptr, kSourceDevice);
    EXPECT_EQ(group.Sink()->PendingCount(), 4u);
    EXPECT_EQ(reads + writes, 0); // completions come later, from the event loop
    EXPECT_TRUE(WaitFor([&] { return reads == 2 && writes == 2; }));
    EXPECT_EQ(group.Sink()->PendingCount(), 0u);
    // Finished requests free their entries but the list keeps its size, so the slots can be used
    // again.
    EXPECT_EQ(group.Sink()->PendingSlots(), 4u);
    // Clears the local copy and reads it again to show that the write reached the server. The
    // value was set as a plain number and comes back in the item's own type, UI2.
    group.Item(0)->SetValue(TOPCValue(), nullptr);
    group.SyncRead(nullptr, kSourceDevice);
    EXPECT_EQ(group.Item(0)->Fields().Value, TOPCValue::Number(513, kVtUI2));
}

TEST_F(OpcClientTest, RequestsWhoseEveryItemFailsRaise) {
    TOPCGroup& group = NewGroup("G");
    // The same item ID may be added twice; each add gives an item of its own. Both fail to read
    // here, which makes every item of the request fail.
    group.AddItem("WriteOnly.Int4", true);
    group.AddItem("WriteOnly.Int4", true);
    group.Subscribe();
    EXPECT_EQ(Raised<EOPCASyncError>([&] { group.AsyncRead(nullptr, kSourceCache); }),
              "All resultvalues reported an error. Result[0] 0xc0040006 (The item's access rights do not allow the "
              "operation.)");
    // Only the first 47 characters are compared, which end at the leading 0 of the result code, so
    // the rest of this form's message is left open.
    EXPECT_EQ(Raised<EOPCASync2Error>([&] { group.AsyncRead2(nullptr, kSourceCache); }).substr(0, 47),
              "All resultvalues reported an error. Result[0] 0");
    group.AddItem("Static.Int4", true);
    // An empty text from Raised means that nothing was raised. One readable item is enough for the
    // request to go ahead.
    EXPECT_EQ(Raised<EOPCASyncError>([&] { group.AsyncRead(nullptr, kSourceCache); }), ""); // one of three passes
}

// A server group whose cancels fail with Refusal while it is not S_OK; everything else is Inner's.
class TRefusingCancels : public IOPCGroupObject {
public:
    // Keeps a reference and does not own the group, so the inner group must outlive this object.
    explicit TRefusingCancels(IOPCGroupObject& inner) : Inner_(inner) {}
    // Cancels are refused from the start. A test sets this to S_OK to let them through to the
    // inner group.
    HRESULT Refusal = E_INVALIDARG;
    // Counts the attempts, refused ones included, so a test can see that each pending entry was
    // tried.
    int Cancels = 0;

    // From here on the calls are handed on unchanged, except Cancel and Cancel2, which go through
    // Refused.
    bool Supports(TOPCInterface iface) const override { return Inner_.Supports(iface); }
    HRESULT AddItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                     std::vector<HRESULT>& errors) override {
        return Inner_.AddItems(items, results, errors);
    }
    HRESULT ValidateItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                          std::vector<HRESULT>& errors) override {
        return Inner_.ValidateItems(items, results, errors);
    }
    HRESULT RemoveItems(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors) override {
        return Inner_.RemoveItems(handles, errors);
    }
    HRESULT SetActiveState(const std::vector<std::int32_t>& handles, bool active, std::vector<HRESULT>& errors) override {
        return Inner_.SetActiveState(handles, active, errors);
    }
    HRESULT CreateItemEnumerator(std::unique_ptr<IOPCEnum<TOPCItemAttributes>>& items) override {
        return Inner_.CreateItemEnumerator(items);
    }
    HRESULT GetState(TOPCGroupState& state) override { return Inner_.GetState(state); }
    HRESULT SetState(const std::uint32_t* rate, std::uint32_t& revised, const bool* active, const std::int32_t* bias,
                     const float* deadBand, const std::uint32_t* lcid, const std::int32_t* handle) override {
        return Inner_.SetState(rate, revised, active, bias, deadBand, lcid, handle);
    }
    HRESULT MoveToPublic() override { return Inner_.MoveToPublic(); }
    HRESULT SyncRead(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                     std::vector<HRESULT>& errors) override {
        return Inner_.SyncRead(source, handles, states, errors);
    }
    HRESULT SyncWrite(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                      std::vector<HRESULT>& errors) override {
        return Inner_.SyncWrite(handles, values, errors);
    }
    HRESULT AsyncRead(std::uint32_t connection, int source, const std::vector<std::int32_t>& handles,
                      std::uint32_t& transaction, std::vector<HRESULT>& errors) override {
        return Inner_.AsyncRead(connection, source, handles, transaction, errors);
    }
    HRESULT AsyncWrite(std::uint32_t connection, const std::vector<std::int32_t>& handles,
                       const std::vector<TOPCValue>& values, std::uint32_t& transaction,
                       std::vector<HRESULT>& errors) override {
        return Inner_.AsyncWrite(connection, handles, values, transaction, errors);
    }
    HRESULT Cancel(std::uint32_t transaction) override { return Refused([&] { return Inner_.Cancel(transaction); }); }
    HRESULT Read2(const std::vector<std::int32_t>& handles, std::uint32_t transaction, std::uint32_t& cancelID,
                  std::vector<HRESULT>& errors) override {
        return Inner_.Read2(handles, transaction, cancelID, errors);
    }
    HRESULT Write2(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                   std::uint32_t transaction, std::uint32_t& cancelID, std::vector<HRESULT>& errors) override {
        return Inner_.Write2(handles, values, transaction, cancelID, errors);
    }
    HRESULT Refresh2(int source, std::uint32_t transaction, std::uint32_t& cancelID) override {
        return Inner_.Refresh2(source, transaction, cancelID);
    }
    HRESULT Cancel2(std::uint32_t cancelID) override { return Refused([&] { return Inner_.Cancel2(cancelID); }); }
    HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) override {
        return Inner_.Advise(std::move(sink), cookie);
    }
    HRESULT Unadvise(std::uint32_t cookie) override { return Inner_.Unadvise(cookie); }

private:
    // Takes the cancel as a callable so that the inner group is not touched when the answer is a
    // refusal. The count goes up first, for either outcome.
    template <typename F> HRESULT Refused(F cancel) {
        ++Cancels;
        return Refusal != S_OK ? Refusal : cancel();
    }
    IOPCGroupObject& Inner_;
};

// A cancel that fails keeps its entry: the next pass tries it again, and the failure is reported
// (by Unsubscribe through its second pass) rather than lost with the entry.
TEST_F(OpcClientTest, AFailedCancelIsTriedAgainAndReported) {
    TOPCGroup& real = NewGroup("Real");
    auto refusing = std::make_shared<TRefusingCancels>(*real.Object());
    // A second client group over the same server group, with the refusing wrapper in between. The
    // real group stays in Server, which keeps the wrapper's reference valid for the whole test.
    TOPCGroup group(Server, kManual, real.Fields(), refusing, 9);
    group.Subscribe();
    // The entries are put in by hand and match no request at the server, so no completion can
    // remove them during the test.
    group.Sink()->AddPending({1, 7, 70});
    group.Sink()->AddPending({0, 8, 8});
    // The error raised is that of the first entry, number 70. It must not stop the pass, so the
    // second entry is tried before it is raised.
    EXPECT_EQ(Raised<EOPCASync2Error>([&] { group.Sink()->CancelAll(); }).substr(0, 33),
              "Could not cancel transaction 70. ");
    EXPECT_EQ(refusing->Cancels, 2); // both were tried
    EXPECT_EQ(group.Sink()->PendingCount(), 2u);
    // Entries remain after Unsubscribe has tried them again, so it raises and leaves the
    // subscription in place for another attempt.
    EXPECT_FALSE(Raised<EOPCASync2Error>([&] { group.Unsubscribe(); }).empty());
    ASSERT_NE(group.Sink(), nullptr); // the sink stays attached
    refusing->Refusal = S_OK;
    // The cancels now reach the server, which does not know the entries. That answer counts as
    // finished, unlike the refusal before, so the entries go and the sink is released.
    group.Unsubscribe(); // the server has none of them: E_FAIL, done
    EXPECT_EQ(group.Sink(), nullptr);
}

// In a group that reads its items once, an item that cannot be read fails the add and leaves no item.
TEST_F(OpcClientTest, AFailedReadOnceAddLeavesNoItem) {
    TOPCGroup& once = NewGroup("Once", kGetValuesOnce);
    once.AddItem("ReadOnly.Int4", true);
    // The server accepts the item, and only the read that follows the add fails. The add therefore
    // has to take the item out again before it raises, or each later read of the group would fail
    // on it.
    EXPECT_FALSE(Raised<EOPCSyncError>([&] { once.AddItem("WriteOnly.Int4", true); }).empty());
    EXPECT_EQ(once.ItemCount(), 1);
    EXPECT_EQ(once.ItemIndexByID("WriteOnly.Int4"), -1);
    EXPECT_EQ(once.AddItem("ReadOnly.Text", true), 1); // its slot is free again
    once.SyncRead(nullptr, kSourceCache);               // and the server reads no unreadable item
}

TEST_F(OpcClientTest, UnsubscribingCancelsThePendingRequests) {
    TOPCGroup& group = NewGroup("G");
    group.AddItem("Static.Int4", true);
    int reads = 0, cancels = 0;
    group.SetReadCompleteMethod([&](::kq::TOPCGroup&) { ++reads; });
    group.SetCancelCompleteMethod([&](::kq::TOPCGroup&) { ++cancels; });
    group.Subscribe();
    // The requests stay pending because the event loop does not run between these calls.
    for (int i = 0; i < 5; ++i) group.AsyncRead2(nullptr, kSourceCache);
    EXPECT_EQ(group.Sink()->PendingSlots(), 8u); // 4 chosen, grown by 4
    // The entries are gone as soon as CancelAll returns, while the cancel handlers are called
    // later, during Settle. No read completes for a cancelled request.
    group.Sink()->CancelAll();
    EXPECT_EQ(group.Sink()->PendingCount(), 0u);
    Settle();
    EXPECT_EQ(reads, 0);
    // A sixth request is left pending on purpose for Unsubscribe to cancel. Its sink is freed
    // before the notice can arrive, so the cancel count stays at 5.
    group.AsyncRead(nullptr, kSourceCache);
    group.Unsubscribe();
    EXPECT_EQ(group.Sink(), nullptr);
    Settle();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(cancels, 5); // the sink that was freed hears no more
}

TEST_F(OpcClientTest, DataChangesFromTheServerThreadUpdateItemsAndCallTheHandlers) {
    TOPCGroup& group = NewGroup("G");
    const int ramp = group.AddItem("Simulation.Ramp", true);
    int methods = 0, procs = 0;
    // A group has two places for a data change handler, and both are called for each change, which
    // is why the counts must agree.
    group.SetDataChangeMethod([&](::kq::TOPCGroup&) { ++methods; });
    group.SetDataChangeProc([&](::kq::TOPCGroup&) { ++procs; });
    group.Subscribe();
    ASSERT_TRUE(WaitFor([&] { return methods >= 3; }));
    EXPECT_EQ(procs, methods);
    EXPECT_EQ(group.Item(ramp)->Fields().Quality, 192);
    EXPECT_GT(group.Item(ramp)->Fields().TimeStamp, 0);
    // A copy, not a reference: the item's value changes in place as the ramp moves on, and a
    // reference would compare equal to itself.
    const TOPCValue seen = group.Item(ramp)->Fields().Value;
    EXPECT_TRUE(WaitFor([&] { return !(group.Item(ramp)->Fields().Value == seen); }));

    // A locked item is left alone, and a change of locked items only calls no handler.
    group.LockAllValues();
    // Lets changes that were already under way finish, so that the value and the count taken next
    // are the settled ones.
    Settle();
    const TOPCValue locked = group.Item(ramp)->Fields().Value;
    const int before = methods;
    // Here the wait has to run out, since the ramp goes on moving but its only item is locked.
    EXPECT_FALSE(WaitFor([&] { return methods > before; }, 400));
    EXPECT_EQ(group.Item(ramp)->Fields().Value, locked);
}

TEST_F(OpcClientTest, ADataChangeWithAForeignGroupHandleIsRefused) {
    TOPCGroup& group = NewGroup("G");
    group.AddItem("Static.Int4", true);
    int changes = 0;
    group.SetDataChangeProc([&](::kq::TOPCGroup&) { ++changes; });
    group.Subscribe();
    // The first report after subscribing has to be counted before the test sends its own. The
    // value does not change afterwards, so the server adds no further calls.
    ASSERT_TRUE(WaitFor([&] { return changes == 1; })); // the server's first report; the value stays
    const int before = changes;
    TOPCItemState state{group.Item(0)->Fields().ClientHandle, TOPCValue::Number(99), 192, 1};
    // The handle in the call must be that of the sink's own group. With one 1000 higher, the call
    // is refused and no handler runs.
    EXPECT_EQ(group.Sink()->OnDataChange(0, group.Fields().ClientHandle + 1000, {state}, {S_OK}), E_INVALIDARG);
    // S_OK means only that the change was taken over. The item and the handler follow from the
    // event loop, so the next line waits for them.
    EXPECT_EQ(group.Sink()->OnDataChange(0, group.Fields().ClientHandle, {state}, {S_OK}), S_OK);
    ASSERT_TRUE(WaitFor([&] { return changes == before + 1; }));
    Settle();
    // Checked again after settling, so that a late call from the refused change would show up as a
    // second one.
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(group.Item(0)->Fields().Value, TOPCValue::Number(99));
}

TEST_F(OpcClientTest, PublicGroupsAreAttachedMovedAndRemoved) {
    // A null name list attaches all the public groups of the server, of which there are two.
    EXPECT_EQ(Server.GetPublicGroups(nullptr, kConnectionNone), 2);
    const int ramps = Server.PublicGroupIndexByName("RAMPS");
    ASSERT_GE(ramps, 0);
    TOPCGroup& attached = *Server.PublicGroup(ramps);
    EXPECT_TRUE(attached.Fields().IsPublic);
    EXPECT_EQ(attached.ItemCount(), 2);
    // Items of a public group get client handles too, and the server object finds them just as it
    // finds those of private groups.
    EXPECT_EQ(Server.ItemByClientHandle(attached.Item(0)->Fields().ClientHandle), attached.Item(0));
    // Settings was attached by the call above and is attached again here, which makes three. An
    // unknown name gives false and raises nothing.
    EXPECT_TRUE(Server.GetPublicGroupByName("Settings", kManual));
    EXPECT_FALSE(Server.GetPublicGroupByName("Nothing", kManual));
    EXPECT_EQ(Server.PublicGroupCount(), 3);

    // The counter grows with each group added, so the name differs from that of groups made
    // earlier in the same process.
    TOPCGroup& mine = NewGroup("Mine" + std::to_string(OPCHandleCounters().NextGroup));
    mine.AddItem("Static.Int4", true);
    // The same object moves from the private list to the public one. The reference stays good, but
    // SlotIndex now counts in the public list, and the private count drops to 0.
    const int slot = mine.MoveToPublic();
    EXPECT_EQ(Server.PublicGroup(slot), &mine);
    EXPECT_EQ(mine.SlotIndex(), slot);
    EXPECT_EQ(Server.GroupCount(), 0);
    EXPECT_EQ(Server.PublicGroupSlots(), 4);
    // The group is gone after this, so mine must not be used any more. The count falls back to 3.
    Server.RemovePublicGroup(slot);
    EXPECT_EQ(Server.PublicGroup(slot), nullptr);
    EXPECT_EQ(Server.PublicGroupCount(), 3);
}

TEST_F(OpcClientTest, ItemStateAndGroupStateGoThroughTheServer) {
    TOPCGroup& group = NewGroup("G");
    TOPCItem& item = *group.Item(group.AddItem("Static.Real4", true));
    item.SetActive(false);
    EXPECT_FALSE(item.Fields().Active);
    // Asks the server about the item again, which confirms its type as R4.
    item.Validate();
    EXPECT_EQ(item.Fields().CanonicalDataType, kVtR4);
    group.SetUpdateRate(500);
    EXPECT_EQ(group.Fields().RevisedUpdateRate, 500);
    group.SetTimeBias(60);
    group.SetDeadBand(12.5f);
    // Fetches the state from the server, so the checks below see what the server holds and not
    // just what the setters stored.
    group.RefreshState();
    EXPECT_EQ(group.Fields().TimeBias, 60);
    EXPECT_FLOAT_EQ(group.Fields().DeadBand, 12.5f);
    // The dead band is a percentage, so 120 lies outside 0 to 100 and the server refuses it.
    EXPECT_EQ(Raised<EOPCGroupError>([&] { group.SetDeadBand(120); }),
              "Could not set the state of the group. Result 0x80070057 (An argument of the request is invalid.)");
}

TEST_F(OpcClientTest, DisconnectingFreesTheGroupsButLeavesThemOnTheServer) {
    // A group of this type has a subscription and a refresh under way, so the disconnect happens
    // with work still pending.
    NewGroup("A", kAsyncRefresh).AddItem("Static.Int4", true);
    Server.Disconnect();
    EXPECT_FALSE(Server.Connected());
    EXPECT_EQ(Server.GroupCount(), 0);
    EXPECT_EQ(Server.ProgID(), "");
    // The server's own texts are out of reach without a connection, so the system's translation is
    // used, and it does not know this OPC code. The same call gives the real text after the
    // reconnect below.
    EXPECT_EQ(Server.GetErrorText(OPC_E_RANGE),
              "OPCServer could not translate error. System translation: Unknown error 0xc004000b");
    Server.Connect("", kSimulationProgID);
    EXPECT_EQ(Server.GetErrorText(OPC_E_RANGE), "The value was out of range.");
    // Runs events left over from the first connection while Server still exists; the fixture
    // destroys it right after the test.
    Settle();
}

TEST(OpcTexts, ConvertCodesAndValuesAsTheBrowserShowsThem) {
    // The low bits name the type and the high ones are flags: 0x2000 for an array, 0x4000 for
    // BYREF and 0x1000 for a vector. So 0x6003 is 0x2000 + 0x4000 + 3, an array of BYREF of I4.
    EXPECT_EQ(VarTypeToText(0x2005), "Array of R8");
    EXPECT_EQ(VarTypeToText(0x6003), "Array of BYREF of I4");
    EXPECT_EQ(VarTypeToText(0x1011), "Vector of UI1");
    EXPECT_EQ(VarTypeToText(0x0FFF), "ILLEGALMASKED");
    EXPECT_EQ(VarTypeToText(99), "Unknown type");
    // The code is looked up whole: 193 is 192 plus a low bit, and it is not taken for 192.
    EXPECT_EQ(QualityToText(193), "Unknown");
    // The rights are bits, 1 for reading and 2 for writing, so 3 gives both and 0 gives an empty
    // text.
    EXPECT_EQ(AccessRightsToText(3), "Read/Write");
    EXPECT_EQ(AccessRightsToText(0), "");
    EXPECT_EQ(ServerStateToText(4), "Suspended");
    EXPECT_EQ(ServerStateToText(9), "Unknown status");
    EXPECT_EQ(ResultToText(0), "OK");
    // 1 January 2001, midnight UTC.
    EXPECT_EQ(FileTimeToText(126227808000000000), "01-Jan-2001 00:00:00");
    // The month as the locale the program runs under abbreviates it: 1 March 2001 in German.
    const std::string before = std::setlocale(LC_TIME, nullptr);
    // The locale belongs to the whole process, so it has to be set back for the tests that follow.
    // Its old name is kept as a string because a later setlocale call may overwrite the text it
    // points to.
    if (std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr) {
        // The value is 59 days above the one for 1 January, 31 for January and 28 for February,
        // counted in steps of 100 nanoseconds.
        EXPECT_EQ(FileTimeToText(126278784000000000), "01-M\u00e4r-2001 00:00:00");
        std::setlocale(LC_TIME, before.c_str());
    } else {
        ADD_FAILURE() << "the locale de_DE.UTF-8 is missing: run scripts/install-deps.sh";
    }

    // The bounds are the lowest and highest index, both included, so 0 and 2 make room for three
    // elements.
    TOPCValue array = TOPCValue::Array(kVtR8, {{0, 2}});
    array.Elements() = {TOPCValue::Number(1.5), TOPCValue::Number(2), TOPCValue::Number(3)};
    EXPECT_EQ(VariantToString(array), "1.5, 2, 3");
    const TOPCValue back = StringToVariant("1.5, 2, 3", kVtArray | kVtR8);
    EXPECT_EQ(back, array);
    // A single value for an array type becomes an array of one element, with both bounds 0.
    const TOPCValue one = StringToVariant("7", kVtArray | kVtI4);
    EXPECT_EQ(one.Bounds(), (std::vector<TOPCArrayBound>{{0, 0}}));
    EXPECT_EQ(one.Elements()[0], TOPCValue::Number(7, kVtI4));
    EXPECT_THROW(StringToVariant("abc", kVtR8), EOPCConversion);
    // An empty type asks for no conversion, so the text that just failed as R8 is kept as text.
    EXPECT_EQ(StringToVariant("abc", kVtEmpty), TOPCValue::Text("abc"));
    // The list with commas has one dimension, so a two by two array is refused rather than
    // flattened.
    EXPECT_THROW(VariantToString(TOPCValue::Array(kVtI4, {{0, 1}, {0, 1}})), EOPCConversion);
    // UI1 ends at 255. A number beyond the range raises and is not cut down to fit.
    EXPECT_THROW(StringToVariant("300", kVtUI1), EOPCConversion);
    EXPECT_EQ(VariantToString(StringToVariant("2001-01-01 12:30:00", kVtDate)), "2001-01-01 12:30:00");
    EXPECT_EQ(VariantToString(StringToVariant("true", kVtBool)), "True");
}

} // namespace
} // namespace kq::links::opc
