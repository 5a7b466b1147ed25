/*
 * Presents an OPC UA server to the program through the classic OPC interfaces: class lookup,
 * groups of items, synchronous and asynchronous reads and writes, and browsing. The backend turns
 * a class id into connection options, connects a session and wraps it in a server object; each
 * group added there is one UA subscription with a monitored item per OPC item. Server object and
 * groups share the session, which holds the current client, the map from subscription to group and
 * the last failure behind each result code. Data changes travel from the client's publish handler
 * through that map to the group's sink, while asynchronous requests run on the session's worker
 * and complete on the main thread. When the connection breaks, a keeper thread connects a new
 * client and has the groups subscribe again. Where both locks are needed, a group's lock is taken
 * before the session's, and requests to the server go out with neither held.
 */
#include "links/opc/ua/ua_backend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"
#include "links/opc/async_group.h"
#include "links/opc/main_thread.h"
#include "links/opc/opc_list_enum.h"
#include "links/opc/ua/ua_client.h"
#include "links/opc/ua/ua_values.h"

namespace kq::links::opc {

namespace {

using namespace ua;

constexpr std::uint32_t kAttributeValue = 13, kAttributeDataType = 14, kAttributeValueRank = 15,
                        kAttributeUserAccessLevel = 18, kAttributeDisplayName = 4;
constexpr std::uint32_t kObjectsFolder = 85, kHierarchicalReferences = 33, kHasProperty = 46;
// These values are bits: BrowseChildren joins them with | into the mask 3, and the same values
// come back as the class of a single node.
constexpr std::int32_t kNodeClassObject = 1, kNodeClassVariable = 2;
constexpr std::uint32_t kDataChangeFilter = 724;
// Bounds a flat browse: CollectVariables stops adding variables at this number, and BrowseChildren
// asks for no further pages once one node has yielded more children than this.
constexpr std::size_t kMaxFlatNodes = 10000;
// The starting node has depth 0, so a flat browse reads levels 0 to 12. The bound also ends a walk
// through references that lead back to an ancestor.
constexpr int kMaxFlatDepth = 12;
constexpr std::int32_t kDisabled = 0, kReporting = 2;
constexpr std::uint16_t kQualityCommFailure = 0x18;
// A lost connection is made again after 1, 2, 4, 8 and then every 10 seconds, 60 times at most
// (about ten minutes); each try waits at most a second for the server's host to take the connection.
constexpr std::chrono::milliseconds kReconnectFirstDelay{1000}, kReconnectLongestDelay{10000};
// The waits alone add up to 1 + 2 + 4 + 8 = 15 seconds and then 56 times 10 seconds, 575 seconds
// in all; the time spent in the connection attempts comes on top.
constexpr int kReconnectAttempts = 60;
constexpr int kReconnectConnectTimeoutMs = 1000;

// The class id of an endpoint URL: a hash of the URL in class-id form, the same in every run.
std::string ClassIDOf(const std::string& url) {
    // Two running 64-bit hashes supply the 128 bits of the id. Unsigned multiplication wraps, so
    // overflow is defined and gives the same result everywhere. Changing a constant here changes
    // the class id of every endpoint and named server.
    std::uint64_t first = 1469598103934665603ull, second = 1099511628211ull;
    // The unsigned type matters: a plain char of 0x80 or above could be negative and would then
    // flip the upper bits of the hash on some platforms and not on others.
    for (unsigned char c : url) {
        first = (first ^ c) * 1099511628211ull;
        second = (second ^ c) * 14695981039346656037ull + 7;
    }
    // The text takes 38 characters (32 hexadecimal digits, 4 hyphens, 2 braces) and the closing
    // zero, 39 bytes together.
    char text[40];
    // The first hash fills the groups of 8, 4 and 4 digits, the second those of 4 and 12. The
    // masks cut each part to its width, since the format sets a least width and not a greatest
    // one.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(first >> 32),
                  static_cast<unsigned>((first >> 16) & 0xFFFF), static_cast<unsigned>(first & 0xFFFF),
                  static_cast<unsigned>(second >> 48), static_cast<unsigned long long>(second & 0xFFFFFFFFFFFFull));
    return text;
}

HRESULT ResultOfError(const EUAError& error) {
    // An exception means that the request failed, so a status that maps to S_OK becomes E_FAIL;
    // otherwise a caller testing the result would take the failure for a success.
    const HRESULT result = ResultOf(error.Status);
    return result == S_OK ? E_FAIL : result;
}

// Writes the four fields naming one attribute of one node, in the order they have on the wire.
// Reads and monitored items share this layout.
void WriteReadValueId(TWriter& writer, const TNodeId& node, std::uint32_t attribute) {
    writer.NodeId(node);
    writer.UInt32(attribute);
    writer.NullString(); // index range
    writer.UInt16(0);    // data encoding: the default
    writer.NullString();
}

// Reads attributes of nodes in one request; answers one data value per pair.
// S_FALSE when an item failed, else S_OK.
HRESULT ItemsResult(const std::vector<HRESULT>& errors) {
    // Anything other than S_OK counts, and an empty list gives S_OK. For example {S_OK,
    // OPC_E_BADTYPE} gives S_FALSE: the call itself went through and the caller has to look at the
    // single errors.
    for (HRESULT error : errors)
        if (error != S_OK) return S_FALSE;
    return S_OK;
}

// The values come back in the order of the pairs, and callers find theirs by position alone.
// MaxAge is in milliseconds; 0 asks the server for a fresh value. A value that could not be read
// is no exception here: its own status tells.
std::vector<TDataValue> ReadAttributes(TUAClient& client, const std::vector<std::pair<TNodeId, std::uint32_t>>& what,
                                       double maxAge = 0) {
    TWriter request;
    request.Double(maxAge);
    request.Int32(0); // source time stamps
    request.Int32(static_cast<std::int32_t>(what.size()));
    for (const auto& [node, attribute] : what) WriteReadValueId(request, node, attribute);
    const std::string answer = client.Call(kRead, request);
    try {
        TReader reader(answer);
        const std::size_t count = reader.ArrayLength();
        // Callers index the answer by the positions of their request, so a shorter list would have
        // them read past its end.
        if (count != what.size()) throw EUAError("The server answered a read with a wrong count.", kBadDecodingError);
        std::vector<TDataValue> values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(reader.DataValue());
        return values;
    } catch (const EUABinary& error) {
        // Decoding errors are turned into EUAError, so callers that catch just this type also
        // handle a malformed answer.
        throw EUAError(std::string("The server sent a malformed read answer: ") + error.what(), kBadDecodingError);
    }
}

struct TReference {
    TNodeId Node;
    std::string Name;
    std::int32_t NodeClass = 0;
};

// Appends the references of each browse result to Into and any continuation points to
// Continuations. The fields follow one another without names or offsets, so those that are not
// needed must still be read to reach the next one.
void ReadReferences(TReader& reader, std::vector<TReference>& into, std::vector<std::string>& continuations) {
    const std::size_t results = reader.ArrayLength();
    for (std::size_t r = 0; r < results; ++r) {
        const std::uint32_t status = reader.UInt32();
        const std::string continuation = reader.ByteString();
        if (!continuation.empty()) continuations.push_back(continuation);
        const std::size_t count = reader.ArrayLength();
        for (std::size_t i = 0; i < count; ++i) {
            const TNodeId referenceType = reader.NodeId();
            reader.Boolean();
            TReference reference;
            reference.Node = reader.ExpandedNodeId();
            reader.QualifiedName();
            reference.Name = reader.LocalizedText();
            reference.NodeClass = reader.Int32();
            reader.ExpandedNodeId();
            // Properties are left out because HasProperty is itself a hierarchical reference type
            // and they would show up as leaves among the variables. The top bit of the status
            // marks a bad result; its references are read but dropped, so a node the server
            // refuses looks like one without children.
            if (!(referenceType == NumericNode(kHasProperty)) && (status & 0x80000000) == 0) into.push_back(reference);
        }
    }
}

// The objects and variables below a node, across BrowseNext requests.
std::vector<TReference> BrowseChildren(TUAClient& client, const TNodeId& node) {
    // Asks for one node, forward, along hierarchical references and their subtypes. The class mask
    // keeps methods, types and views out of the answer.
    TWriter request;
    request.NodeId({});
    request.Int64(0);
    request.UInt32(0);
    request.UInt32(0); // references per node: as the server likes
    request.Int32(1);
    request.NodeId(node);
    request.Int32(0); // forward
    request.NodeId(NumericNode(kHierarchicalReferences));
    request.Boolean(true);
    request.UInt32(kNodeClassObject | kNodeClassVariable);
    request.UInt32(63);
    std::vector<TReference> children;
    std::vector<std::string> continuations;
    try {
        std::string answer = client.Call(kBrowse, request);
        for (;;) {
            TReader reader(answer);
            ReadReferences(reader, children, continuations);
            // A continuation point means that the server holds more references than it sent. The
            // loop follows it page by page until none comes back or the limit on children is
            // passed.
            if (continuations.empty() || children.size() > kMaxFlatNodes) break;
            TWriter next;
            next.Boolean(false);
            next.Int32(1);
            // The point goes back to the server just as it came. A byte string and a string are
            // both encoded as a length and the bytes, so String writes it unchanged.
            next.String(continuations.back());
            // Without this, the point already used would stay in the list and be sent again after
            // the last page.
            continuations.clear();
            answer = client.Call(kBrowseNext, next);
        }
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed browse answer: ") + error.what(), kBadDecodingError);
    }
    return children;
}

// One worker thread that runs the asynchronous requests of a server in order.
class TWorker {
public:
    // The thread runs at once and uses the lock, the condition and the queue, so Thread_ must stay
    // the last member: members are constructed in the order of their declaration.
    TWorker() : Thread_([this] { Run(); }) {}
    // Work already running is finished before the join returns; work still queued is dropped
    // without being run. Stop_ is set under the lock so that the thread cannot miss it between
    // testing the condition and going to sleep.
    ~TWorker() {
        {
            std::lock_guard guard(Lock_);
            Stop_ = true;
        }
        Wake_.notify_all();
        Thread_.join();
    }
    void Post(std::function<void()> work) {
        {
            std::lock_guard guard(Lock_);
            Queue_.push_back(std::move(work));
        }
        Wake_.notify_all();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock guard(Lock_);
                Wake_.wait(guard, [this] { return Stop_ || !Queue_.empty(); });
                // Tested before the queue, so that stopping does not wait for the remaining work.
                if (Stop_) return;
                work = std::move(Queue_.front());
                Queue_.pop_front();
            }
            // Runs without the lock, so Post does not wait for a request in progress and work may
            // itself post more work.
            work();
        }
    }
    std::mutex Lock_;
    std::condition_variable Wake_;
    std::deque<std::function<void()>> Queue_;
    bool Stop_ = false;
    std::thread Thread_;
};

