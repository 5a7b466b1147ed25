/*
 * Simulates an OPC server inside the program, over a fixed table of items. A connection gets its
 * own TSimServer with private groups and a browse position, while item values, public groups and
 * counters live in one shared TSimProcess guarded by its Lock. Groups read and write the shared
 * items directly; an asynchronous request is dispatched first and completed later from the main
 * thread's event loop. The first successful Advise starts a worker thread that moves the changing
 * values and sends due data changes to the sinks, with Lock released during those calls.
 */
#include "links/opc/sim_server.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "links/opc/async_group.h"
#include "links/opc/main_thread.h"
#include "links/opc/opc_list_enum.h"

namespace kq::links::opc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kQualityGood = 192;
constexpr std::uint16_t kQualityCommFailure = 24;
constexpr std::uint16_t kQualityOutOfService = 28;

// Decides how a value moves and how a write ends. Update recomputes Ramp, Random and Square;
// Limited accepts writes from 0 to 100; Faulty answers writes and device reads with E_FAIL.
enum class TBehaviour { Fixed, Ramp, Random, Square, Faulty, Limited };

// One constant entry of the address space. TSimItem points back to it, so the table has to outlive
// the process object. Type and Behaviour must agree: Update writes a Random value as kVtR8 and a
// Square value as kVtBool, whatever Type says.
struct TItemDefinition {
    const char* ID;
    std::uint16_t Type;
    std::uint32_t Rights;
    TBehaviour Behaviour;
};

// The address space: branches are the parts of the IDs before their last ".".
const TItemDefinition kItems[] = {
    {"Simulation.Ramp", kVtR8, kReadable, TBehaviour::Ramp},
    {"Simulation.RampInt", kVtI4, kReadable, TBehaviour::Ramp},
    {"Simulation.Random", kVtR8, kReadable, TBehaviour::Random},
    {"Simulation.Square", kVtBool, kReadable, TBehaviour::Square},
    {"Static.Int1", kVtI1, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Int2", kVtI2, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Int4", kVtI4, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Int8", kVtI8, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.UInt1", kVtUI1, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.UInt2", kVtUI2, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.UInt4", kVtUI4, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Real4", kVtR4, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Real8", kVtR8, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Money", kVtCurrency, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Bool", kVtBool, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Text", kVtText, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Date", kVtDate, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Percent", kVtR8, kReadable | kWritable, TBehaviour::Limited},
    {"Static.Arrays.Real8", kVtArray | kVtR8, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Arrays.Int4", kVtArray | kVtI4, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Arrays.Text", kVtArray | kVtText, kReadable | kWritable, TBehaviour::Fixed},
    {"Static.Arrays.Matrix", kVtArray | kVtI4, kReadable | kWritable, TBehaviour::Fixed},
    {"ReadOnly.Text", kVtText, kReadable, TBehaviour::Fixed},
    {"ReadOnly.Int4", kVtI4, kReadable, TBehaviour::Fixed},
    {"WriteOnly.Int4", kVtI4, kWritable, TBehaviour::Fixed},
    {"Faulty.Device", kVtR8, kReadable | kWritable, TBehaviour::Faulty},
};

// The public groups that exist when the server starts, with their items.
struct TPublicGroupDefinition {
    const char* Name;
    // These IDs have to exist in kItems. AddPublicItem does not check them, and later lookups use
    // Items.at, which throws for an unknown ID.
    std::vector<const char*> Items;
};
const TPublicGroupDefinition kPublicGroups[] = {
    {"Ramps", {"Simulation.Ramp", "Simulation.Square"}},
    {"Settings", {"Static.Int4", "Static.Text"}},
};
// Handles that the maker of the public groups chose, far from those a client counts from 0.
constexpr std::int32_t kPublicGroupHandles = 0x40000000;
// A public group has a block of 16 item handles: the items of the first group start at 0x40001000,
// those of the second at 0x40001010. A group with more than 16 items would run into the next
// block.
constexpr std::int32_t kPublicItemHandles = 0x40001000;

// The server's own texts, served by GetErrorString. A code without an entry here, S_OK among them,
// makes that method return E_INVALIDARG.
const std::map<HRESULT, std::string>& ErrorTexts() {
    static const std::map<HRESULT, std::string> texts = {
        {OPC_E_INVALIDHANDLE, "The value of the handle is invalid."},
        {OPC_E_BADTYPE, "The server cannot convert the data between the requested data type and the canonical data type."},
        {OPC_E_PUBLIC, "The requested operation cannot be done on a public group."},
        {OPC_E_BADRIGHTS, "The item's access rights do not allow the operation."},
        {OPC_E_UNKNOWNITEMID, "The item is no longer available in the server address space."},
        {OPC_E_INVALIDITEMID, "The item definition does not conform to the server's syntax."},
        {OPC_E_RANGE, "The value was out of range."},
        {OPC_E_DUPLICATENAME, "Duplicate name not allowed."},
        {OPC_S_UNSUPPORTEDRATE, "The server does not support the requested data rate but will use the closest available rate."},
        {OPC_S_INUSE, "The operation cannot be completed because the object still has references that exist."},
        {E_FAIL, "The operation failed in the simulation server."},
        {E_INVALIDARG, "An argument of the request is invalid."},
    };
    return texts;
}

// Gives the value an item has until a write or the first tick replaces it. Read-only items start
// with something recognisable, writable ones with zero or an empty text.
TOPCValue InitialValue(const TItemDefinition& item) {
    // The pairs are the lowest and highest index of a dimension, so this is a matrix of 2 by 3. It
    // has to be handled before the general array case, which would build a single dimension.
    if (std::string(item.ID) == "Static.Arrays.Matrix") return TOPCValue::Array(kVtI4, {{0, 1}, {0, 2}});
    if ((item.Type & kVtArray) != 0) {
        TOPCValue array = TOPCValue::Array(static_cast<std::uint16_t>(item.Type & ~kVtArray), {{0, 2}});
        // Indices 0 to 2 fill the three elements that the bounds {0, 2} allow: "text 0" to "text
        // 2" for the text array, 1, 2 and 3 for the numeric ones.
        for (int i = 0; i < 3; ++i)
            array.Elements()[static_cast<std::size_t>(i)] =
                item.Type == (kVtArray | kVtText) ? TOPCValue::Text("text " + std::to_string(i))
                                                  : TOPCValue::Number(i + 1, static_cast<std::uint16_t>(item.Type & ~kVtArray));
        return array;
    }
    if (item.Type == kVtText) return TOPCValue::Text(item.Rights == kReadable ? "read only" : "");
    if (item.Type == kVtDate) return TOPCValue::Number(36892, kVtDate); // 1 January 2001
    return TOPCValue::Number(item.Rights == kReadable ? 42 : 0, item.Type);
}

// The live state of one item, shared by all groups and connections. Definition must be set before
// use, as Update, Write and the groups follow it without a null check.
struct TSimItem {
    const TItemDefinition* Definition = nullptr;
    TOPCValue Value;
    std::uint16_t Quality = kQualityGood;
    std::int64_t TimeStamp = 0;
};

// A group's reference to a shared item. The value itself stays in TSimProcess, so several entries,
// even in one group, can name the same ItemID with different handles and types.
struct TGroupItem {
    std::string ItemID;
    std::int32_t ClientHandle = 0;
    bool Active = true;
    // kVtEmpty asks for the item's own type. A scalar type makes ReadState convert; an array type
    // is accepted for array items but causes no conversion.
    std::uint16_t RequestedType = kVtEmpty;
};

class TSimProcess;

// A group of item references, private to one connection or public. It shares the process lock with
// its base class and with the other groups, so methods that take the lock must not call each other
// while holding it.
class TSimGroup : public TItemGroup<TGroupItem> {
public:
    TSimGroup(TSimProcess& process, TOPCGroupState state);

    // Once a group is public it no longer offers the interface for making it public; the other
    // interfaces stay available.
    bool Supports(TOPCInterface iface) const override {
        return iface != TOPCInterface::PublicGroupStateMgt || !IsPublic;
    }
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
    HRESULT MoveToPublic() override;
    HRESULT SyncRead(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                     std::vector<HRESULT>& errors) override;
    HRESULT SyncWrite(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                      std::vector<HRESULT>& errors) override;
    HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) override;

    // Under the process lock: the data change due at Now, if any; the sink gets it outside the lock.
    bool TakeDataChange(Clock::time_point now, std::shared_ptr<IOPCDataCallback>& sink,
                        std::vector<TOPCItemState>& states, std::vector<HRESULT>& errors);
    // Adds an item without the public check and the validation of AddItems. The process
    // constructor uses it after IsPublic is set, when AddItems would already refuse.
    void AddPublicItem(const std::string& id, std::int32_t clientHandle);
    // Under the process lock.
    bool HasSinks() const { return FirstSink() != nullptr; }

    bool IsPublic = false;
    TOPCGroupState State_;

protected:
    std::uint32_t RightsOf(const TGroupItem& item) override;
    std::uint32_t NextTransaction() override;
    void Dispatch(std::uint32_t cancelID) override;
    std::int32_t GroupHandle() override { return State_.ClientHandle; }

private:
    TSimProcess& Process_;
    // The state last reported for an item, by server handle. An item without an entry counts as
    // changed, so erasing entries is the way to have values sent again.
    std::map<std::int32_t, TOPCItemState> LastSent_;
    std::int32_t NextItemHandle_ = 1;
    // The earliest time of the next data change. The default is the clock's epoch, so a new group
    // is due at the first tick that finds it active and with a sink.
    Clock::time_point Due_{};

    void Run(std::uint32_t cancelID);
    TOPCItemState ReadState(const TGroupItem& item, int source, HRESULT& error);
    friend class TSimProcess;
};

// The data of the server process: item values, public groups, the thread that moves the values.
class TSimProcess {
public:
    TSimProcess();
    ~TSimProcess();

    // Guards the item values, the group lists, the counters and the contents of the groups. The
    // mutex is not recursive: locking it twice on one thread is undefined behaviour and typically
    // hangs.
    std::mutex Lock;
    std::map<std::string, TSimItem> Items;
    // Owning pointers: a public group lives on here after the connection that made it has gone.
    std::vector<std::shared_ptr<TSimGroup>> PublicGroups;
    // Weak pointers let Tick reach both private and public groups without keeping a released one
    // alive.
    std::vector<std::weak_ptr<TSimGroup>> AllGroups;
    std::int32_t NextGroupHandle = 1;
    // One counter for the groups of all connections, so two groups do not hand out the same
    // transaction ID until it wraps.
    std::uint32_t NextTransaction = 1;
    std::int64_t StartTime = FileTimeNow();
    std::uint32_t GroupCount = 0;