class TUAGroup;

// What the server object and its groups share: the connection, which is made anew when it was lost,
// and the groups by subscription.
struct TUASession {
    // The options are fixed for the life of the session; each later connection attempt starts from
    // a copy of them.
    explicit TUASession(TUAOptions options) : Options(std::move(options)) {}
    const TUAOptions Options;
    // Guards the client pointer, the loss and stop state, the groups, the transaction counter and
    // the causes. It is not recursive, and the methods below take it themselves except for
    // CountSubscriptions, whose caller must hold it.
    std::mutex Lock;
    std::condition_variable Changed; // Lost, Losses or Stopping changed
    bool Lost = false;               // the connection is lost and not back yet
    // A count beside the flag lets Reconnect notice a loss that happens while it is still
    // restoring the groups: the flag is already true then and would show nothing.
    int Losses = 0;                  // how often it was lost
    bool Stopping = false;
    // Weak pointers, so the map keeps no group alive. The owners are the server object's list and
    // whoever got the group from AddGroup; the group's destructor takes its entry out.
    std::map<std::uint32_t, std::weak_ptr<TUAGroup>> Groups; // by subscription id
    // Shared by the groups of the session, so two groups do not hand out the same number before
    // the counter wraps.
    std::uint32_t NextTransaction = 1;
    // Held by pointer so that the server object can stop the worker at a chosen moment, before it
    // disconnects.
    std::unique_ptr<TWorker> Worker = std::make_unique<TWorker>();

    // Answers a shared pointer, so a request in progress keeps its client alive even when Use puts
    // another in its place. Long operations should ask again for each request and so get the new
    // connection.
    std::shared_ptr<TUAClient> Current() {
        std::lock_guard guard(Lock);
        return Client_;
    }
    // Client takes the place of the connection; the former one is answered, to go outside the lock.
    std::shared_ptr<TUAClient> Use(std::shared_ptr<TUAClient> client) {
        std::lock_guard guard(Lock);
        std::swap(Client_, client);
        return client;
    }
    // Under Lock.
    void CountSubscriptions() { Client_->SetSubscriptionCount(static_cast<int>(Groups.size())); }
    // The connection broke: remembered as the cause of RPC_SERVER_UNAVAILABLE; answers the groups.
    std::vector<std::shared_ptr<TUAGroup>> LoseConnection(const EUAError& error) {
        // Remember takes Lock itself and therefore stands outside the block below.
        Remember(RPC_SERVER_UNAVAILABLE, {error.Status, error.what()});
        std::vector<std::shared_ptr<TUAGroup>> groups;
        {
            std::lock_guard guard(Lock);
            Lost = true;
            ++Losses;
            // The groups are pinned here and called later by the caller. OnConnectionLost takes
            // the group's lock, and taking that while holding this one would reverse the lock
            // order and could deadlock.
            for (const auto& [id, group] : Groups)
                if (auto alive = group.lock()) groups.push_back(alive);
        }
        Changed.notify_all();
        return groups;
    }
    // The OPC result of a UA status; the session keeps the status behind it for the result's text.
    HRESULT Result(std::uint32_t status) {
        const HRESULT result = ResultOf(status);
        if (result != S_OK) Remember(result, {status, ""});
        return result;
    }
    // The result of a failure, kept with its status and text.
    HRESULT Failed(const EUAError& error) {
        // Differs from Result in that it does not answer S_OK, even for a status that would map to
        // it.
        const HRESULT result = ResultOfError(error);
        Remember(result, {error.Status, error.what()});
        return result;
    }
    // The status and the text of the failure last seen behind a result; {0, ""} for none.
    std::pair<std::uint32_t, std::string> Cause(HRESULT result) {
        std::lock_guard guard(Lock);
        const auto found = Causes_.find(result);
        return found != Causes_.end() ? found->second : std::pair<std::uint32_t, std::string>{};
    }
    // Runs Work against the server: S_OK, or the result code of its failure.
    HRESULT Guard(const std::function<void()>& work) {
        // S_OK says just that the requests went through. Failures of single items are in the
        // caller's error list, which SyncRead and SyncWrite turn into S_FALSE afterwards. Must not
        // be called with Lock held, because Failed takes it.
        try {
            work();
            return S_OK;
        } catch (const EUAError& error) {
            return Failed(error);
        } catch (const EUABinary& error) {
            return Failed(EUAError(std::string("The server sent a malformed message: ") + error.what(), kBadDecodingError));
        }
    }

private:
    void Remember(HRESULT result, std::pair<std::uint32_t, std::string> cause) {
        std::lock_guard guard(Lock);
        // One entry per result code: a later failure with the same code replaces the earlier one,
        // so the map grows with the number of distinct codes and not with the number of failures.
        Causes_[result] = std::move(cause);
    }
    // Starts as a client that is not connected yet, so Current has an object to which handlers can
    // be attached before Connect.
    std::shared_ptr<TUAClient> Client_ = std::make_shared<TUAClient>();
    std::map<HRESULT, std::pair<std::uint32_t, std::string>> Causes_;
};

// CreateSubscription: the new subscription's id and the publishing interval the server granted.
std::pair<std::uint32_t, std::uint32_t> CreateSubscription(TUASession& session, std::uint32_t rate, bool active) {
    // The fields must stand in this order. The rate is raised to the fastest one allowed first, so
    // a rate of 0 asks for that one.
    TWriter request;
    request.Double(std::max(rate, kFastestUpdateRate));
    request.UInt32(10000); // lifetime count
    // Counted in publishing intervals: at an interval of 1000 ms a subscription without changes
    // still sends a sign of life about every 10 seconds.
    request.UInt32(10);    // keep-alive count
    request.UInt32(0);
    request.Boolean(active);
    request.Byte(0);
    try {
        TReader reader(session.Current()->Call(kCreateSubscription, request));
        const std::uint32_t subscription = reader.UInt32();
        // The granted interval is a floating-point number of milliseconds and loses its fraction:
        // 250.5 becomes 250. Callers compare this whole number with the rate they asked for.
        return {subscription, static_cast<std::uint32_t>(reader.Double())};
    } catch (const EUABinary& error) {
        throw EUAError(std::string("The server sent a malformed subscription answer: ") + error.what(), kBadDecodingError);
    }
}

// One item of a group. Its key in the group's map is the server handle, which also serves as the
// client handle of its UA monitored item; ClientHandle here is the number the OPC client chose.
struct TUAItem {
    std::string ItemID;
    TNodeId Node;
    std::int32_t ClientHandle = 0;
    bool Active = true;
    // kVtEmpty means no conversion: values are then delivered in the type the server sends.
    std::uint16_t RequestedType = kVtEmpty;
    std::uint16_t CanonicalType = kVtEmpty;
    // The UA type a written value is converted to. With kNull there is nothing to convert to, and
    // writes to the item fail with OPC_E_BADTYPE.
    std::uint8_t Builtin = kNull;
    std::uint32_t Rights = 0;
    // Set to 0 whenever the monitored item is given up, for a new dead band or a new subscription,
    // so that no later request names an id the server no longer knows.
    std::uint32_t MonitoredItem = 0; // 0: not monitored
};

// A group is a subscription; the server checks the rights of writes itself, asynchronous ones too.
class TUAGroup : public TItemGroup<TUAItem> {
public:
    TUAGroup(std::shared_ptr<TUASession> session, TOPCGroupState state, std::uint32_t subscription)
        : TItemGroup(0), Session_(std::move(session)), State_(std::move(state)), Subscription_(subscription) {}
    ~TUAGroup() override;

    bool Supports(TOPCInterface iface) const override { return iface != TOPCInterface::PublicGroupStateMgt; }
    HRESULT AddItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                     std::vector<HRESULT>& errors) override;
    HRESULT ValidateItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                          std::vector<HRESULT>& errors) override;
    HRESULT RemoveItems(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors) override;
    HRESULT SetActiveState(const std::vector<std::int32_t>& handles, bool active, std::vector<HRESULT>& errors) override;
    HRESULT CreateItemEnumerator(std::unique_ptr<IOPCEnum<TOPCItemAttributes>>& items) override;
    HRESULT GetState(TOPCGroupState& state) override;
    HRESULT SetState(const std::uint32_t* rate, std::uint32_t& revised, const bool* active, const std::int32_t* bias,
                     const float* deadBand, const std::uint32_t* lcid, const std::int32_t* clientHandle) override;
    HRESULT MoveToPublic() override { return E_NOTIMPL; }
    HRESULT SyncRead(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                     std::vector<HRESULT>& errors) override;
    HRESULT SyncWrite(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                      std::vector<HRESULT>& errors) override;

    void OnNotifications(const std::vector<TNotification>& changes);
    // Called from the client's failure handler after the session has marked the connection as
    // lost, and with no session lock held.
    void OnConnectionLost();
    // Makes the subscription and its monitored items again, on a connection made anew.
    void Resubscribe();
    std::uint32_t Subscription() const { return Subscription_; }
    // Read without the group's lock: SetState changes neither the handle nor the name, so both
    // keep their values from construction.
    std::int32_t ServerHandle() const { return State_.ServerHandle; }
    const std::string& Name() const { return State_.Name; }