    void StartTicking();
    // Under Lock: the value of a changing item at the time of the call.
    void Update(TSimItem& item);
    HRESULT Write(const std::string& id, const TOPCValue& value);

private:
    Clock::time_point Start_ = Clock::now();
    // The fixed seed gives the same sequence of random values in each run.
    std::mt19937 Random_{12345};
    std::thread Worker_;
    std::condition_variable Wake_;
    // Written and read under Lock, so the worker cannot miss the change between its test and its
    // wait.
    bool Stop_ = false;

    void Tick();
};

// The process object is made at the first call and destroyed at program exit, where its destructor
// stops the worker. Connections made one after another therefore see the same item values.
TSimProcess& Process() {
    static TSimProcess process;
    return process;
}

// One client connection. Closing it drops its private groups unless someone else still holds them;
// values and public groups stay in the shared process.
class TSimServer : public IOPCServerObject {
public:
    bool Supports(TOPCInterface) const override { return true; }
    HRESULT SetClientName(const std::string& name) override {
        ClientName_ = name;
        return S_OK;
    }
    // Leaves the text untouched when the code is unknown, so a caller has to look at the result
    // before using it.
    HRESULT GetErrorString(HRESULT code, std::string& text) override {
        const auto found = ErrorTexts().find(code);
        if (found == ErrorTexts().end()) return E_INVALIDARG;
        text = found->second;
        return S_OK;
    }
    HRESULT QueryAvailableLocaleIDs(std::vector<std::uint32_t>& lcids) override {
        lcids = {1033, 2057, 1031, 2048};
        return S_OK;
    }
    HRESULT GetLocaleID(std::uint32_t& lcid) override {
        lcid = 1033;
        return S_OK;
    }
    HRESULT AddGroup(const std::string& name, bool active, std::uint32_t rate, std::int32_t clientHandle,
                     const std::int32_t* timeBias, const float* deadBand, std::uint32_t lcid,
                     std::int32_t& serverHandle, std::uint32_t& revisedRate,
                     std::shared_ptr<IOPCGroupObject>& group) override;
    HRESULT RemoveGroup(std::int32_t serverHandle, bool force) override;
    HRESULT GetStatus(TOPCStatus& status) override;
    HRESULT CreatePublicGroupEnumerator(std::unique_ptr<IOPCEnum<std::shared_ptr<IOPCGroupObject>>>& groups) override;
    HRESULT RemovePublicGroup(std::int32_t serverHandle, bool force) override;
    HRESULT QueryOrganization(int& namespaceType) override {
        namespaceType = kNamespaceHierarchical;
        return S_OK;
    }
    HRESULT ChangeBrowsePosition(int direction, const std::string& name) override;
    HRESULT BrowseOPCItemIDs(int browseType, const std::string& filter, std::uint16_t dataType,
                             std::uint32_t accessFilter, std::unique_ptr<IOPCEnum<std::string>>& ids) override;
    HRESULT GetItemID(const std::string& name, std::string& itemID) override;

private:
    std::string ClientName_;
    std::string Position_; // "" at the root, else the branch path
    // The connection's private groups, and the owning reference to them on the server side.
    // AddGroup tests names against this list alone, so two connections can each have a group of
    // the same name.
    std::vector<std::shared_ptr<TSimGroup>> Groups_;
};

// Raises a rate that is too fast, 0 included, to kFastestUpdateRate and leaves slower ones as they
// are. Callers compare the outcome with the request to decide on OPC_S_UNSUPPORTEDRATE.
std::uint32_t RevisedRate(std::uint32_t rate) {
    return rate < kFastestUpdateRate ? kFastestUpdateRate : rate;
}

// --- the process ---

TSimProcess::TSimProcess() {
    // The items come first because the groups below refer to them by ID. Quality is set here and
    // stays as it is; reads of inactive items replace it in their own copy.
    for (const TItemDefinition& definition : kItems)
        Items[definition.ID] = TSimItem{&definition, InitialValue(definition),
                                        definition.Behaviour == TBehaviour::Faulty ? kQualityCommFailure : kQualityGood,
                                        FileTimeNow()};
    for (const TPublicGroupDefinition& definition : kPublicGroups) {
        TOPCGroupState state;
        state.Name = definition.Name;
        state.Active = true;
        state.UpdateRate = 500;
        state.LCID = 1033;
        state.ClientHandle = kPublicGroupHandles + static_cast<std::int32_t>(PublicGroups.size());
        // The two public groups take server handles 1 and 2, so the first group that a client adds
        // gets 3.
        state.ServerHandle = NextGroupHandle++;
        auto group = std::make_shared<TSimGroup>(*this, state);
        group->IsPublic = true;
        // PublicGroups grows after this loop, so its size is the index of the group being built.
        // Items_.size() is read before the item is inserted: the second item of the second group
        // gets 0x40001000 + 16 + 1 = 0x40001011.
        for (const char* item : definition.Items)
            group->AddPublicItem(item, kPublicItemHandles + static_cast<std::int32_t>(PublicGroups.size()) * 16 +
                                           static_cast<std::int32_t>(group->Items_.size()));
        PublicGroups.push_back(group);
        AllGroups.push_back(group);
    }
}