protected:
    std::uint32_t RightsOf(const TUAItem& item) override { return item.Rights; }
    std::uint32_t NextTransaction() override;
    void Dispatch(std::uint32_t cancelID) override;
    std::int32_t GroupHandle() override { return State_.ClientHandle; }

private:
    std::shared_ptr<TUASession> Session_;
    TOPCGroupState State_;
    // Atomic because requests read it without the group's lock while Resubscribe, on the keeper's
    // thread, may put a new id in its place.
    std::atomic<std::uint32_t> Subscription_;
    // Counts up under the group's lock and does not go back when items are removed, so a handle
    // kept after RemoveItems does not come to mean another item.
    std::int32_t NextItemHandle_ = 1;

    void DescribeNodes(const std::vector<TOPCItemDef>& items, const std::vector<TNodeId>& nodes,
                       const std::vector<std::size_t>& asked, std::vector<TOPCItemResult>& results,
                       std::vector<HRESULT>& errors);
    HRESULT ResolveItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                         std::vector<HRESULT>& errors, std::vector<TNodeId>& nodes);
    void Monitor(const std::vector<std::int32_t>& handles);
    std::vector<std::int32_t> CreateMonitoredItems(const std::vector<std::int32_t>& wanted, bool withFilter);
    void ReadStates(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                    std::vector<HRESULT>& errors);
    void WriteValues(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                     std::vector<HRESULT>& errors);
    void Run(std::uint32_t cancelID);
};

// Runs when the last owner lets go, which may be well after RemoveGroup. It takes the session's
// lock, so the last pointer to a group must not be dropped while that lock is held.
TUAGroup::~TUAGroup() {
    try {
        TWriter request;
        request.Int32(1);
        request.UInt32(Subscription_);
        Session_->Current()->Call(kDeleteSubscriptions, request);
    } catch (const EUAError&) {
        // The server dropped the subscription with the connection.
    }
    // Taken after the request, so that other threads using the session do not wait for the
    // server's answer. The count is set after the erase, because it is the size of the map.
    std::lock_guard guard(Session_->Lock);
    Session_->Groups.erase(Subscription_);
    Session_->CountSubscriptions();
}

// Reads what the items at Asked need of their nodes (value, value rank, access level) into their
// results, or their errors.
void TUAGroup::DescribeNodes(const std::vector<TOPCItemDef>& items, const std::vector<TNodeId>& nodes,
                             const std::vector<std::size_t>& asked, std::vector<TOPCItemResult>& results,
                             std::vector<HRESULT>& errors) {
    // Three attributes per item go into one request, so the values of the n-th asked item stand at
    // 3n, 3n + 1 and 3n + 2. For asked = {0, 4}, item 4 has its value at 3, its rank at 4 and its
    // access level at 5.
    std::vector<std::pair<TNodeId, std::uint32_t>> what;
    for (std::size_t i : asked)
        for (std::uint32_t attribute : {kAttributeValue, kAttributeValueRank, kAttributeUserAccessLevel})
            what.emplace_back(nodes[i], attribute);
    // ResolveItems calls this a second time, often with nothing to ask; that costs no round trip.
    if (what.empty()) return;
    const std::vector<TDataValue> values = ReadAttributes(*Session_->Current(), what);
    for (std::size_t n = 0; n < asked.size(); ++n) {
        const TDataValue& value = values[3 * n];
        const std::size_t i = asked[n];
        // The status of the value decides whether the item is accepted. The statuses of rank and
        // access level are not looked at; where these two bring no number, the defaults below
        // apply.
        errors[i] = Session_->Result(value.Status);
        if (errors[i] != S_OK) continue;
        const TDataValue& rank = values[3 * n + 1];
        // The rank settles the question when the value itself does not show it, for instance when
        // it is null: a rank of 1 or more means an array, a negative one does not.
        const bool isArray = value.Value.IsArray || (!rank.Value.Numbers.empty() && rank.Value.Numbers[0] > 0);
        const TDataValue& access = values[3 * n + 2];
        results[i].CanonicalDataType = CanonicalType(value.Value.Type, isArray);
        // Keeps the two lowest bits, current read and current write, which have the same meaning
        // in OPC access rights. A level of 5 becomes 1, readable only; without a level the item
        // gets no rights.
        results[i].AccessRights =
            access.Value.Numbers.empty() ? 0 : static_cast<std::uint32_t>(access.Value.Numbers[0]) & 3;
        // Array and scalar do not convert into each other, so a requested type must agree with the
        // canonical one on the array bit. Whether a scalar converts is found out later, value by
        // value, in StateOf.
        if (items[i].RequestedDataType != kVtEmpty &&
            (items[i].RequestedDataType & kVtArray) != (results[i].CanonicalDataType & kVtArray))
            errors[i] = OPC_E_BADTYPE;
    }
}

// The nodes of the item IDs. An opaque identifier that reads both as base64 and as the hexadecimal
// digits of older configuration files is the hexadecimal one when the server knows no base64 one.
HRESULT TUAGroup::ResolveItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                               std::vector<HRESULT>& errors, std::vector<TNodeId>& nodes) {
    results.assign(items.size(), {});
    // Each item starts as invalid. One whose ID parses in neither form is not asked about and
    // keeps this error, while DescribeNodes overwrites it for the others.
    errors.assign(items.size(), OPC_E_INVALIDITEMID);
    nodes.assign(items.size(), {});
    // Indexes into items: those to ask the server about, and those whose ID has a second,
    // hexadecimal reading.
    std::vector<std::size_t> asked, hexToo;
    for (std::size_t i = 0; i < items.size(); ++i) {
        TNodeId hex;
        const bool standard = ParseNodeId(items[i].ItemID, nodes[i]);
        const bool old = ParseHexOpaqueNodeId(items[i].ItemID, hex);
        if (standard && old) hexToo.push_back(i);
        // Takes the hexadecimal node at once where it is the sole reading. With both readings, the
        // standard one is tried first and the other waits in hexToo.
        if (!standard && old) nodes[i] = hex;
        if (standard || old) asked.push_back(i);
    }
    try {
        DescribeNodes(items, nodes, asked, results, errors);
        asked.clear();
        // The second round takes just those ambiguous IDs whose standard reading the server did
        // not know. The parse in the condition puts the hexadecimal node into nodes[i], so
        // AddItems later monitors the node that was really found.
        for (std::size_t i : hexToo)
            if (errors[i] == OPC_E_UNKNOWNITEMID && ParseHexOpaqueNodeId(items[i].ItemID, nodes[i])) asked.push_back(i);
        DescribeNodes(items, nodes, asked, results, errors);
    } catch (const EUAError& error) {
        return Session_->Failed(error);
    }
    return ItemsResult(errors);
}

HRESULT TUAGroup::ValidateItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                                std::vector<HRESULT>& errors) {
    // Runs the same checks as AddItems but drops the nodes, so validating leaves the group as it
    // was.
    std::vector<TNodeId> nodes;
    return ResolveItems(items, results, errors, nodes);
}

HRESULT TUAGroup::AddItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                           std::vector<HRESULT>& errors) {
    std::vector<TNodeId> nodes;
    const HRESULT result = ResolveItems(items, results, errors, nodes);
    // S_FALSE counts as success here: the good items are added although others failed. A failure
    // of the whole request adds none.
    if (!Succeeded(result)) return result;
    std::vector<std::int32_t> added;
    {
        // Held just while the map changes. ResolveItems before it and Monitor after it wait for
        // the server, and Monitor takes this lock itself.
        std::lock_guard guard(Lock_);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (errors[i] != S_OK) continue;
            TUAItem item;
            item.ItemID = items[i].ItemID;
            item.Node = nodes[i];
            item.ClientHandle = items[i].ClientHandle;
            item.Active = items[i].Active;
            item.RequestedType = items[i].RequestedDataType;
            item.CanonicalType = results[i].CanonicalDataType;
            item.Builtin = BuiltinOf(item.CanonicalType);
            item.Rights = results[i].AccessRights;
            // Failed items keep the handle of a default result and use up no number.
            results[i].ServerHandle = NextItemHandle_;
            added.push_back(NextItemHandle_);
            Items_[NextItemHandle_++] = item;
        }
    }
    // A failure to monitor is kept by the session and does not alter the result, since the items
    // are in the group by now and can be read and written.
    Monitor(added);
    return result;
}

// Creates the monitored items of items just added: reported when active, with the group's
// percent dead band where the server takes it (a node without an engineering range does not), else
// without a filter. Answers the handles whose monitored item the server refused.
std::vector<std::int32_t> TUAGroup::CreateMonitoredItems(const std::vector<std::int32_t>& wanted, bool withFilter) {
    // The request is built under the group's lock, sent without it, and its answer is entered
    // under the lock again. Items can therefore disappear in between, and both locked parts look
    // them up anew.
    TWriter writer;
    std::vector<std::int32_t> handles; // those still in the group: the keeper of the connection monitors too
    {
        std::lock_guard guard(Lock_);
        for (std::int32_t handle : wanted)
            if (Items_.count(handle) != 0) handles.push_back(handle);
        // Every item was removed in the meantime, so there is nothing to ask for.
        if (handles.empty()) return {};
        writer.UInt32(Subscription_);
        writer.Int32(0);
        writer.Int32(static_cast<std::int32_t>(handles.size()));
        for (std::int32_t handle : handles) {
            const TUAItem& item = Items_.at(handle);
            WriteReadValueId(writer, item.Node, kAttributeValue);
            writer.Int32(item.Active ? kReporting : kDisabled);
            // The item's own handle goes along as the client handle of the monitored item. The
            // server returns it with each change, and OnNotifications finds the item by it.
            writer.UInt32(static_cast<std::uint32_t>(handle));
            writer.Double(-1); // sample at the publishing interval
            if (withFilter) {
                TWriter filter;
                filter.Int32(1);  // status and value
                filter.UInt32(2); // percent
                // State_ is read here under the lock, so a retry or a resubscription uses the dead
                // band in force at that moment.
                filter.Double(State_.DeadBand);
                writer.ExtensionObject(kDataChangeFilter, filter);
            } else {
                writer.EmptyExtensionObject();
            }
            // A queue of one value with the oldest discarded: if a node changes several times
            // within an interval, the newest value is the one reported.
            writer.UInt32(1);
            writer.Boolean(true);
        }
    }
    TReader reader(Session_->Current()->Call(kCreateMonitoredItems, writer));
    const std::size_t count = reader.ArrayLength();
    // Handles and answers are matched by position, so with a different count the ids would end up
    // with the wrong items.
    if (count != handles.size()) throw EUAError("The server answered with a wrong count.", kBadDecodingError);
    std::vector<std::int32_t> refused;
    std::lock_guard guard(Lock_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t status = reader.UInt32();
        const std::uint32_t id = reader.UInt32();
        // The revised sampling interval, the queue size and the filter result are not used, but
        // must be read to reach the next entry.
        reader.Double();
        reader.UInt32();
        std::string body;
        reader.ExtensionObject(body);
        // A refused item keeps MonitoredItem 0. The check in the other branch covers an item
        // removed while the request was under way, for which at would throw.
        if ((status & 0x80000000) != 0) refused.push_back(handles[i]);
        else if (Items_.count(handles[i]) != 0) Items_.at(handles[i]).MonitoredItem = id;
    }
    return refused;
}