// The lock is given up before the join, because the worker needs it to wake from its wait and see
// Stop_. Joining while holding it would hang.
TSimProcess::~TSimProcess() {
    {
        std::lock_guard guard(Lock);
        Stop_ = true;
    }
    Wake_.notify_all();
    if (Worker_.joinable()) Worker_.join();
}

// Starts the worker once; later calls find it joinable and return. Advise calls this under Lock,
// which keeps two callers from both starting a thread, and the new thread waits until Advise lets
// go.
void TSimProcess::StartTicking() {
    if (Worker_.joinable()) return;
    Worker_ = std::thread([this] {
        std::unique_lock guard(Lock);
        while (!Stop_) {
            // The wait may end early without a notification. That merely causes an extra tick,
            // since the groups keep their own due times.
            Wake_.wait_for(guard, std::chrono::milliseconds(kFastestUpdateRate));
            if (Stop_) break;
            // Tick takes Lock itself and calls client sinks, so the worker must not hold it here.
            guard.unlock();
            Tick();
            guard.lock();
        }
    });
}

void TSimProcess::Update(TSimItem& item) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start_).count();
    switch (item.Definition->Behaviour) {
    // One step per 100 ms through 0 to 100, then back to 0. After 4250 ms the value is 42; after
    // 10100 ms, 101 % 101 gives 0 again.
    case TBehaviour::Ramp: item.Value = TOPCValue::Number(elapsed / 100 % 101, item.Definition->Type); break;
    case TBehaviour::Random:
        item.Value = TOPCValue::Number(std::uniform_real_distribution<double>(0, 100)(Random_), kVtR8);
        break;
    // Changes once a second: 0 in even seconds since the start, -1 for true in odd ones.
    case TBehaviour::Square: item.Value = TOPCValue::Number(elapsed / 1000 % 2 != 0 ? -1 : 0, kVtBool); break;
    // Fixed, Limited and Faulty items return here, so their time stamp keeps the time of the last
    // successful write or of the start.
    default: return;
    }
    item.TimeStamp = FileTimeNow();
}

// Writes one item, with Lock held by the caller and an ID known to exist. The value is stored
// after the last check has passed, so a refused write leaves value and time stamp alone. Both
// synchronous and asynchronous writes end here.
HRESULT TSimProcess::Write(const std::string& id, const TOPCValue& value) {
    TSimItem& item = Items.at(id);
    if ((item.Definition->Rights & kWritable) == 0) return OPC_E_BADRIGHTS;
    TOPCValue converted;
    try {
        // Arrays are not converted. They have to arrive with exactly the item's element type, or
        // the type test below refuses them.
        converted = (item.Definition->Type & kVtArray) != 0 ? value : ConvertScalar(value, item.Definition->Type);
    } catch (const EOPCConversion&) {
        return OPC_E_BADTYPE;
    }
    if (converted.Type() != item.Definition->Type) return OPC_E_BADTYPE;
    // The range is tested on the converted value and includes both ends: 100 is stored in
    // Static.Percent, 150 gives OPC_E_RANGE.
    if (item.Definition->Behaviour == TBehaviour::Limited &&
        (converted.AsNumber() < 0 || converted.AsNumber() > 100))
        return OPC_E_RANGE;
    if (item.Definition->Behaviour == TBehaviour::Faulty) return E_FAIL;
    item.Value = converted;
    item.TimeStamp = FileTimeNow();
    return S_OK;
}

// One round of the worker: under the lock it moves the values and collects the due changes, then
// it delivers them without the lock. A sink can thus call back into the server without waiting for
// this thread.
void TSimProcess::Tick() {
    struct TChange {
        std::shared_ptr<IOPCDataCallback> Sink;
        std::int32_t GroupHandle = 0;
        std::vector<TOPCItemState> States;
        std::vector<HRESULT> Errors;
    };
    std::vector<TChange> changes;
    {
        std::lock_guard guard(Lock);
        // Values move once per round, before the first group is looked at, so groups served in the
        // same round report the same random value.
        for (auto& [id, item] : Items) Update(item);
        const Clock::time_point now = Clock::now();
        for (const auto& weak : AllGroups)
            if (const auto group = weak.lock()) {
                TChange change;
                if (group->TakeDataChange(now, change.Sink, change.States, change.Errors)) {
                    change.GroupHandle = group->State_.ClientHandle;
                    changes.push_back(std::move(change));
                }
            }
    }
    // As a server process calls its clients: from its own thread, outside its locks.
    for (const TChange& change : changes) change.Sink->OnDataChange(0, change.GroupHandle, change.States, change.Errors);
}

// --- groups ---

TSimGroup::TSimGroup(TSimProcess& process, TOPCGroupState state)
    : TItemGroup(kWritable, &process.Lock), State_(std::move(state)), Process_(process) {}

std::uint32_t TSimGroup::RightsOf(const TGroupItem& item) {
    return Process_.Items.at(item.ItemID).Definition->Rights;
}

void TSimGroup::AddPublicItem(const std::string& id, std::int32_t clientHandle) {
    Items_[NextItemHandle_++] = TGroupItem{id, clientHandle, true, kVtEmpty};
}

// Checks items without adding them. A failed item gets its error and an empty result, and one
// failure turns the overall result into S_FALSE while the others still count.
HRESULT TSimGroup::ValidateItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                                 std::vector<HRESULT>& errors) {
    std::lock_guard guard(Process_.Lock);
    results.assign(items.size(), {});
    errors.assign(items.size(), S_OK);
    HRESULT result = S_OK;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto found = Process_.Items.find(items[i].ItemID);
        // An empty ID or one with a space is malformed; another ID missing from the table is
        // unknown. The test for end() has to come before the branches that read through found.
        if (items[i].ItemID.empty() || items[i].ItemID.find(' ') != std::string::npos)
            errors[i] = OPC_E_INVALIDITEMID;
        else if (found == Process_.Items.end())
            errors[i] = OPC_E_UNKNOWNITEMID;
        else if (items[i].RequestedDataType != kVtEmpty &&
                 (items[i].RequestedDataType & kVtArray) != (found->second.Definition->Type & kVtArray))
            errors[i] = OPC_E_BADTYPE;
        else
            results[i] = {0, found->second.Definition->Type, found->second.Definition->Rights};
        if (errors[i] != S_OK) result = S_FALSE;
    }
    return result;
}

HRESULT TSimGroup::AddItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                            std::vector<HRESULT>& errors) {
    if (IsPublic) return OPC_E_PUBLIC;
    // ValidateItems takes the lock itself, so it has to run before the guard below. Its findings
    // still hold afterwards, as the set of items does not change once the process is built.
    const HRESULT result = ValidateItems(items, results, errors);
    std::lock_guard guard(Process_.Lock);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (errors[i] == S_OK) {
            // Server handles count up within the group and are not given out again after a
            // removal, so an old handle cannot point to a newer item.
            results[i].ServerHandle = NextItemHandle_;
            Items_[NextItemHandle_++] =
                TGroupItem{items[i].ItemID, items[i].ClientHandle, items[i].Active, items[i].RequestedDataType};
        }
    return result;
}

// A handle listed twice does no harm, as erasing a missing key does nothing. The last sent state
// goes too, which keeps LastSent_ from holding entries for removed items.
HRESULT TSimGroup::RemoveItems(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors) {
    std::lock_guard guard(Process_.Lock);
    if (IsPublic) return OPC_E_PUBLIC;
    const HRESULT result = CheckHandles(handles, errors, 0);
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (errors[i] == S_OK) {
            Items_.erase(handles[i]);
            LastSent_.erase(handles[i]);
        }
    return result;
}

HRESULT TSimGroup::SetActiveState(const std::vector<std::int32_t>& handles, bool active, std::vector<HRESULT>& errors) {
    std::lock_guard guard(Process_.Lock);
    const HRESULT result = CheckHandles(handles, errors, 0);
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (errors[i] == S_OK) {
            Items_[handles[i]].Active = active;
            LastSent_.erase(handles[i]); // an item made active reports its value again
        }
    return result;
}

// The list is a copy made under the lock, so items added or removed later do not show in an
// enumerator already handed out.
HRESULT TSimGroup::CreateItemEnumerator(std::unique_ptr<IOPCEnum<TOPCItemAttributes>>& items) {
    std::lock_guard guard(Process_.Lock);
    std::vector<TOPCItemAttributes> list;
    for (const auto& [handle, item] : Items_) {
        const TItemDefinition& definition = *Process_.Items.at(item.ItemID).Definition;
        list.push_back({item.ItemID, item.Active, item.ClientHandle, handle, definition.Type, definition.Rights});
    }
    items = std::make_unique<TListEnum<TOPCItemAttributes>>(std::move(list));
    return S_OK;
}

HRESULT TSimGroup::GetState(TOPCGroupState& state) {
    std::lock_guard guard(Process_.Lock);
    state = State_;
    return S_OK;
}