// Creates the monitored items in up to two passes. With a dead band of 5 and handles {1, 2, 3},
// where the server refuses 2, the second pass asks for {2} without a filter. EUAError and
// EUABinary are kept in the session and not passed on. The caller must not hold the group's lock.
void TUAGroup::Monitor(const std::vector<std::int32_t>& handles) {
    if (handles.empty()) return;
    try {
        bool withFilter = false;
        {
            std::lock_guard guard(Lock_);
            withFilter = State_.DeadBand > 0;
        }
        const std::vector<std::int32_t> refused = CreateMonitoredItems(handles, withFilter);
        if (withFilter && !refused.empty()) CreateMonitoredItems(refused, false);
    } catch (const EUAError& error) {
        Session_->Failed(error);
    } catch (const EUABinary& error) {
        Session_->Failed(EUAError(error.what(), kBadDecodingError));
    }
}

// The monitored item ids of handles whose check passed.
std::vector<std::uint32_t> MonitoredOf(const std::map<std::int32_t, TUAItem>& items,
                                       const std::vector<std::int32_t>& handles, const std::vector<HRESULT>& errors) {
    std::vector<std::uint32_t> ids;
    // Must run under the group's lock, with errors filled by CheckHandles for the same items: at
    // throws for a handle that is marked S_OK but is not in the map. Items that are not monitored
    // are passed over.
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (errors[i] == S_OK && items.at(handles[i]).MonitoredItem != 0) ids.push_back(items.at(handles[i]).MonitoredItem);
    return ids;
}

// DeleteMonitoredItems or SetMonitoringMode (Mode below 0: delete) for monitored items.
void CallOnMonitoredItems(TUASession& session, std::uint32_t subscription, int mode,
                          const std::vector<std::uint32_t>& monitored) {
    // An empty array would be a pointless request, so nothing is sent for it.
    if (monitored.empty()) return;
    TWriter request;
    request.UInt32(subscription);
    // The two requests differ by just this field: setting the mode has it between subscription and
    // ids, deleting goes straight on to the ids.
    if (mode >= 0) request.Int32(mode);
    request.Int32(static_cast<std::int32_t>(monitored.size()));
    for (std::uint32_t id : monitored) request.UInt32(id);
    // The answer is not read. A failure of the request as a whole throws; results for single
    // monitored items are not passed on.
    session.Current()->Call(mode >= 0 ? kSetMonitoringMode : kDeleteMonitoredItems, request);
}

HRESULT TUAGroup::RemoveItems(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors) {
    std::vector<std::uint32_t> monitored;
    HRESULT result = S_OK;
    {
        std::lock_guard guard(Lock_);
        result = CheckHandles(handles, errors, 0);
        // Collected before the erase below, which takes the ids away together with the items. A
        // handle given twice is harmless there, since erasing a missing key does nothing.
        monitored = MonitoredOf(Items_, handles, errors);
        for (std::size_t i = 0; i < handles.size(); ++i)
            if (errors[i] == S_OK) Items_.erase(handles[i]);
    }
    try {
        CallOnMonitoredItems(*Session_, Subscription_, -1, monitored);
    } catch (const EUAError& error) {
        Session_->Failed(error); // the items are gone from the group all the same
    }
    return result;
}

HRESULT TUAGroup::SetActiveState(const std::vector<std::int32_t>& handles, bool active, std::vector<HRESULT>& errors) {
    std::vector<std::uint32_t> monitored;
    HRESULT result = S_OK;
    {
        std::lock_guard guard(Lock_);
        // The 0 asks for no access right: items may be switched or removed whatever their rights
        // are.
        result = CheckHandles(handles, errors, 0);
        monitored = MonitoredOf(Items_, handles, errors);
        // The flag is set under the same lock as the ids are collected. If the keeper creates the
        // monitored items anew from now on, it already uses the new state.
        for (std::size_t i = 0; i < handles.size(); ++i)
            if (errors[i] == S_OK) Items_[handles[i]].Active = active;
    }
    try {
        CallOnMonitoredItems(*Session_, Subscription_, active ? kReporting : kDisabled, monitored);
    } catch (const EUAError& error) {
        return Session_->Failed(error);
    }
    return result;
}

HRESULT TUAGroup::CreateItemEnumerator(std::unique_ptr<IOPCEnum<TOPCItemAttributes>>& items) {
    std::lock_guard guard(Lock_);
    // A copy of the items as they are now, in ascending order of their handles; later changes to
    // the group do not show in the enumerator.
    std::vector<TOPCItemAttributes> list;
    for (const auto& [handle, item] : Items_)
        list.push_back({item.ItemID, item.Active, item.ClientHandle, handle, item.CanonicalType, item.Rights});
    items = std::make_unique<TListEnum<TOPCItemAttributes>>(std::move(list));
    return S_OK;
}

HRESULT TUAGroup::GetState(TOPCGroupState& state) {
    std::lock_guard guard(Lock_);
    state = State_;
    return S_OK;
}

// ModifySubscription: answers the revised publishing interval.
std::uint32_t ModifyInterval(TUAClient& client, std::uint32_t subscription, std::uint32_t rate) {
    // The same settings as in CreateSubscription apart from the publishing flag, which has a
    // request of its own. Both must name the same counts, or a change of rate would also change
    // how long the subscription lives.
    TWriter request;
    request.UInt32(subscription);
    request.Double(rate);
    request.UInt32(10000); // lifetime count
    request.UInt32(10);    // keep-alive count
    request.UInt32(0);
    request.Byte(0);
    TReader reader(client.Call(kModifySubscription, request));
    // Cut to whole milliseconds as in CreateSubscription, so the two rates compare alike. A
    // malformed answer throws EUABinary, which SetState catches.
    return static_cast<std::uint32_t>(reader.Double());
}