HRESULT TSimGroup::SetState(const std::uint32_t* rate, std::uint32_t& revised, const bool* active,
                            const std::int32_t* bias, const float* deadBand, const std::uint32_t* lcid,
                            const std::int32_t* clientHandle) {
    std::lock_guard guard(Process_.Lock);
    // Tested before anything is assigned, so a refused call leaves the whole state unchanged.
    if (deadBand != nullptr && (*deadBand < 0 || *deadBand > 100)) return E_INVALIDARG;
    // A null pointer means that the setting stays as it is. The new rate counts from the next data
    // change, because Due_ is not moved.
    if (rate != nullptr) State_.UpdateRate = RevisedRate(*rate);
    if (active != nullptr) State_.Active = *active;
    if (bias != nullptr) State_.TimeBias = *bias;
    if (deadBand != nullptr) State_.DeadBand = *deadBand;
    if (lcid != nullptr) State_.LCID = *lcid;
    if (clientHandle != nullptr) State_.ClientHandle = *clientHandle;
    // Filled in even when no rate was given, so the caller learns the rate in force.
    revised = State_.UpdateRate;
    // Activating the group, even one already active, has the values of its active items sent
    // again.
    if (active != nullptr && *active) LastSent_.clear();
    return rate != nullptr && *rate != revised ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

// Makes a private group public under its present name, which must be new among the public groups.
// From then on AddItems and RemoveItems refuse it. It needs a group owned by a shared pointer, as
// AddGroup makes it, for shared_from_this.
HRESULT TSimGroup::MoveToPublic() {
    std::lock_guard guard(Process_.Lock);
    if (IsPublic) return OPC_E_PUBLIC;
    for (const auto& group : Process_.PublicGroups)
        if (group->State_.Name == State_.Name) return OPC_E_DUPLICATENAME;
    IsPublic = true;
    Process_.PublicGroups.push_back(std::static_pointer_cast<TSimGroup>(shared_from_this()));
    return S_OK;
}

// Builds the state a client sees from the shared item, with Lock held by the caller. Synchronous
// reads, asynchronous reads and data changes all pass through here, so they agree on types and
// qualities.
TOPCItemState TSimGroup::ReadState(const TGroupItem& item, int source, HRESULT& error) {
    TSimItem& data = Process_.Items.at(item.ItemID);
    TOPCItemState state{item.ClientHandle, data.Value, data.Quality, data.TimeStamp};
    // Inactivity shows in cache reads alone; a device read reports the item's own quality even in
    // an inactive group.
    if (source == kSourceCache && (!item.Active || !State_.Active)) state.Quality = kQualityOutOfService;
    error = S_OK;
    if (item.RequestedType != kVtEmpty && (item.RequestedType & kVtArray) == 0) try {
            state.Value = ConvertScalar(state.Value, item.RequestedType);
        } catch (const EOPCConversion&) {
            // The assignment did not take place, so the state goes out with the value in the
            // item's own type next to the error.
            error = OPC_E_BADTYPE;
        }
    // Comes last, so for a device read of a faulty item E_FAIL replaces a conversion error. A
    // cache read of it succeeds and shows the fault through its quality.
    if (data.Definition->Behaviour == TBehaviour::Faulty && source == kSourceDevice) error = E_FAIL;
    return state;
}

HRESULT TSimGroup::SyncRead(int source, const std::vector<std::int32_t>& handles, std::vector<TOPCItemState>& states,
                            std::vector<HRESULT>& errors) {
    std::lock_guard guard(Process_.Lock);
    if (source != kSourceCache && source != kSourceDevice) return E_INVALIDARG;
    HRESULT result = CheckHandles(handles, errors, kReadable);
    states.assign(handles.size(), {});
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (errors[i] == S_OK) {
            // Indexing a map adds an entry for an unknown key, so only handles that CheckHandles
            // passed may reach Items_ this way.
            states[i] = ReadState(Items_[handles[i]], source, errors[i]);
            if (errors[i] != S_OK) result = S_FALSE;
        }
    return result;
}

HRESULT TSimGroup::SyncWrite(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                             std::vector<HRESULT>& errors) {
    std::lock_guard guard(Process_.Lock);
    if (values.size() != handles.size()) return E_INVALIDARG;
    // No rights are asked for here, because Process_.Write tests them and gives OPC_E_BADRIGHTS
    // for the single item.
    HRESULT result = CheckHandles(handles, errors, 0);
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (errors[i] == S_OK) {
            errors[i] = Process_.Write(Items_[handles[i]].ItemID, values[i]);
            if (errors[i] != S_OK) result = S_FALSE;
        }
    return result;
}

// A write of the simulation server takes effect at once; the completions follow from the event loop.
void TSimGroup::Dispatch(std::uint32_t cancelID) {
    // Neither this method nor Process_.Write takes the lock, so the caller has to hold it.
    TRequest& request = Pending(cancelID);
    if (request.What == TRequest::Write)
        for (std::size_t i = 0; i < request.Handles.size(); ++i)
            if (request.Errors[i] == S_OK)
                request.Errors[i] = Process_.Write(Items_[request.Handles[i]].ItemID, request.Values[i]);
    // The posted call holds a weak pointer, so a pending request does not keep a released group
    // alive; if the group has gone by then, nothing runs.
    std::weak_ptr<TAsyncGroup> self = weak_from_this();
    PostToMainThread([self, cancelID] {
        if (const auto group = std::static_pointer_cast<TSimGroup>(self.lock())) group->Run(cancelID);
    });
}

// Second half of a request, on the main thread. Take removes it from the pending ones, and if it
// is no longer there, nothing is completed. Reads fetch their values now, not at dispatch; writes
// just report the errors stored earlier.
void TSimGroup::Run(std::uint32_t cancelID) {
    TRequest request;
    if (!Take(cancelID, request)) return;
    std::vector<TOPCItemState> states(request.Handles.size());
    if (request.What != TRequest::Write) {
        std::lock_guard guard(Process_.Lock);
        for (std::size_t i = 0; i < request.Handles.size(); ++i) {
            // The item may have been removed since the dispatch, so this looks it up with find and
            // does not index the map.
            const auto item = Items_.find(request.Handles[i]);
            if (item != Items_.end() && request.Errors[i] == S_OK)
                states[i] = ReadState(item->second, request.Source, request.Errors[i]);
        }
    }
    Complete(request, states);
}

std::uint32_t TSimGroup::NextTransaction() {
    return Process_.NextTransaction++;
}

HRESULT TSimGroup::Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) {
    // The base class was given the same lock, so its part runs before the guard is taken. When it
    // fails, neither the sent states nor the worker are touched.
    const HRESULT result = TAsyncGroup::Advise(std::move(sink), cookie);
    if (result != S_OK) return result;
    std::lock_guard guard(Process_.Lock);
    // Makes the next data change carry the active items in full, so a new sink starts with
    // complete values.
    LastSent_.clear();
    Process_.StartTicking();
    return S_OK;
}