// A null pointer leaves that property as it is. The changes that need the server are made first,
// in the order rate, publishing, dead band; the local ones follow once those requests went
// through.
HRESULT TUAGroup::SetState(const std::uint32_t* rate, std::uint32_t& revised, const bool* active,
                           const std::int32_t* bias, const float* deadBand, const std::uint32_t* lcid,
                           const std::int32_t* clientHandle) {
    // Tested before anything is sent, so an invalid dead band changes nothing, not even the rate
    // given with it.
    if (deadBand != nullptr && (*deadBand < 0 || *deadBand > 100)) return E_INVALIDARG;
    try {
        if (rate != nullptr) {
            const std::uint32_t made = ModifyInterval(*Session_->Current(), Subscription_, std::max(*rate, kFastestUpdateRate));
            std::lock_guard guard(Lock_);
            // Entered at once and not at the end, because the server uses the new interval already
            // even if a later step fails.
            State_.UpdateRate = made;
        }
        if (active != nullptr) {
            TWriter request;
            request.Boolean(*active);
            request.Int32(1);
            request.UInt32(Subscription_);
            Session_->Current()->Call(kSetPublishingMode, request);
        }
        // The filter belongs to the monitored items, so a new dead band deletes them and creates
        // them again. The same value as before is skipped and spares the server that work.
        if (deadBand != nullptr && *deadBand != State_.DeadBand) {
            std::vector<std::int32_t> handles;
            std::vector<std::uint32_t> monitored;
            {
                std::lock_guard guard(Lock_);
                State_.DeadBand = *deadBand;
                for (auto& [handle, item] : Items_) {
                    handles.push_back(handle);
                    if (item.MonitoredItem != 0) monitored.push_back(item.MonitoredItem);
                    // Cleared under the lock before the delete goes out, so that RemoveItems or
                    // SetActiveState in another thread does not send an id that is about to
                    // vanish.
                    item.MonitoredItem = 0;
                }
            }
            CallOnMonitoredItems(*Session_, Subscription_, -1, monitored);
            // Takes up the new dead band from State_, which was set above. With 0 the items are
            // created without a filter.
            Monitor(handles);
        }
    } catch (const EUAError& error) {
        return Session_->Failed(error);
    } catch (const EUABinary& error) {
        return Session_->Failed(EUAError(error.what(), kBadDecodingError));
    }
    // Reached when no request above has thrown, so Active does not claim a publishing mode that a
    // failed request left unset.
    std::lock_guard guard(Lock_);
    if (active != nullptr) State_.Active = *active;
    if (bias != nullptr) State_.TimeBias = *bias;
    if (lcid != nullptr) State_.LCID = *lcid;
    if (clientHandle != nullptr) State_.ClientHandle = *clientHandle;
    revised = State_.UpdateRate;
    // If 300 was asked and the server granted 500, the caller gets revised = 500 and
    // OPC_S_UNSUPPORTEDRATE, which is still a success. Without a rate the revised value is simply
    // the current one.
    return rate != nullptr && *rate != revised ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

// Turns one UA value into the state an OPC client sees. OnNotifications calls it with the group's
// lock held, so it must not take that lock; the session's lock, taken within Result, comes second
// as the order requires.
TOPCItemState StateOf(TUASession& session, const TUAItem& item, const TDataValue& value, HRESULT& error) {
    TOPCItemState state;
    state.ClientHandle = item.ClientHandle;
    state.Quality = QualityOf(value.Status);
    // The time at the source is preferred; the server's own time stands in where the source gave
    // none.
    state.TimeStamp = value.SourceTime != 0 ? value.SourceTime : value.ServerTime;
    error = session.Result(value.Status);
    // A failed value leaves Value empty, while quality and time are still filled in for the
    // client.
    if (error == S_OK) state.Value = ToOPCValue(value.Value);
    // Array types are passed through, having been checked in DescribeNodes. When a scalar does not
    // convert, the assignment does not take place, and the item reports OPC_E_BADTYPE beside the
    // unconverted value.
    if (error == S_OK && item.RequestedType != kVtEmpty && (item.RequestedType & kVtArray) == 0) try {
            state.Value = ConvertScalar(state.Value, item.RequestedType);
        } catch (const EOPCConversion&) {
            error = OPC_E_BADTYPE;
        }
    return state;
}

// Reads the items whose error is S_OK (an item removed meanwhile fails); a cache read takes values no
// older than the update rate.
void TUAGroup::ReadStates(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                          std::vector<HRESULT>& errors) {
    // These three run in parallel: the n-th entry of each belongs to the n-th value asked for, and
    // asked[n] is its place in the caller's lists.
    std::vector<std::pair<TNodeId, std::uint32_t>> what;
    std::vector<std::size_t> asked;
    std::vector<TUAItem> items;
    double maxAge = 0;
    bool groupActive = false;
    {
        std::lock_guard guard(Lock_);
        // With an update rate of 1000, a cache read accepts a value up to 1000 ms old; a device
        // read asks for a fresh one.
        maxAge = source == kSourceCache ? State_.UpdateRate : 0;
        groupActive = State_.Active;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const auto item = Items_.find(handles[i]);
            if (errors[i] == S_OK && item == Items_.end()) errors[i] = OPC_E_INVALIDHANDLE;
            if (errors[i] != S_OK) continue;
            asked.push_back(i);
            // A copy, because the request runs without the lock and the item may be changed or
            // removed before the answer is here.
            items.push_back(item->second);
            what.emplace_back(item->second.Node, kAttributeValue);
        }
    }
    // Sized before the early return, so states and errors match the handles even when no item is
    // left to read.
    states.assign(handles.size(), {});
    if (what.empty()) return;
    const std::vector<TDataValue> values = ReadAttributes(*Session_->Current(), what, maxAge);
    for (std::size_t n = 0; n < asked.size(); ++n) {
        // Puts the answer back in its place: for three handles of which the second failed, asked
        // is {0, 2} and values[1] goes to states[2].
        states[asked[n]] = StateOf(*Session_, items[n], values[n], errors[asked[n]]);
        // A cache read of an inactive item or group still delivers the value, but its quality is
        // replaced so that the client does not take it for a current one.
        if (source == kSourceCache && (!items[n].Active || !groupActive)) states[asked[n]].Quality = 0x1C;
    }
}

HRESULT TUAGroup::SyncRead(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                           std::vector<HRESULT>& errors) {
    if (source != kSourceCache && source != kSourceDevice) return E_INVALIDARG;
    {
        // The handles are checked under the lock, which is released before the read. ReadStates
        // checks again for items removed in between.
        std::lock_guard guard(Lock_);
        CheckHandles(handles, errors, kReadable);
    }
    const HRESULT result = Session_->Guard([&] { ReadStates(source, handles, states, errors); });
    // A failed request gives its own result code; otherwise the errors of the items decide between
    // S_OK and S_FALSE.
    return Succeeded(result) ? ItemsResult(errors) : result;
}

void TUAGroup::WriteValues(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                           std::vector<HRESULT>& errors) {
    TWriter request;
    std::vector<std::size_t> asked;
    // The entries go into a writer of their own because the array's length comes first on the wire
    // and is known only once each item has been checked and converted.
    TWriter nodes;
    {
        std::lock_guard guard(Lock_);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const auto found = Items_.find(handles[i]);
            if (errors[i] == S_OK && found == Items_.end()) errors[i] = OPC_E_INVALIDHANDLE; // removed meanwhile
            if (errors[i] != S_OK) continue;
            const TUAItem& item = found->second;
            TVariant variant;
            try {
                // Thrown to share the path of a failed conversion: the item gets OPC_E_BADTYPE and
                // the other items are still written.
                if (item.Builtin == kNull) throw EOPCConversion("no type");
                variant = ToVariant(values[i], item.Builtin);
            } catch (const EOPCConversion&) {
                errors[i] = OPC_E_BADTYPE;
                continue;
            }
            // Recorded after the conversion succeeded, so asked and the entries in nodes stay in
            // step.
            asked.push_back(i);
            nodes.NodeId(item.Node);
            nodes.UInt32(kAttributeValue);
            nodes.NullString();
            nodes.DataValue(variant);
        }
    }
    if (asked.empty()) return;
    request.Int32(static_cast<std::int32_t>(asked.size()));
    request.Raw(nodes.Bytes());
    TReader reader(Session_->Current()->Call(kWrite, request));
    const std::size_t count = reader.ArrayLength(4);
    if (count != asked.size()) throw EUAError("The server answered a write with a wrong count.", kBadDecodingError);
    for (std::size_t n = 0; n < count; ++n) {
        // The statuses come in the order in which the items were written, and asked leads each one
        // back to its handle.
        errors[asked[n]] = Session_->Result(reader.UInt32());
    }
}

HRESULT TUAGroup::SyncWrite(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                            std::vector<HRESULT>& errors) {
    // Values and handles are paired by position, so lists of different length are refused before
    // anything is looked up.
    if (values.size() != handles.size()) return E_INVALIDARG;
    {
        std::lock_guard guard(Lock_);
        CheckHandles(handles, errors, 0);
    }
    const HRESULT result = Session_->Guard([&] { WriteValues(handles, values, errors); });
    return Succeeded(result) ? ItemsResult(errors) : result;
}

std::uint32_t TUAGroup::NextTransaction() {
    // The counter belongs to the session and is shared by its groups, hence the session's lock and
    // not the group's.
    std::lock_guard guard(Session_->Lock);
    return Session_->NextTransaction++;
}

// A request is carried out on the server's worker; its completion reaches the sink on the main thread.
void TUAGroup::Dispatch(std::uint32_t cancelID) {
    // A weak pointer, so a queued request does not keep a removed group alive. If the group is
    // gone when its turn comes, the request is dropped without a completion.
    std::weak_ptr<TAsyncGroup> self = weak_from_this();
    Session_->Worker->Post([self, cancelID] {
        if (const auto group = std::static_pointer_cast<TUAGroup>(self.lock())) group->Run(cancelID);
    });
}

void TUAGroup::Run(std::uint32_t cancelID) {
    TRequest request;
    // With no request to take under this id, there is nothing to carry out and nothing to
    // complete.
    if (!Take(cancelID, request)) return;
    std::vector<TOPCItemState> states;
    try {
        if (request.What == TRequest::Write) WriteValues(request.Handles, request.Values, request.Errors);
        else ReadStates(request.Source, request.Handles, states, request.Errors);
    } catch (const EUAError& error) {
        // A failure of the whole request is entered for the items that had no error yet; the
        // others keep their own. {S_OK, OPC_E_INVALIDHANDLE} becomes {failed,
        // OPC_E_INVALIDHANDLE}.
        const HRESULT failed = Session_->Failed(error);
        for (HRESULT& result : request.Errors)
            if (result == S_OK) result = failed;
    }
    std::weak_ptr<TAsyncGroup> self = weak_from_this();
    // Request and states are captured by value because this method has returned long before the
    // main thread gets to them. For a write, the states are empty.
    PostToMainThread([self, request, states] {
        if (const auto group = std::static_pointer_cast<TUAGroup>(self.lock())) group->Complete(request, states);
    });
}

// Data changes from the publish thread go to the first sink, as the server's own thread calls it.
void TUAGroup::OnNotifications(const std::vector<TNotification>& changes) {
    std::shared_ptr<IOPCDataCallback> sink;
    std::vector<TOPCItemState> states;
    std::vector<HRESULT> errors;
    std::int32_t groupHandle = 0;
    {
        std::lock_guard guard(Lock_);
        // The sink is copied here and called after the lock is released, so a sink that calls back
        // into the group does not wait for a lock its own thread holds.
        sink = FirstSink();
        if (sink == nullptr || !State_.Active) return;
        groupHandle = State_.ClientHandle;
        for (const TNotification& change : changes) {
            const auto item = Items_.find(static_cast<std::int32_t>(change.ClientHandle));
            // Changes may still be on their way when an item is removed or made inactive; they are
            // dropped here.
            if (item == Items_.end() || !item->second.Active) continue;
            HRESULT error = S_OK;
            states.push_back(StateOf(*Session_, item->second, change.Value, error));
            errors.push_back(error);
        }
    }
    // Transaction 0 marks a change that answers no request. When no item is left after the checks,
    // the sink is not called.
    if (!states.empty()) sink->OnDataChange(0, groupHandle, states, errors);
}

// A lost connection: every active item reports a communication failure once.
void TUAGroup::OnConnectionLost() {
    std::shared_ptr<IOPCDataCallback> sink;
    std::vector<TOPCItemState> states;
    std::vector<HRESULT> errors;
    std::int32_t groupHandle = 0;
    {
        std::lock_guard guard(Lock_);
        sink = FirstSink();
        if (sink == nullptr) return;
        groupHandle = State_.ClientHandle;
        for (const auto& [handle, item] : Items_)
            if (item.Active) {
                // No value comes with the failure, and the time is this computer's, since the
                // server can give none.
                states.push_back({item.ClientHandle, {}, kQualityCommFailure, FileTimeNow()});
                errors.push_back(RPC_SERVER_UNAVAILABLE);
            }
    }
    if (!states.empty()) sink->OnDataChange(0, groupHandle, states, errors);
}

// Runs on the keeper's thread, after the session has taken up the new client, because the requests
// below go to the session's current connection.
void TUAGroup::Resubscribe() {
    std::uint32_t rate = 0;
    bool active = false;
    {
        std::lock_guard guard(Lock_);
        rate = State_.UpdateRate;
        active = State_.Active;
    }
    // Sent before the locks are taken, so data changes and calls on the group do not wait for the
    // answer. If it throws, the group keeps its former id.
    const std::uint32_t made = CreateSubscription(*Session_, rate, active).first;
    std::vector<std::int32_t> handles;
    {
        std::lock_guard guard(Lock_);
        {
            // The group's lock is already held and the session's comes second. Code that takes
            // both must keep this order, or two threads could wait for each other.
            std::lock_guard sessionGuard(Session_->Lock);
            Session_->Groups.erase(Subscription_);
            Session_->Groups[made] = std::static_pointer_cast<TUAGroup>(shared_from_this());
        }
        Subscription_ = made;
        for (auto& [handle, item] : Items_) {
            // These ids belonged to the lost subscription. Cleared, they are not sent to the new
            // one should an item be removed before Monitor has run.
            item.MonitoredItem = 0;
            handles.push_back(handle);
        }
    }
    // Takes the group's lock itself, hence after the block. Items removed since the handles were
    // gathered are passed over there.
    Monitor(handles);
}

// The server object a client works with: it owns the groups, the browse position and the thread
// that restores the connection. The keeper thread touches just the session, so the list of groups,
// the path and the cached children have no lock, and calls on this object must not overlap.
class TUAServer : public IOPCServerObject {
public:
    // Session's connection is made already; the server keeps it, connecting again when it is lost.
    explicit TUAServer(std::shared_ptr<TUASession> session)
        : Session_(std::move(session)), Keeper_([this] { KeepConnected(); }) {}
    // The order matters. The keeper is joined first, so that it makes no new connection or
    // subscription; the groups are let go while the connection can still carry their delete
    // requests; the worker finishes what it is running; then the client disconnects. An attempt to
    // connect that is under way is waited for.
    ~TUAServer() override {
        {
            std::lock_guard guard(Session_->Lock);
            Session_->Stopping = true;
        }
        Session_->Changed.notify_all();
        Keeper_.join();
        Groups_.clear();
        Session_->Worker.reset();
        Session_->Current()->Disconnect();
    }

    // The handlers of a connection: data changes go to the groups, a broken connection is lost.
    static void Handle(TUAClient& client, const std::weak_ptr<TUASession>& weak) {
        // The client belongs to the session, so the handlers hold the session weakly; a strong
        // pointer would form a cycle that keeps both alive. Handlers are attached before Connect,
        // on the first client as on each later one.
        client.OnPublish(
            [weak](std::uint32_t subscription, const std::vector<TNotification>& changes) {
                if (const auto group = GroupOf(weak, subscription)) group->OnNotifications(changes);
            },
            [weak](const EUAError& error) {
                // LoseConnection has released the session's lock by the time the loop runs, as the
                // groups take their own locks in OnConnectionLost.
                if (const auto session = weak.lock())
                    for (const auto& group : session->LoseConnection(error)) group->OnConnectionLost();
            });
    }
    bool Reachable() const override {
        std::lock_guard guard(Session_->Lock);
        return !Session_->Lost;
    }

    bool Supports(TOPCInterface iface) const override {
        return iface != TOPCInterface::ServerPublicGroups && iface != TOPCInterface::PublicGroupStateMgt;
    }
    HRESULT SetClientName(const std::string&) override { return S_OK; }
    // The text of a result: what it means, the UA status last seen behind it and that failure's text.
    HRESULT GetErrorString(HRESULT code, std::string& text) override {
        // The cause is looked up by code alone, so the text speaks of the last failure that gave
        // this code, whichever call it came from.
        const auto [status, why] = Session_->Cause(code);
        text = ResultText(code, status);
        if (!why.empty() && !text.empty()) text += " " + why;
        // No text means that the code is unknown, and the caller gets E_INVALIDARG.
        return text.empty() ? E_INVALIDARG : S_OK;
    }
    HRESULT QueryAvailableLocaleIDs(std::vector<std::uint32_t>& lcids) override {
        lcids = {0x0409};
        return S_OK;
    }
    HRESULT GetLocaleID(std::uint32_t& lcid) override {
        lcid = 0x0409;
        return S_OK;
    }
    HRESULT AddGroup(const std::string& name, bool active, std::uint32_t rate, std::int32_t clientHandle,
                     const std::int32_t* timeBias, const float* deadBand, std::uint32_t lcid, std::int32_t& serverHandle,
                     std::uint32_t& revisedRate, std::shared_ptr<IOPCGroupObject>& group) override;
    HRESULT RemoveGroup(std::int32_t serverHandle, bool force) override;
    HRESULT GetStatus(TOPCStatus& status) override;
    HRESULT CreatePublicGroupEnumerator(std::unique_ptr<IOPCEnum<std::shared_ptr<IOPCGroupObject>>>&) override {
        return E_NOINTERFACE;
    }
    HRESULT RemovePublicGroup(std::int32_t, bool) override { return E_NOINTERFACE; }
    HRESULT QueryOrganization(int& namespaceType) override {
        namespaceType = kNamespaceHierarchical;
        return S_OK;
    }
    HRESULT ChangeBrowsePosition(int direction, const std::string& name) override;
    HRESULT BrowseOPCItemIDs(int browseType, const std::string& filter, std::uint16_t dataType,
                             std::uint32_t accessFilter, std::unique_ptr<IOPCEnum<std::string>>& ids) override;
    HRESULT GetItemID(const std::string& name, std::string& itemID) override;

private:
    // Answers a strong pointer, which keeps the group alive while it handles the changes, or null
    // when the session or the group is gone. The session's lock is released on return, before the
    // group takes its own.
    static std::shared_ptr<TUAGroup> GroupOf(const std::weak_ptr<TUASession>& weak, std::uint32_t subscription) {
        const auto session = weak.lock();
        if (session == nullptr) return nullptr;
        std::lock_guard guard(session->Lock);
        const auto found = session->Groups.find(subscription);
        return found != session->Groups.end() ? found->second.lock() : nullptr;
    }
    HRESULT Failed(const EUAError& error) {
        return Session_->Failed(error);
    }
    void KeepConnected();
    bool Reconnect();
    TNodeId Position() const { return Path_.empty() ? NumericNode(kObjectsFolder) : Path_.back(); }
    // The children of the browse position, browsed once while it stays there.
    const std::vector<TReference>& ChildrenHere();
    void CollectVariables(const TNodeId& node, int depth, std::vector<TNodeId>& into);

    std::shared_ptr<TUASession> Session_;
    // These pointers keep a group alive after the client has dropped its own, until RemoveGroup or
    // the end of the server object.
    std::vector<std::shared_ptr<TUAGroup>> Groups_;
    std::vector<TNodeId> Path_; // below the Objects folder
    // No value means not browsed yet; an empty list means browsed and without children, and is not
    // asked for again.
    std::optional<std::vector<TReference>> Children_;
    std::int32_t NextGroupHandle_ = 1;
    std::thread Keeper_; // last: it starts once the rest is made
};

// The keeper of the connection: whenever it is lost, it connects again.
void TUAServer::KeepConnected() {
    for (;;) {
        {
            std::unique_lock guard(Session_->Lock);
            // The condition is tested before sleeping, so a loss that happened before this thread
            // started is noticed at once.
            Session_->Changed.wait(guard, [this] { return Session_->Stopping || Session_->Lost; });
            if (Session_->Stopping) return;
        }
        // Ends the thread for good. After the last attempt Lost stays set, and Reachable goes on
        // answering false.
        if (!Reconnect()) return;
    }
}

// Tries to connect again at growing intervals, a bounded number of times; false once it gave up or
// the server object goes. Back, the groups' subscriptions and monitored items are made again, and
// their first data changes bring the items' values and qualities.
bool TUAServer::Reconnect() {
    std::chrono::milliseconds delay = kReconnectFirstDelay;
    for (int attempt = 0; attempt < kReconnectAttempts; ++attempt, delay = std::min(2 * delay, kReconnectLongestDelay)) {
        int losses = 0;
        {
            std::unique_lock guard(Session_->Lock);
            // Waits for the delay but wakes at once when the server object goes. Other
            // notifications do not shorten the wait, since just Stopping is tested.
            if (Session_->Changed.wait_for(guard, delay, [this] { return Session_->Stopping; })) return false;
            // Noted before the new client can report anything, so a loss of the new connection
            // raises the count above this value.
            losses = Session_->Losses;
        }
        // Each attempt gets a fresh client with its own handlers; after a failed one it is simply
        // dropped.
        auto client = std::make_shared<TUAClient>();
        Handle(*client, Session_);
        TUAOptions options = Session_->Options;
        options.ConnectTimeoutMs = kReconnectConnectTimeoutMs;
        try {
            client->Connect(options);
        } catch (const EUAError&) {
            continue;
        }
        // The new client must be in place before the groups subscribe, as they send their requests
        // through Current. The former one is let go here, outside the lock.
        Session_->Use(client).reset();
        std::vector<std::shared_ptr<TUAGroup>> groups;
        {
            std::lock_guard guard(Session_->Lock);
            for (const auto& [id, group] : Session_->Groups)
                if (auto alive = group.lock()) groups.push_back(alive);
        }
        // Guard catches a failure for each group separately, so one that cannot subscribe does not
        // keep the others from it. The lock is not held, since Resubscribe takes it.
        for (const auto& group : groups) Session_->Guard([&] { group->Resubscribe(); });
        // Declared after groups and so released before them: dropping the last pointer to a group
        // runs its destructor, which takes this same lock.
        std::lock_guard guard(Session_->Lock);
        // The count was set on the former client; the new one has to be told.
        Session_->CountSubscriptions();
        // If the new connection broke while the groups were being restored, the counts differ and
        // Lost stays true. KeepConnected then finds it set and starts over with the first delay.
        if (Session_->Losses == losses) Session_->Lost = false;
        return true;
    }
    return false;
}