bool TSimGroup::TakeDataChange(Clock::time_point now, std::shared_ptr<IOPCDataCallback>& sink,
                               std::vector<TOPCItemState>& states, std::vector<HRESULT>& errors) {
    if (!HasSinks() || !State_.Active || now < Due_) return false;
    // Counted from now and not from the previous due time, so a late round is not followed by a
    // burst. It moves on even if nothing turns out to have changed.
    Due_ = now + std::chrono::milliseconds(RevisedRate(State_.UpdateRate));
    for (const auto& [handle, item] : Items_) {
        if (!item.Active) continue;
        HRESULT error = S_OK;
        TOPCItemState state = ReadState(item, kSourceCache, error);
        const auto last = LastSent_.find(handle);
        // Value and quality decide; a newer time stamp with the same value is not a change. A ramp
        // seen at 42 twice in a row is thus sent once.
        if (last != LastSent_.end() && last->second.Value == state.Value && last->second.Quality == state.Quality)
            continue;
        LastSent_[handle] = state;
        states.push_back(std::move(state));
        // States and errors grow together, so equal indices belong to the same item.
        errors.push_back(error);
    }
    if (states.empty()) return false;
    sink = FirstSink();
    return true;
}

// --- the server object ---

HRESULT TSimServer::AddGroup(const std::string& name, bool active, std::uint32_t rate, std::int32_t clientHandle,
                             const std::int32_t* timeBias, const float* deadBand, std::uint32_t lcid,
                             std::int32_t& serverHandle, std::uint32_t& revisedRate,
                             std::shared_ptr<IOPCGroupObject>& group) {
    TSimProcess& process = Process();
    std::lock_guard guard(process.Lock);
    if (deadBand != nullptr && (*deadBand < 0 || *deadBand > 100)) return E_INVALIDARG;
    std::string groupName = name;
    for (const auto& own : Groups_)
        if (own->State_.Name == groupName) return OPC_E_DUPLICATENAME;
    // The number is the handle that the group receives just below, so an unnamed first group of a
    // client is called "Group3", after the two public ones.
    if (groupName.empty()) groupName = "Group" + std::to_string(process.NextGroupHandle);
    TOPCGroupState state{groupName,  active, RevisedRate(rate), timeBias != nullptr ? *timeBias : 0,
                         deadBand != nullptr ? *deadBand : 0.0f, lcid, clientHandle, process.NextGroupHandle++};
    auto made = std::make_shared<TSimGroup>(process, state);
    Groups_.push_back(made);
    process.AllGroups.push_back(made);
    ++process.GroupCount;
    serverHandle = state.ServerHandle;
    revisedRate = state.UpdateRate;
    group = made;
    return revisedRate != rate ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

// Takes the group off the connection whether or not it is in use; the force argument has no
// influence. A group still held elsewhere lives on, and Tick goes on serving it through AllGroups.
HRESULT TSimServer::RemoveGroup(std::int32_t serverHandle, bool) {
    std::lock_guard guard(Process().Lock);
    for (auto group = Groups_.begin(); group != Groups_.end(); ++group)
        if ((*group)->State_.ServerHandle == serverHandle) {
            // The list's own pointer counts as one use, so more than one means another holder. The
            // weak pointers in AllGroups do not count. This has to be read before the erase.
            const bool inUse = (*group)->HasSinks() || group->use_count() > 1;
            Groups_.erase(group);
            --Process().GroupCount;
            return inUse ? OPC_S_INUSE : S_OK;
        }
    return E_INVALIDARG;
}

HRESULT TSimServer::GetStatus(TOPCStatus& status) {
    std::lock_guard guard(Process().Lock);
    status.StartTime = Process().StartTime;
    status.CurrentTime = FileTimeNow();
    status.LastUpdateTime = status.CurrentTime;
    status.ServerState = kStateRunning;
    // Counts the private groups of this connection, not those of other clients.
    status.GroupCount = static_cast<std::uint32_t>(Groups_.size());
    status.BandWidth = 0xFFFFFFFF;
    status.MajorVersion = 1;
    status.MinorVersion = 0;
    status.BuildNumber = 1;
    status.VendorInfo = "Korvantile Velastro simulation server";
    return S_OK;
}

HRESULT TSimServer::CreatePublicGroupEnumerator(
    std::unique_ptr<IOPCEnum<std::shared_ptr<IOPCGroupObject>>>& groups) {
    std::lock_guard guard(Process().Lock);
    // The copied list shares ownership, so a group removed while a client enumerates stays valid
    // until the enumerator and the client let go of it.
    std::vector<std::shared_ptr<IOPCGroupObject>> list(Process().PublicGroups.begin(), Process().PublicGroups.end());
    groups = std::make_unique<TListEnum<std::shared_ptr<IOPCGroupObject>>>(std::move(list));
    return S_OK;
}

HRESULT TSimServer::RemovePublicGroup(std::int32_t serverHandle, bool) {
    std::lock_guard guard(Process().Lock);
    auto& list = Process().PublicGroups;
    for (auto group = list.begin(); group != list.end(); ++group)
        if ((*group)->State_.ServerHandle == serverHandle) {
            // Asks for sinks alone, unlike RemoveGroup, which also counts other holders of the
            // pointer.
            const bool inUse = (*group)->HasSinks();
            list.erase(group);
            return inUse ? OPC_S_INUSE : S_OK;
        }
    return E_INVALIDARG;
}

// The branch paths of the address space, and the names directly below a path.
bool IsBranch(const std::string& path) {
    for (const TItemDefinition& item : kItems)
        if (std::string(item.ID).rfind(path + ".", 0) == 0) return true;
    return false;
}

// Derives the tree from the flat IDs and returns bare names in table order. From "Static", the
// branches are "Arrays" alone and the leaves are "Int1" to "Percent".
std::vector<std::string> NamesBelow(const std::string& path, bool branches) {
    std::vector<std::string> names;
    const std::string prefix = path.empty() ? "" : path + ".";
    for (const TItemDefinition& item : kItems) {
        const std::string id = item.ID;
        if (id.rfind(prefix, 0) != 0) continue;
        const std::string rest = id.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        // A further dot in the rest means that the next name is a branch, otherwise it is a leaf;
        // the other kind is skipped.
        if (branches != (dot != std::string::npos)) continue;
        const std::string name = rest.substr(0, dot);
        // Several items share a branch, so a name is added once: four IDs lead to "Arrays".
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

HRESULT TSimServer::ChangeBrowsePosition(int direction, const std::string& name) {
    if (direction == kBrowseUp) {
        if (Position_.empty()) return E_FAIL;
        const std::size_t dot = Position_.rfind('.');
        // Cuts the last name off: "Static.Arrays" becomes "Static", and "Static" becomes the root.
        Position_ = dot == std::string::npos ? "" : Position_.substr(0, dot);
        return S_OK;
    }
    // Going down appends to the position; for a direction other than up or down the name is the
    // complete path, and an empty one leads to the root. The position changes after the check, so
    // a wrong name leaves it where it was.
    const std::string path = direction == kBrowseDown && !Position_.empty() ? Position_ + "." + name : name;
    if (!path.empty() && !IsBranch(path)) return E_INVALIDARG;
    Position_ = path;
    return S_OK;
}

// Flat browsing ignores the position and gives full IDs. The other two kinds give names below the
// position, which GetItemID turns into IDs.
HRESULT TSimServer::BrowseOPCItemIDs(int browseType, const std::string&, std::uint16_t, std::uint32_t accessFilter,
                                     std::unique_ptr<IOPCEnum<std::string>>& ids) {
    std::vector<std::string> names;
    if (browseType == kBrowseFlat) {
        for (const TItemDefinition& item : kItems)
            if (accessFilter == 0 || (item.Rights & accessFilter) != 0) names.push_back(item.ID);
    } else if (browseType == kBrowseBranch) {
        names = NamesBelow(Position_, true);
    } else if (browseType == kBrowseLeaf) {
        for (const std::string& name : NamesBelow(Position_, false)) {
            const std::string id = Position_.empty() ? name : Position_ + "." + name;
            if (accessFilter == 0 || (Process().Items.at(id).Definition->Rights & accessFilter) != 0)
                names.push_back(name);
        }
    } else {
        return E_INVALIDARG;
    }
    // Read before the list is moved away. An empty outcome still gets an enumerator, together with
    // S_FALSE; the leaves at the root are such a case.
    const HRESULT result = names.empty() ? S_FALSE : S_OK;
    ids = std::make_unique<TListEnum<std::string>>(std::move(names));
    return result;
}

// The item or branch below the browse position, or an item ID already qualified.
HRESULT TSimServer::GetItemID(const std::string& name, std::string& itemID) {
    const std::string id = Position_.empty() ? name : Position_ + "." + name;
    std::lock_guard guard(Process().Lock);
    // The name below the position is tried first and may be a branch. At "Static", "Int4" gives
    // "Static.Int4", while "Simulation.Ramp" is not found below and is taken as a full ID further
    // down.
    if (Process().Items.count(id) != 0 || IsBranch(id)) {
        itemID = id;
        return S_OK;
    }
    if (Process().Items.count(name) != 0) {
        itemID = name;
        return S_OK;
    }
    return E_INVALIDARG;
}

// Offers the simulation as the one server class of this computer. It holds no state of its own, so
// several back ends still lead to the same process.
class TSimBackend : public IOPCBackend {
public:
    HRESULT ServerClasses(const std::string& computer, std::vector<TOPCServerClass>& classes) override {
        if (!IsThisComputer(computer)) return RPC_SERVER_UNAVAILABLE;
        // Appends to the list and leaves entries already in it alone.
        classes.push_back({kSimulationClassID, kSimulationProgID, "Korvantile Velastro OPC Simulation Server",
                           "Korvantile.OPCSimulation"});
        return S_OK;
    }
    HRESULT CreateServer(const std::string& computer, const std::string& classID,
                         std::shared_ptr<IOPCServerObject>& server, std::string&) override {
        // The computer is tested before the class, so a foreign computer gives
        // RPC_SERVER_UNAVAILABLE even with an unknown class ID.
        if (!IsThisComputer(computer)) return RPC_SERVER_UNAVAILABLE;
        if (classID != kSimulationClassID) return CLASS_NOT_REGISTERED;
        // A new connection object for each call, with no groups yet and its browse position at the
        // root.
        server = std::make_shared<TSimServer>();
        return S_OK;
    }
};

} // namespace

std::shared_ptr<IOPCBackend> MakeSimulationBackend() {
    return std::make_shared<TSimBackend>();
}

} // namespace kq::links::opc