HRESULT TUAServer::AddGroup(const std::string& name, bool active, std::uint32_t rate, std::int32_t clientHandle,
                            const std::int32_t* timeBias, const float* deadBand, std::uint32_t lcid,
                            std::int32_t& serverHandle, std::uint32_t& revisedRate,
                            std::shared_ptr<IOPCGroupObject>& group) {
    if (deadBand != nullptr && (*deadBand < 0 || *deadBand > 100)) return E_INVALIDARG;
    // Names must differ within the server object. An empty name is no duplicate, as it is replaced
    // by a generated one: with the next handle at 3, the group is called Group3.
    for (const auto& own : Groups_)
        if (own->Name() == name && !name.empty()) return OPC_E_DUPLICATENAME;
    const std::string groupName = name.empty() ? "Group" + std::to_string(NextGroupHandle_) : name;
    std::uint32_t subscription = 0;
    try {
        // Made before any local change, so a failure leaves no half-made group behind and uses up
        // no handle.
        std::tie(subscription, revisedRate) = CreateSubscription(*Session_, rate, active);
    } catch (const EUAError& error) {
        return Failed(error);
    }
    TOPCGroupState state{groupName, active, revisedRate, timeBias != nullptr ? *timeBias : 0,
                         deadBand != nullptr ? *deadBand : 0.0f, lcid, clientHandle, NextGroupHandle_++};
    auto made = std::make_shared<TUAGroup>(Session_, state, subscription);
    {
        std::lock_guard guard(Session_->Lock);
        // Changes for a subscription that is not in the map are dropped. None can be missed here,
        // because the group has no items before the caller gets it.
        Session_->Groups[subscription] = made;
        Session_->CountSubscriptions();
    }
    Groups_.push_back(made);
    serverHandle = state.ServerHandle;
    group = made;
    // Asked for 250 and granted 500, the caller gets the group all the same, with
    // OPC_S_UNSUPPORTEDRATE as a success that points to the revised rate.
    return revisedRate != rate ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

HRESULT TUAServer::RemoveGroup(std::int32_t serverHandle, bool) {
    for (auto group = Groups_.begin(); group != Groups_.end(); ++group)
        if ((*group)->ServerHandle() == serverHandle) {
            // Counted before the erase, which may destroy the group. A count above 1 means that
            // someone else still holds it; the subscription then lives on until that pointer goes
            // too, since the destructor is what deletes it.
            const bool inUse = group->use_count() > 1;
            Groups_.erase(group);
            return inUse ? OPC_S_INUSE : S_OK;
        }
    return E_INVALIDARG;
}

HRESULT TUAServer::GetStatus(TOPCStatus& status) {
    constexpr std::uint32_t kStartTime = 2257, kCurrentTime = 2258, kState = 2259, kProductName = 2261,
                            kSoftwareVersion = 2264;
    try {
        // The five values are fetched in one request, and the numbers passed to whole and text
        // below are positions in this list.
        const std::vector<TDataValue> values = ReadAttributes(
            *Session_->Current(), {{NumericNode(kStartTime), kAttributeValue}, {NumericNode(kCurrentTime), kAttributeValue},
                               {NumericNode(kState), kAttributeValue}, {NumericNode(kProductName), kAttributeValue},
                               {NumericNode(kSoftwareVersion), kAttributeValue}});
        // A value that is missing or of another type counts as 0 or as empty text, so a server
        // that leaves one out still gives a status.
        const auto whole = [&](std::size_t i) { return values[i].Value.Whole.empty() ? 0 : values[i].Value.Whole[0]; };
        const auto text = [&](std::size_t i) { return values[i].Value.Texts.empty() ? "" : values[i].Value.Texts[0]; };
        status.StartTime = whole(0);
        status.CurrentTime = whole(1);
        status.LastUpdateTime = status.CurrentTime;
        // UA states Running, Failed, NoConfiguration, Suspended; Shutdown and the rest count as failed.
        const int uaState = values[2].Value.Numbers.empty() ? 1 : static_cast<int>(values[2].Value.Numbers[0]);
        // The first four states are numbered from 0 in UA and from 1 in OPC, so 0 becomes 1 and 3
        // becomes 4. State 5 is the test state; 4, 6 and anything else become kStateFailed, and a
        // missing state was already read as 1, failed.
        status.ServerState = uaState >= 0 && uaState <= 3 ? uaState + 1 : uaState == 5 ? kStateTest : kStateFailed;
        status.GroupCount = static_cast<std::uint32_t>(Groups_.size());
        status.VendorInfo = text(3) + (text(4).empty() ? "" : " " + text(4));
        return S_OK;
    } catch (const EUAError& error) {
        return Failed(error);
    }
}

const std::vector<TReference>& TUAServer::ChildrenHere() {
    // If the browse throws, Children_ stays without a value and the next call tries again. The
    // returned reference holds until Children_ is reset.
    if (!Children_) Children_ = BrowseChildren(*Session_->Current(), Position());
    return *Children_;
}

HRESULT TUAServer::ChangeBrowsePosition(int direction, const std::string& name) {
    // Dropped even when the move then fails; the cost is one more browse. A move down therefore
    // looks for the name in a list fresh from the server.
    Children_.reset();
    if (direction == kBrowseUp) {
        // The path is empty at the Objects folder, and there is nothing above it to go to.
        if (Path_.empty()) return E_FAIL;
        Path_.pop_back();
        return S_OK;
    }
    if (direction == kBrowseTo) {
        TNodeId node;
        if (name.empty()) {
            Path_.clear();
            return S_OK;
        }
        if (!ParseNodeId(name, node)) return E_INVALIDARG;
        // The node becomes the whole path, since its ancestors are not known; one step up from
        // here leads to the Objects folder. Whether the server has the node shows at the next
        // browse.
        Path_ = {node};
        return S_OK;
    }
    if (direction != kBrowseDown) return E_INVALIDARG;
    try {
        for (const TReference& child : ChildrenHere())
            if (child.Name == name && child.NodeClass == kNodeClassObject) {
                // The node is copied before the reset below, which destroys the list that child
                // refers to. The return right after it ends the loop before it could touch the
                // list again.
                Path_.push_back(child.Node);
                Children_.reset();
                return S_OK;
            }
    } catch (const EUAError& error) {
        return Failed(error);
    }
    return E_INVALIDARG;
}

void TUAServer::CollectVariables(const TNodeId& node, int depth, std::vector<TNodeId>& into) {
    // Walks depth first. Variables are collected without looking below them, and objects are
    // entered, so the order is that of the server's references.
    if (depth > kMaxFlatDepth) return;
    for (const TReference& child : BrowseChildren(*Session_->Current(), node)) {
        // The limit holds for the whole walk, because the same list is handed down through all
        // levels.
        if (into.size() >= kMaxFlatNodes) return;
        if (child.NodeClass == kNodeClassVariable) into.push_back(child.Node);
        else CollectVariables(child.Node, depth + 1, into);
    }
}

HRESULT TUAServer::BrowseOPCItemIDs(int browseType, const std::string&, std::uint16_t, std::uint32_t accessFilter,
                                    std::unique_ptr<IOPCEnum<std::string>>& ids) {
    if (browseType != kBrowseBranch && browseType != kBrowseLeaf && browseType != kBrowseFlat) return E_INVALIDARG;
    std::vector<std::string> names;
    try {
        // Variables and their names run in parallel, so that the access check below can drop both
        // by index. Branches go straight into names and are not filtered by access.
        std::vector<TNodeId> variables;
        std::vector<std::string> variableNames;
        if (browseType == kBrowseFlat) {
            CollectVariables(Position(), 0, variables);
            // A flat browse answers complete item IDs, as a bare name would not tell where in the
            // tree the variable is. A leaf browse answers names, which GetItemID turns into IDs.
            for (const TNodeId& node : variables) variableNames.push_back(NodeIdText(node));
        } else {
            for (const TReference& child : ChildrenHere()) {
                if (browseType == kBrowseBranch && child.NodeClass == kNodeClassObject) names.push_back(child.Name);
                if (browseType == kBrowseLeaf && child.NodeClass == kNodeClassVariable) {
                    variables.push_back(child.Node);
                    variableNames.push_back(child.Name);
                }
            }
        }
        std::vector<std::pair<TNodeId, std::uint32_t>> what;
        for (const TNodeId& node : variables) what.emplace_back(node, kAttributeUserAccessLevel);
        // Without an access filter, the rights would decide nothing and the request is saved.
        const std::vector<TDataValue> access =
            accessFilter == 0 || what.empty() ? std::vector<TDataValue>() : ReadAttributes(*Session_->Current(), what);
        for (std::size_t i = 0; i < variables.size(); ++i) {
            // A variable whose access level is missing counts as readable and writable, so that it
            // is listed and not hidden.
            const std::uint32_t rights =
                access.empty() || access[i].Value.Numbers.empty() ? 3 : static_cast<std::uint32_t>(access[i].Value.Numbers[0]);
            // One matching right is enough: with a filter of 2, rights of 3 pass and rights of 1
            // do not.
            if (accessFilter == 0 || (rights & accessFilter) != 0) names.push_back(variableNames[i]);
        }
    } catch (const EUAError& error) {
        return Failed(error);
    }
    // An empty answer is S_FALSE, but the caller still gets an enumerator, one without entries.
    // The result is worked out before names is moved away.
    const HRESULT result = names.empty() ? S_FALSE : S_OK;
    ids = std::make_unique<TListEnum<std::string>>(std::move(names));
    return result;
}

HRESULT TUAServer::GetItemID(const std::string& name, std::string& itemID) {
    try {
        // Takes objects as well as variables; among children of equal name the first one wins.
        for (const TReference& child : ChildrenHere())
            if (child.Name == name) {
                itemID = NodeIdText(child.Node);
                return S_OK;
            }
    } catch (const EUAError& error) {
        return Failed(error);
    }
    TNodeId node;
    // A name that is no child here may already be an item ID, as a flat browse gives; it is
    // answered unchanged once it parses as a node ID.
    if (!ParseNodeId(name, node)) return E_INVALIDARG;
    itemID = name;
    return S_OK;
}

// Named servers in the settings: "\OPC UA\Servers\<name>" holds "Endpoint" (the URL) and "User Name";
// the password stands in the secret store. A "Password" value written into the settings file by hand
// is moved there at first use and taken out of the file, where the store keeps it beyond this session;
// without a lasting store it stays in the file, so that the next run still has it.
const std::string kNamedServersKey = "\\OPC UA\\Servers";

std::string NamedServerKey(const std::string& name) {
    return kNamedServersKey + "\\" + name;
}

std::string NamedServerPassword(const std::string& key) {
    return Settings().ReadPassword(key, "Password");
}

// The security a named server's settings ask for: "Security Policy" and "Security Mode" (the most
// secure endpoint where they are missing or empty), and "Allow Password In Clear".
void ReadSecuritySettings(const std::string& key, TUAOptions& options) {
    SettingsServices& settings = Settings();
    const std::string policy = settings.ReadValue(key, "Security Policy").value_or("");
    const std::string mode = settings.ReadValue(key, "Security Mode").value_or("");
    // The assignment inside the condition sets the policy and tests it in one step. An unknown
    // name throws and does not fall back to the default, so a misspelt policy cannot lead to a
    // connection with some other one.
    if (!policy.empty() && (options.Policy = PolicyByName(policy)) == nullptr)
        throw EUAError("The security policy \"" + policy + "\" in the settings of " + key + " is none of " + PolicyNames() +
                           ".",
                       kBadSecurityPolicyRejected);
    if (!mode.empty()) {
        const std::optional<TSecurityMode> named = ModeByName(mode);
        if (!named)
            throw EUAError("The security mode \"" + mode + "\" in the settings of " + key +
                               " is none of None, Sign, SignAndEncrypt.",
                           kBadSecurityModeRejected);
        options.Mode = *named;
    }
    const TSettingValue<bool> plain = settings.ReadBoolean(key, "Allow Password In Clear");
    // Just a value that was found and is true permits it; a missing or unreadable one leaves the
    // password barred from going out in clear.
    options.AllowPlainPassword = plain.Status == TSettingStatus::Found && plain.Value;
}

// The named servers with an endpoint URL, by class id (a hash of their settings key).
std::map<std::string, std::string> NamedServers() {
    std::map<std::string, std::string> named;
    for (const std::string& name : Settings().SubkeyNames(kNamedServersKey)) {
        const std::optional<std::string> url = Settings().ReadValue(NamedServerKey(name), "Endpoint");
        // The hash is taken of the settings key and not of the URL, so a named server keeps its
        // class id when its endpoint is changed.
        if (url && url->rfind("opc.tcp://", 0) == 0) named[ClassIDOf(NamedServerKey(name))] = name;
    }
    return named;
}

// What ChooseEndpoint stores for a URL. The policy is a plain pointer that is not owned here, so
// it must outlive the entry.
struct TChosenEndpoint {
    TSecurityMode Mode;
    const TSecurityPolicy* Policy;
};

std::mutex gChosenLock;
// Keyed by the URL exactly as written: another spelling of the same address finds no entry. The
// choices last as long as the program runs.
std::map<std::string, TChosenEndpoint> gChosenEndpoints;

// Applies the endpoint chosen for Url in the discovery dialog, if any.
void ApplyChosenEndpoint(const std::string& url, TUAOptions& options) {
    std::lock_guard guard(gChosenLock);
    const auto found = gChosenEndpoints.find(url);
    // Without a choice, the options keep the defaults they came with.
    if (found == gChosenEndpoints.end()) return;
    options.Mode = found->second.Mode;
    options.Policy = found->second.Policy;
}

// The endpoints named so far by their use as a ProgID, and the named servers of the settings, by class id.
class TUABackend : public IOPCBackend {
public:
    HRESULT ServerClasses(const std::string& computer, std::vector<TOPCServerClass>& classes) override {
        if (!IsThisComputer(computer)) return RPC_SERVER_UNAVAILABLE;
        for (const auto& [classID, name] : NamedServers()) {
            const std::string url = Settings().ReadValue(NamedServerKey(name), "Endpoint").value_or("");
            classes.push_back({classID, name, "OPC UA server " + url, name});
        }
        // Guards Endpoints_ alone, so it is taken after the settings have been read. URLs appear
        // in the list once ClassOfProgID has seen them.
        std::lock_guard guard(Lock_);
        for (const auto& [classID, url] : Endpoints_) classes.push_back({classID, url, "OPC UA server " + url, url});
        return S_OK;
    }
    // A name that is no endpoint URL was meant as a named server of the settings.
    std::string UnknownProgIDNote(const std::string& computer, const std::string& progID) override {
        // Nothing is said about an endpoint URL, since the advice about the settings would not fit
        // it.
        if (!IsThisComputer(computer) || progID.empty() || progID.rfind("opc.tcp://", 0) == 0) return {};
        const std::string file = Settings().Location().empty() ? "the settings" : "the settings file " + Settings().Location();
        return "No OPC UA server named \"" + progID + "\" is configured: name one in the group [OPC UA\\Servers\\" +
               progID + "] of " + file + ", with its Endpoint (opc.tcp://host:port), or give the endpoint URL itself.";
    }
    HRESULT ClassOfProgID(const std::string& computer, const std::string& progID, std::string& classID) override {
        if (!IsThisComputer(computer) || progID.rfind("opc.tcp://", 0) != 0) return INVALID_CLASS_STRING;
        classID = ClassIDOf(progID);
        std::lock_guard guard(Lock_);
        // A hash cannot be turned back into its URL, so the pair is kept for OptionsOf. A URL must
        // therefore pass through here before CreateServer can be called with its class id.
        // Repeating the call just writes the same entry again.
        Endpoints_[classID] = progID;
        return S_OK;
    }
    HRESULT CreateServer(const std::string& computer, const std::string& classID,
                         std::shared_ptr<IOPCServerObject>& server, std::string& failure) override {
        if (!IsThisComputer(computer)) return RPC_SERVER_UNAVAILABLE;
        std::shared_ptr<TUASession> session;
        try {
            // A named server's settings may be refused (an unknown security policy or mode).
            const std::optional<TUAOptions> options = OptionsOf(classID);
            // The class id belongs neither to a URL seen so far nor to a named server.
            if (!options) return CLASS_NOT_REGISTERED;
            session = std::make_shared<TUASession>(*options);
            // The handlers go on before Connect, so a connection that breaks right after it was
            // made is already recorded in the session.
            TUAServer::Handle(*session->Current(), session);
            session->Current()->Connect(*options);
        } catch (const EUAError& error) {
            // The text goes straight to the caller, because the session that would keep it is
            // dropped with the failed attempt. The returns without an exception leave failure
            // untouched.
            failure = error.what();
            return ResultOfError(error);
        }
        // The keeper thread starts here, after the first connection is made; a first attempt that
        // fails is reported and not repeated in the background.
        server = std::make_shared<TUAServer>(session);
        return S_OK;
    }

private:
    // The endpoint, identity and security of a class: a URL used as a ProgID connects anonymously
    // to the most secure endpoint, a named server with the user name and security of its settings.
    std::optional<TUAOptions> OptionsOf(const std::string& classID) {
        TUAOptions options;
        options.Certificates = UserCertificateStore();
        {
            // Ends with the block, so the settings and the password are read without it.
            // ApplyChosenEndpoint takes its own lock within this one, and ChooseEndpoint takes
            // just that inner lock, so the two cannot block each other.
            std::lock_guard guard(Lock_);
            const auto found = Endpoints_.find(classID);
            if (found != Endpoints_.end()) {
                options.EndpointUrl = found->second;
                ApplyChosenEndpoint(options.EndpointUrl, options);
                return options;
            }
        }
        const std::map<std::string, std::string> named = NamedServers();
        const auto found = named.find(classID);
        if (found == named.end()) return std::nullopt;
        const std::string key = NamedServerKey(found->second);
        options.EndpointUrl = Settings().ReadValue(key, "Endpoint").value_or("");
        options.UserName = Settings().ReadValue(key, "User Name").value_or("");
        // The password is looked up just for a named user; without a user name the connection is
        // anonymous.
        if (!options.UserName.empty()) options.Password = NamedServerPassword(key);
        // Throws for an unknown policy or mode, which CreateServer catches and reports as the
        // failure.
        ReadSecuritySettings(key, options);
        return options;
    }

private:
    std::mutex Lock_;
    // URL by class id, kept for the life of the backend.
    std::map<std::string, std::string> Endpoints_;
};

} // namespace

std::shared_ptr<IOPCBackend> MakeUABackend() {
    return std::make_shared<TUABackend>();
}

// Takes effect with the next CreateServer for this URL. A session that exists already keeps the
// options it was made with, also when it connects again.
void ChooseEndpoint(const std::string& url, std::int32_t mode, const std::string& policyUri) {
    const TSecurityPolicy* policy = PolicyByUri(policyUri);
    std::lock_guard guard(gChosenLock);
    // None, or one this client cannot use: the most secure endpoint again.
    if (mode < 1 || mode > 3 || policy == nullptr)
        gChosenEndpoints.erase(url);
    else
        gChosenEndpoints[url] = {static_cast<TSecurityMode>(mode), policy};
}

} // namespace kq::links::opc
