/*
 * Implements an OPC client on top of abstract server and group objects: it connects, builds groups
 * and items, reads and writes values and receives changes. A server owns slot tables of groups and
 * a group owns a slot table of items; removal empties a slot instead of shifting the rest, so the
 * other slot numbers stay valid. Values come back within a synchronous call or through a group's
 * callback sink, which passes the work to the main thread before it touches items. Asynchronous
 * requests need a subscription first, and their ids stay in the sink's pending table until they
 * complete or are cancelled. Failed results are raised as exceptions that carry the HRESULT and
 * its text.
 */
#include "links/opc/opc_client.h"

#include <algorithm>
#include <cctype>

#include "links/opc/main_thread.h"
#include "links/opc/opc_backends.h"
#include "links/opc/opc_texts.h"

namespace kq::links::opc {

namespace {

constexpr const char* kClientName = "Korvantile Velastro OPC handling.";
// How many elements one Next call of an enumerator asks for. It sets the size of a batch and does
// not limit the total.
constexpr std::size_t kEnumBatch = 16;
// Both the first size of the sink's pending table and the step by which it grows when full.
constexpr std::size_t kPendingGrowth = 4;
constexpr const char* kNoSink = "There is no subscribtion for Asynsinchronious datacallback (call subscribe).";
constexpr const char* kNoAsyncIO = "Could not get IOPCASyncIO interface from OPCGroup object. Result 0x%x (%s)";
constexpr const char* kNoAsyncIO2 = "Could not get IOPCASyncIO2 interface from OPCGroup object. Result 0x%x (%s)";

// The transaction ids of version-2 requests: distinct while they are pending.
std::uint32_t NextTransactionID() {
    // The first id handed out is 1, so 0 stays free as the starting value of a version-1 request.
    // Nothing locks the counter, so requests have to be started from one thread at a time.
    static std::uint32_t next = 0;
    return ++next;
}

// The size test comes first because std::equal is given no end for b and would read past it if b
// were shorter. The casts to unsigned char are needed because std::tolower is undefined for
// negative char values.
bool SameAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Finds the lowest free slot, or grows the table and returns the first new one. With a full table
// of 4 and a growth of 8 the table becomes 12 long and the answer is 4. The slot is still null on
// return, so a caller that raises before filling it leaves a free slot for the next call. Growing
// moves the pointers but not the objects they own, so references to objects stay good.
template <typename T>
int FirstEmptySlot(std::vector<std::unique_ptr<T>>& table, std::size_t growth) {
    const auto empty = std::find(table.begin(), table.end(), nullptr);
    if (empty != table.end()) return static_cast<int>(empty - table.begin());
    const std::size_t slot = table.size();
    table.resize(table.size() + growth);
    return static_cast<int>(slot);
}

// Answers null for a negative slot, a slot past the end and an empty slot alike. The lookups that
// return -1 for "not found" can therefore be passed straight in.
template <typename T>
T* SlotOf(const std::vector<std::unique_ptr<T>>& table, int slot) {
    return slot >= 0 && slot < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(slot)].get() : nullptr;
}

} // namespace

std::string ConnectionTypeToText(int type) {
    switch (type) {
    case kAsyncRefresh: return "Async. Refresh";
    case kManual: return "Manual";
    case kGetValuesOnce: return "Get values once";
    case kConnectionNone: return "None";
    default: return "????";
    }
}

// One set of counters serves the whole process, so handles drawn from it differ across servers
// too. It is a local static, built on first use, which keeps it independent of the initialization
// order of other files.
TOPCHandleCounters& OPCHandleCounters() {
    static TOPCHandleCounters counters;
    return counters;
}

// ---------------------------------------------------------------- items

::kq::TOPCGroup& TOPCItem::Group() const {
    return Group_;
}

// The group destroys this item during the call, so neither the item nor a reference to it may be
// used afterwards. That also holds when the call raises, because the object goes before the server
// is asked.
void TOPCItem::Remove() {
    Group_.RemoveItem(Slot_);
}

void TOPCItem::SetActive(bool active) {
    IOPCGroupObject* object = Group_.Object();
    // Starting from E_NOINTERFACE lets a group without a server object, or one without item
    // management, fall through to the same error path as a refused call.
    HRESULT result = E_NOINTERFACE;
    std::vector<HRESULT> errors;
    if (object != nullptr && object->Supports(TOPCInterface::ItemMgt))
        result = object->SetActiveState({Fields_.ServerHandle}, active, errors);
    if (result != S_OK || errors.size() != 1 || errors[0] != S_OK)
        throw EOPCItemError(FormatResultMessage("Error while trying to update 'Active' state. Result 0x%x (%s)",
                                                result, Group_.Owner().GetErrorText(result)),
                            result);
    // Reached only when the server accepted both the call and its single item, so a failure leaves
    // the recorded state as it was.
    Fields_.Active = active;
}

// Sends the item's own definition to the server again and takes over the data type and access
// rights it reports. The item is not added a second time.
void TOPCItem::Validate() {
    IOPCGroupObject* object = Group_.Object();
    HRESULT result = E_NOINTERFACE;
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> errors;
    if (object != nullptr && object->Supports(TOPCInterface::ItemMgt))
        result = object->ValidateItems({{"", Fields_.ItemID, Fields_.Active, Fields_.ClientHandle,
                                         static_cast<std::uint16_t>(Fields_.CanonicalDataType)}},
                                       results, errors);
    // The call as a whole can succeed while the item is refused, so the item's own result takes
    // its place. An empty error list after a success counts as E_FAIL.
    if (result == S_OK && (errors.size() != 1 || errors[0] != S_OK)) result = errors.empty() ? E_FAIL : errors[0];
    if (result != S_OK)
        throw EOPCItemError(FormatResultMessage("Something went wrong while validating item. Result 0x%x (%s)", result,
                                                Group_.Owner().GetErrorText(result)),
                            result);
    Fields_.CanonicalDataType = results[0].CanonicalDataType;
    Fields_.AccessRights = static_cast<int>(results[0].AccessRights);
}

// Changes the local record and sends nothing; a later write of the group passes the value on. Null
// indices replace the whole value, otherwise they pick one element of an array value. The lock is
// not consulted here, unlike in SetValueUnlessLocked.
void TOPCItem::SetValue(const TOPCValue& value, const std::vector<int>* indices) {
    if (indices == nullptr) {
        Fields_.Value = value;
        return;
    }
    TOPCValue* element = Fields_.Value.Element(*indices);
    if (element == nullptr) throw EOPCConversion("Variant or safe array index out of bounds");
    *element = value;
}

void TOPCItem::SetValueUnlessLocked(const TOPCValue& value) {
    if (!Locked_) Fields_.Value = value;
}

// ---------------------------------------------------------------- the data-callback sink

TOPCDataCallBack::TOPCDataCallBack(TOPCGroup& group, const TOPCGroupHandlers& handlers)
    : Handlers(handlers), Group_(&group), GroupHandle_(group.Fields().ClientHandle), Pending_(kPendingGrowth) {}

// The callbacks call RemovePending directly, before their work moves to the main thread, while
// requests add their entries from the thread that made them. PendingLock_ keeps the two apart.
void TOPCDataCallBack::AddPending(TOPCPendingEntry entry) {
    std::lock_guard guard(PendingLock_);
    auto empty = std::find(Pending_.begin(), Pending_.end(), std::nullopt);
    if (empty == Pending_.end()) {
        Pending_.resize(Pending_.size() + kPendingGrowth);
        // The resize invalidated the old iterator, so the first new slot is found by counting back
        // from the end. A full table of 4 becomes 8 long, and 8 - 4 gives index 4.
        empty = Pending_.end() - static_cast<std::ptrdiff_t>(kPendingGrowth);
    }
    *empty = entry;
}

// Frees the first entry with this id. An id that is not in the table is ignored, which is the case
// for data changes that answer no pending request.
void TOPCDataCallBack::RemovePending(std::uint32_t transactionID) {
    std::lock_guard guard(PendingLock_);
    for (auto& entry : Pending_)
        if (entry.has_value() && entry->TransactionID == transactionID) {
            entry.reset();
            return;
        }
}

std::size_t TOPCDataCallBack::PendingCount() {
    std::lock_guard guard(PendingLock_);
    return static_cast<std::size_t>(std::count_if(Pending_.begin(), Pending_.end(),
                                                  [](const auto& entry) { return entry.has_value(); }));
}

// Gives the size of the table including free slots, where PendingCount counts the used ones. After
// five requests pending at once it is 8, and it stays 8 once they are done.
std::size_t TOPCDataCallBack::PendingSlots() {
    std::lock_guard guard(PendingLock_);
    return Pending_.size();
}

// An entry is freed once its cancel is done (S_OK, or E_FAIL for a request that has completed). One
// whose cancel fails stays, so that a later pass tries it again and reports it; the others are still
// tried, and the first failure is raised at the end.
void TOPCDataCallBack::CancelAll() {
    // The lock covers the whole pass, server calls included, so a callback on another thread waits
    // in RemovePending until the pass ends and cannot change the table under the loop.
    std::lock_guard guard(PendingLock_);
    IOPCGroupObject* object = Group_ != nullptr ? Group_->Object() : nullptr;
    std::optional<TOPCPendingEntry> failed;
    HRESULT failure = S_OK;
    for (auto& entry : Pending_) {
        if (!entry.has_value()) continue;
        const TOPCPendingEntry pending = *entry;
        // Without a server object there is nothing left to cancel, and counting that as S_OK drops
        // the entries. Kind 1 marks a version-2 request, cancelled by the id the server returned
        // for it; other entries are cancelled by their transaction id.
        const HRESULT result = object == nullptr                ? S_OK
                               : pending.Kind == 1 ? object->Cancel2(pending.CancelID)
                                                   : object->Cancel(pending.TransactionID);
        if (result == S_OK || result == E_FAIL) {
            entry.reset();
        } else if (!failed) {
            failed = pending;
            failure = result;
        }
    }
    if (!failed) return;
    const bool second = failed->Kind == 1;
    const std::string message = "Could not cancel transaction " +
                                std::to_string(second ? failed->CancelID : failed->TransactionID) +
                                ". Result 0x%x (%s)";
    // Group_ cannot be null here: a failure is recorded only after a cancel call on the group's
    // object, and without a group that object is null.
    const std::string text = FormatResultMessage(message, failure, Group_->Owner().GetErrorText(failure));
    // The exception type follows the version of the request, matching what the request itself
    // raises when it fails.
    if (second) throw EOPCASync2Error(text, failure);
    throw EOPCASyncError(text, failure);
}

// Needs a sink already held by a shared_ptr, because shared_from_this is used to hand it to the
// server. That is why the connection is a separate step after construction and not part of the
// constructor.
void TOPCDataCallBack::Connect() {
    IOPCGroupObject* object = Group_->Object();
    const auto fail = [](const char* message, HRESULT result) {
        throw EOPCASyncError(FormatResultMessage(message, result, SystemErrorText(result)), result);
    };
    if (object == nullptr || !object->Supports(TOPCInterface::ConnectionPointContainer))
        fail("Could not get IConnectionPointContainer interface from OPCGroup object. Result 0x%x (%s)", E_NOINTERFACE);
    std::uint32_t cookie = 0;
    const HRESULT result = object->Advise(shared_from_this(), cookie);
    if (result != S_OK) fail("Could not connect DataCallBack object. Result 0x%x (%s)", result);
    // Stored only after Advise succeeded. An empty cookie therefore means "not connected", and
    // Disconnect then has nothing to unadvise.
    Cookie_ = cookie;
}

// Cancels the open requests first, then ends the server's connection to the sink, then lets go of
// the group. If one of the first two steps raises, the cookie and the group are still set and the
// call can be repeated.
void TOPCDataCallBack::Disconnect() {
    CancelAll();
    IOPCGroupObject* object = Group_ != nullptr ? Group_->Object() : nullptr;
    if (Cookie_.has_value()) {
        if (object == nullptr || !object->Supports(TOPCInterface::ConnectionPointContainer))
            throw EOPCASyncError(
                FormatResultMessage("Could not get IConnectionPointContainer interface from OPCGroup object. Result "
                                    "0x%x (%s)",
                                    E_NOINTERFACE, SystemErrorText(E_NOINTERFACE)),
                E_NOINTERFACE);
        const HRESULT result = object->Unadvise(*Cookie_);
        if (result != S_OK)
            throw EOPCASyncError(FormatResultMessage("Could not disconnect DataCallBack object. Result 0x%x (%s)", result,
                                                     SystemErrorText(result)),
                                 result);
    }
    Cookie_.reset();
    // Work that is already queued for the main thread checks this pointer before it runs. Clearing
    // it drops that work, so no handler sees the group after the sink is disconnected.
    Group_ = nullptr;
}

// Queues work that needs the group and runs it on the main thread. The queue holds a weak pointer,
// so waiting work does not keep a sink alive.
void TOPCDataCallBack::OnMainThread(std::function<void(TOPCGroup&)> work) {
    std::weak_ptr<TOPCDataCallBack> self = weak_from_this();
    PostToMainThread([self, work = std::move(work)] {
        // The strong pointer is held while the work runs. The callbacks' lambdas capture a plain
        // this and depend on it.
        const auto sink = self.lock();
        if (sink != nullptr && sink->Group_ != nullptr) work(*sink->Group_);
    });
}

// Runs the method handler before the procedure handler; either of them may be unset. An exception
// from the first keeps the second from running.
void TOPCDataCallBack::Call(const TOPCGroupHandler& method, const TOPCGroupHandler& proc, TOPCGroup& group) {
    if (method) method(group);
    if (proc) proc(group);
}

// Runs on the main thread and copies a batch of changes into the items. The handlers are called
// once per batch, not once per item, and not at all if nothing was stored. With three states, one
// for a locked item and one for an unknown handle, one record changes and the handlers run once.
void TOPCDataCallBack::StoreDataChange(TOPCGroup& group, const std::vector<TOPCItemState>& items,
                                       const std::vector<HRESULT>& errors) {
    bool changed = false;
    for (std::size_t i = 0; i < items.size() && i < errors.size(); ++i) {
        // An item may have been removed between the callback and this moment. The handle lookup
        // then gives -1, Item turns that into null and the state is skipped.
        TOPCItem* item = group.Item(group.ItemIndexByClientHandle(items[i].ClientHandle));
        if (item == nullptr || item->Locked()) continue;
        TOPCItem::TFields& record = item->Record();
        record.Value = items[i].Value;
        record.Quality = items[i].Quality;
        record.TimeStamp = items[i].TimeStamp;
        // The item's own result is stored beside the value even when it is a failure, so a reader
        // has to look at Error as well as Value.
        record.Error = errors[i];
        changed = true;
    }
    if (changed) Call(Handlers.DataChangeMethod, Handlers.DataChangeProc, group);
}

HRESULT TOPCDataCallBack::OnDataChange(std::uint32_t transactionID, std::int32_t groupHandle,
                                       const std::vector<TOPCItemState>& items, const std::vector<HRESULT>& errors) {
    // The answer to a Refresh arrives here under that request's id. The entry is freed before the
    // group handle is checked, so a refused callback does not leave its request pending.
    RemovePending(transactionID);
    // "Invalid group handle received in OnDataChange callback.": the call is refused, nothing stored.
    if (groupHandle != GroupHandle_) return E_INVALIDARG;
    // The lists are copied into the lambda because they belong to the caller and may be gone by
    // the time the main thread gets to the work.
    OnMainThread([this, items, errors](TOPCGroup& group) { StoreDataChange(group, items, errors); });
    return S_OK;
}

HRESULT TOPCDataCallBack::OnReadComplete(std::uint32_t transactionID, std::int32_t, const std::vector<TOPCItemState>&,
                                         const std::vector<HRESULT>&) {
    // Freeing the entry here keeps a finished read out of later cancel passes.
    RemovePending(transactionID);
    OnMainThread([this](TOPCGroup& group) { Call(Handlers.ReadCompleteMethod, Handlers.ReadCompleteProc, group); });
    return S_OK;
}

HRESULT TOPCDataCallBack::OnWriteComplete(std::uint32_t transactionID, std::int32_t, const std::vector<std::int32_t>&,
                                          const std::vector<HRESULT>&) {
    RemovePending(transactionID);
    OnMainThread([this](TOPCGroup& group) { Call(Handlers.WriteCompleteMethod, Handlers.WriteCompleteProc, group); });
    return S_OK;
}

HRESULT TOPCDataCallBack::OnCancelComplete(std::uint32_t transactionID, std::int32_t) {
    // When CancelAll has already freed the entry, the id is no longer found and this does nothing.
    // It matters when the cancel is confirmed while the entry is still in the table.
    RemovePending(transactionID);
    OnMainThread(
        [this](TOPCGroup& group) { Call(Handlers.CancelCompleteMethod, Handlers.CancelCompleteProc, group); });
    return S_OK;
}

// ---------------------------------------------------------------- groups

TOPCGroup::TOPCGroup(TOPCServer& server, int connectionType, TFields record, std::shared_ptr<IOPCGroupObject> object,
                     int slot)
    : Server_(server), Record_(std::move(record)), Object_(std::move(object)), Slot_(slot) {
    // Comes after the initializers because it uses the server object and the record. kAsyncRefresh
    // subscribes at once, and so raises for a group without a server object. kGetValuesOnce finds
    // no items yet and reads nothing. An exception leaves the constructor, and the caller's slot
    // stays empty.
    SetConnectionType(connectionType);
}

// A destructor must not let an exception out, so a failed unsubscribe ends here. The items are
// then struck from the server's handle table, which would otherwise keep pointers to destroyed
// items. The server's table must therefore outlive its groups.
TOPCGroup::~TOPCGroup() {
    try {
        Unsubscribe();
    } catch (const EOPCBase&) {
        // The server's groups are left to the server once the client lets go of them.
    }
    for (const auto& item : Items_)
        if (item != nullptr) Server_.ForgetItem(item->Fields().ClientHandle);
}

::kq::TOPCServer& TOPCGroup::Server() const {
    return Server_;
}

// Raises E with the result placed in the message and kept in the exception. The text comes from
// the server's own translation unless systemText asks for that of the system.
template <typename E>
void TOPCGroup::Fail(const std::string& message, HRESULT result, bool systemText) const {
    throw E(FormatResultMessage(message, result, systemText ? SystemErrorText(result) : Server_.GetErrorText(result)),
            result);
}

// Also covers a group with no server object, such as one made while not connected: it is reported
// as a missing interface instead of being dereferenced.
template <typename E>
void TOPCGroup::Need(TOPCInterface iface, const std::string& message, bool systemText) const {
    if (Object_ == nullptr || !Object_->Supports(iface)) Fail<E>(message, E_NOINTERFACE, systemText);
}

void TOPCGroup::NeedSink(const char* message) const {
    if (Sink_ == nullptr) throw EOPCGroupError(message, 0);
}

// Raises only if there are results and none of them is S_OK, using the first one for the message.
// {E_FAIL, S_OK} passes, {E_FAIL, E_FAIL} raises, and an empty list passes.
template <typename E>
void TOPCGroup::CheckAllFailed(const std::vector<HRESULT>& errors) const {
    if (errors.empty() || std::any_of(errors.begin(), errors.end(), [](HRESULT e) { return e == S_OK; })) return;
    Fail<E>("All resultvalues reported an error. Result[0] 0x%x (%s)", errors[0]);
}

TOPCItem* TOPCGroup::Item(int slot) {
    return SlotOf(Items_, slot);
}

// Item ids are compared exactly, upper and lower case included, unlike group names. If the same id
// was added twice, the lower slot is returned.
int TOPCGroup::ItemIndexByID(const std::string& itemID) {
    for (std::size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i] != nullptr && Items_[i]->Fields().ItemID == itemID) return static_cast<int>(i);
    return -1;
}

int TOPCGroup::ItemIndexByClientHandle(std::int32_t handle) {
    for (std::size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i] != nullptr && Items_[i]->Fields().ClientHandle == handle) return static_cast<int>(i);
    return -1;
}

// The local half of an add: it makes the item object, counts it and enters it in the server's
// handle table. It sends nothing, so the fields must already hold the handles that the server
// knows the item by.
int TOPCGroup::InsertItem(TOPCItem::TFields fields) {
    const int slot = FirstEmptySlot(Items_, 8);
    Items_[static_cast<std::size_t>(slot)] = std::make_unique<TOPCItem>(*this, std::move(fields), slot);
    ++ItemCount_;
    Server_.EnterItem(*Items_[static_cast<std::size_t>(slot)]);
    return slot;
}

int TOPCGroup::AddItem(const std::string& itemID, bool active) {
    std::vector<std::int32_t> errors;
    std::vector<int> indices;
    AddItems({{itemID, active}}, errors, indices);
    // There is an element to take, because AddItems raises when no item was added.
    return indices.front();
}

// On return errors has one entry per requested item, while indices lists the slots of the added
// ones only. If the second of three items is refused, errors has three entries and indices two, so
// the two lists cannot be matched by position.
void TOPCGroup::AddItems(const std::vector<TItemDefinition>& items, std::vector<std::int32_t>& errors,
                         std::vector<int>& indices) {
    Need<EOPCItemError>(TOPCInterface::ItemMgt,
                        "Could not get IOPCItemMgt interface from OPCGroup object. Result 0x%x (%s)");
    // A client handle is drawn for each requested item before the server answers. Refused items
    // use up theirs, so gaps in the numbering are normal.
    std::vector<TOPCItemDef> definitions;
    for (const TItemDefinition& item : items)
        definitions.push_back({"", item.ItemID, item.Active, OPCHandleCounters().NextItem++, kVtEmpty});
    std::vector<TOPCItemResult> results;
    std::vector<HRESULT> itemErrors;
    const HRESULT result = Object_->AddItems(definitions, results, itemErrors);
    // S_FALSE means that some items were refused and is handled per item below. The list sizes are
    // checked here because the loops index both lists by the position of the definition.
    if ((result != S_OK && result != S_FALSE) || itemErrors.size() != definitions.size() ||
        results.size() != definitions.size())
        Fail<EOPCItemError>("Error while adding items to group. Result 0x%x (%s)",
                            result == S_OK || result == S_FALSE ? E_FAIL : result);
    // Filled before the check for "nothing added", so a caller that catches that exception can
    // still read why each item was refused.
    errors.assign(itemErrors.begin(), itemErrors.end());
    indices.clear();
    // Also true for an empty request, since none_of holds for an empty list; calling with no items
    // therefore raises.
    if (std::none_of(itemErrors.begin(), itemErrors.end(), [](HRESULT e) { return e == S_OK; }))
        Fail<EOPCItemError>("Error while adding items to group, no items were added. Result 0x%x (%s)", result);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (itemErrors[i] != S_OK) continue;
        TOPCItem::TFields fields;
        fields.ItemID = definitions[i].ItemID;
        fields.Active = definitions[i].Active;
        fields.ClientHandle = definitions[i].ClientHandle;
        fields.ServerHandle = results[i].ServerHandle;
        fields.CanonicalDataType = results[i].CanonicalDataType;
        fields.AccessRights = static_cast<int>(results[i].AccessRights);
        indices.push_back(InsertItem(std::move(fields)));
    }
    try {
        ApplyReadOnceRule();
    } catch (const EOPCBase&) {
        // A failed add leaves no object: the items just added go again, here and on the server.
        for (int slot : indices) {
            // Each removal has its own try block so that one that fails does not stop the others
            // or replace the exception being passed on.
            try {
                RemoveItem(slot);
            } catch (const EOPCBase&) {
                // The item object is gone already; the server's part is left to the server.
            }
        }
        indices.clear();
        throw;
    }
}

void TOPCGroup::ApplyReadOnceRule() {
    // A connection type set for the whole server takes precedence over the group's own while the
    // server's flag is on.
    const int type = Server_.UseServerConnectionType() ? Server_.ServerConnectionType() : ConnectionType_;
    // Reads the unlocked items of the whole group, not just the new ones. A failure raises, which
    // is what the cleanup in AddItems catches.
    if (type == kGetValuesOnce) SyncRead(nullptr, kSourceCache);
}

// Removes the item here first and on the server second. If the server's part fails, the exception
// tells of it but the item object is gone all the same. An empty or invalid slot is ignored.
void TOPCGroup::RemoveItem(int slot) {
    TOPCItem* item = Item(slot);
    if (item == nullptr) return;
    // Both handles have to be read before the reset below destroys the item.
    const std::int32_t serverHandle = item->Fields().ServerHandle;
    Server_.ForgetItem(item->Fields().ClientHandle);
    Items_[static_cast<std::size_t>(slot)].reset();
    --ItemCount_;
    Need<EOPCItemError>(TOPCInterface::ItemMgt,
                        "Could not get IOPCItemMgt interface from OPCGroup object. Result 0x%x (%s)");
    std::vector<HRESULT> errors;
    HRESULT result = Object_->RemoveItems({serverHandle}, errors);
    // A successful call may still carry a failure for the item, so the item's result decides. A
    // list that is not exactly one long counts as E_FAIL.
    if (Succeeded(result)) result = errors.size() == 1 ? errors[0] : E_FAIL;
    if (result != S_OK)
        Fail<EOPCItemError>("Something went wrong while deleting items. Result 0x%x (%s)", result);
}

// The handler is kept twice: in the group for sinks made later, and in the current sink so that it
// takes effect without a new subscription. SetDataChangeProc works the same way.
void TOPCGroup::SetDataChangeMethod(TOPCGroupHandler handler) {
    Handlers_.DataChangeMethod = handler;
    if (Sink_ != nullptr) Sink_->Handlers.DataChangeMethod = std::move(handler);
}

void TOPCGroup::SetDataChangeProc(TOPCGroupHandler handler) {
    Handlers_.DataChangeProc = handler;
    if (Sink_ != nullptr) Sink_->Handlers.DataChangeProc = std::move(handler);
}

// Ends an existing subscription before anything else; if that raises, the old type stays.
// kAsyncRefresh then subscribes and asks for the current values, kGetValuesOnce reads once, and
// the other types do nothing more.
void TOPCGroup::SetConnectionType(int type) {
    Unsubscribe();
    ConnectionType_ = type;
    if (type == kAsyncRefresh) {
        Subscribe();
        try {
            Refresh(kSourceCache);
        } catch (const EOPCBase&) {
            // One second attempt at the first refresh. If it fails too, its exception reaches the
            // caller, with the new type already recorded.
            Refresh(kSourceCache);
        }
    } else if (type == kGetValuesOnce) {
        SyncRead(nullptr, kSourceCache);
    }
}

// Sends the complete state in one call and updates the record only after the server accepted it.
// The single-property setters below pass the recorded values for everything they do not change.
void TOPCGroup::SetState(bool active, int updateRate, int timeBias, int lcid, float deadBand) {
    Need<EOPCGroupError>(TOPCInterface::GroupStateMgt,
                         "Could not get IOPCGroupStateMgt interface from OPCGroup object. Result 0x%x (%s)");
    const auto rate = static_cast<std::uint32_t>(updateRate);
    const auto locale = static_cast<std::uint32_t>(lcid);
    std::uint32_t revised = 0;
    const HRESULT result =
        Object_->SetState(&rate, revised, &active, &timeBias, &deadBand, &locale, &Record_.ClientHandle);
    // An unsupported rate is not a failure: the server picked another one. Asking for 100 and
    // getting 250 leaves UpdateRate at 100 and RevisedUpdateRate at 250, so later calls of the
    // other setters ask for 100 again.
    if (result != S_OK && result != OPC_S_UNSUPPORTEDRATE)
        Fail<EOPCGroupError>("Could not set the state of the group. Result 0x%x (%s)", result);
    Record_.Active = active;
    Record_.UpdateRate = updateRate;
    Record_.TimeBias = timeBias;
    Record_.LCID = lcid;
    Record_.DeadBand = deadBand;
    Record_.RevisedUpdateRate = static_cast<int>(revised);
}

void TOPCGroup::SetActive(bool active) {
    SetState(active, Record_.UpdateRate, Record_.TimeBias, Record_.LCID, Record_.DeadBand);
}
void TOPCGroup::SetUpdateRate(int rate) {
    SetState(Record_.Active, rate, Record_.TimeBias, Record_.LCID, Record_.DeadBand);
}
void TOPCGroup::SetLCID(int lcid) {
    SetState(Record_.Active, Record_.UpdateRate, Record_.TimeBias, lcid, Record_.DeadBand);
}
void TOPCGroup::SetDeadBand(float deadBand) {
    SetState(Record_.Active, Record_.UpdateRate, Record_.TimeBias, Record_.LCID, deadBand);
}
void TOPCGroup::SetTimeBias(int bias) {
    SetState(Record_.Active, Record_.UpdateRate, bias, Record_.LCID, Record_.DeadBand);
}

void TOPCGroup::RefreshState() {
    Need<EOPCGroupError>(TOPCInterface::GroupStateMgt,
                         "Could not get IOPCGroupStateMgt interface from OPCGroup object. Result 0x%x (%s)");
    TOPCGroupState state;
    const HRESULT result = Object_->GetState(state);
    if (result != S_OK) Fail<EOPCGroupError>("Could not read the state of the group. Result 0x%x (%s)", result);
    Record_.Name = state.Name;
    Record_.Active = state.Active;
    // The server reports the rate it really uses, so it goes into the revised field. The requested
    // rate in UpdateRate is left alone.
    Record_.RevisedUpdateRate = static_cast<int>(state.UpdateRate);
    Record_.TimeBias = state.TimeBias;
    Record_.DeadBand = state.DeadBand;
    Record_.LCID = static_cast<int>(state.LCID);
    Record_.ClientHandle = state.ClientHandle;
    Record_.ServerHandle = state.ServerHandle;
}

// Drops an existing sink first, so a group has at most one. The new sink starts with a copy of the
// handlers set so far.
void TOPCGroup::Subscribe() {
    Unsubscribe();
    Sink_ = std::make_shared<TOPCDataCallBack>(*this, Handlers_);
    Sink_->Connect();
}

void TOPCGroup::Unsubscribe() {
    if (Sink_ == nullptr) return;
    try {
        Sink_->CancelAll();
    } catch (const EOPCBase&) {
        // The first pass only tries; Disconnect cancels again and reports.
    }
    // If this raises, Sink_ is still set, so the subscription is not forgotten and a later
    // Unsubscribe can try again.
    Sink_->Disconnect();
    Sink_.reset();
}

// Only asks for the values; they arrive later in OnDataChange under the same transaction id.
// Without a subscription there would be nowhere to deliver them, hence the sink check at the
// start.
void TOPCGroup::Refresh(int source) {
    NeedSink(kNoSink);
    Need<EOPCASync2Error>(TOPCInterface::AsyncIO2, kNoAsyncIO2);
    const std::uint32_t transaction = NextTransactionID();
    std::uint32_t cancelID = 0;
    const HRESULT result = Object_->Refresh2(source, transaction, cancelID);
    if (result != S_OK && result != S_FALSE)
        Fail<EOPCASync2Error>("Error while executing refresh function on IOPASyncIO2 interface. Result 0x%x (%s)",
                              result);
    Sink_->AddPending({1, transaction, cancelID});
}

// Null stands for the items of the whole group, and an empty list selects nothing. Slots are
// checked up front, so one invalid slot raises before a request is sent. The result follows the
// order of the table, not of the list: {5, 2} gives item 2, then item 5. A slot named twice yields
// its item once.
std::vector<TOPCItem*> TOPCGroup::SelectItems(const std::vector<int>* chosenSlots, bool forRead) {
    std::vector<TOPCItem*> chosen;
    if (chosenSlots != nullptr)
        for (int slot : *chosenSlots)
            if (Item(slot) == nullptr) throw EOPCGroupError(std::to_string(slot) + " is not a valid Item ID.", 0);
    for (std::size_t i = 0; i < Items_.size(); ++i) {
        if (chosenSlots != nullptr && chosen.size() >= chosenSlots->size()) break;
        TOPCItem* item = Items_[i].get();
        // Reads leave locked items out so that their values are not overwritten. Writes include
        // them.
        if (item == nullptr || (forRead && item->Locked())) continue;
        if (chosenSlots != nullptr && std::find(chosenSlots->begin(), chosenSlots->end(), static_cast<int>(i)) == chosenSlots->end()) continue;
        chosen.push_back(item);
    }
    return chosen;
}

// Keeps the order of the items, as Values does. Position i in the handles, the values and the
// returned errors thus means the same item.
std::vector<std::int32_t> TOPCGroup::ServerHandles(const std::vector<TOPCItem*>& items) const {
    std::vector<std::int32_t> handles;
    for (const TOPCItem* item : items) handles.push_back(item->Fields().ServerHandle);
    return handles;
}

std::vector<TOPCValue> TOPCGroup::Values(const std::vector<TOPCItem*>& items) const {
    std::vector<TOPCValue> values;
    for (const TOPCItem* item : items) values.push_back(item->Fields().Value);
    return values;
}

void TOPCGroup::SyncRead(const std::vector<int>* table, int source) {
    const std::vector<TOPCItem*> items = SelectItems(table, true);
    // Leaves before the interface check, so a group with nothing to read does not raise even if it
    // has no server object.
    if (items.empty()) return;
    Need<EOPCSyncError>(TOPCInterface::SyncIO,
                        "Could not get IOPCSyncIO interface from OPCGroup object. Result 0x%x (%s)");
    std::vector<TOPCItemState> states;
    std::vector<HRESULT> errors;
    const HRESULT result = Object_->SyncRead(source, ServerHandles(items), states, errors);
    // The item results are recorded before the checks below can raise, so they are there to look
    // at after a failure.
    for (std::size_t i = 0; i < items.size() && i < errors.size(); ++i) items[i]->Record().Error = errors[i];
    // Raises before values are stored: after a partial failure the items have their new Error but
    // keep the earlier value, quality and time stamp.
    if (result == S_FALSE) FailForItems("Error while executing SyncRead. Result 0x%x (%s)", items, errors);
    // A success with a list of the wrong length is turned into E_FAIL, because the loop below
    // indexes states by the item's position.
    if (result != S_OK || states.size() != items.size())
        Fail<EOPCSyncError>("Error while executing SyncRead. Result 0x%x (%s)", result == S_OK ? E_FAIL : result);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TOPCItem::TFields& record = items[i]->Record();
        record.Value = states[i].Value;
        record.Quality = states[i].Quality;
        record.TimeStamp = states[i].TimeStamp;
    }
}

void TOPCGroup::SyncWrite(const std::vector<int>* table) {
    const std::vector<TOPCItem*> items = SelectItems(table, false);
    if (items.empty()) return;
    Need<EOPCSyncError>(TOPCInterface::SyncIO,
                        "Could not get IOPCSyncIO interface from OPCGroup object. Result 0x%x (%s)");
    std::vector<HRESULT> errors;
    const HRESULT result = Object_->SyncWrite(ServerHandles(items), Values(items), errors);
    // The error list is used only for the two results that promise one entry per item. After an
    // outright failure the items keep their earlier Error.
    if (result == S_OK || result == S_FALSE)
        for (std::size_t i = 0; i < items.size() && i < errors.size(); ++i) items[i]->Record().Error = errors[i];
    if (result == S_FALSE) FailForItems("Something went wrong while writing values. Result 0x%x (%s)", items, errors);
    if (result != S_OK) Fail<EOPCSyncError>("Something went wrong while writing values. Result 0x%x (%s)", result);
}

// A request that failed for some of its items (S_FALSE) raises naming each of them and why, and
// a write keeps each item's result before it raises: the server's text for S_FALSE alone says
// neither which items failed nor why, and an item would keep the result of an earlier write.
void TOPCGroup::FailForItems(const char* message, const std::vector<TOPCItem*>& items,
                             const std::vector<HRESULT>& errors) const {
    // Joins the failed items into one text of the form "Item 'A': code text; Item 'B': code text",
    // leaving out those that succeeded.
    std::string causes;
    for (std::size_t i = 0; i < items.size() && i < errors.size(); ++i)
        if (errors[i] != S_OK)
            causes += (causes.empty() ? "Item '" : "; Item '") + items[i]->Fields().ItemID + "': " +
                      HexResult(errors[i]) + " " + Server_.GetErrorText(errors[i]);
    // Used when the server reported a partial failure but no item result shows one, so that the
    // message is not left without a cause.
    if (causes.empty()) causes = Server_.GetErrorText(S_FALSE);
    throw EOPCSyncError(FormatResultMessage(message, S_FALSE, causes), S_FALSE);
}

// The common path of the four asynchronous requests; the request structure supplies the texts, the
// version and the actual call. The checks run before the call, and an empty selection returns
// without contacting the server. E is the exception type of the interface version.
template <typename E>
void TOPCGroup::AsyncRequest(const std::vector<int>* table, const TAsyncRequest& request) {
    NeedSink(request.NoSink);
    const std::vector<TOPCItem*> items = SelectItems(table, request.ForRead);
    if (items.empty()) return;
    Need<E>(request.Version2 ? TOPCInterface::AsyncIO2 : TOPCInterface::AsyncIO, request.NoInterface);
    // Version 2 lets the client choose the id. For version 1 it starts at 0 and is passed by
    // reference for the call to fill in.
    std::uint32_t transaction = request.Version2 ? NextTransactionID() : 0;
    std::uint32_t cancelID = 0;
    std::vector<HRESULT> errors;
    const HRESULT result = request.Call(items, transaction, cancelID, errors);
    if (result != S_OK && result != S_FALSE) Fail<E>(request.Failed, result);
    // A version-1 request is cancelled by its transaction id.
    Sink_->AddPending({static_cast<std::uint8_t>(request.Version2 ? 1 : 0), transaction,
                       request.Version2 ? cancelID : transaction});
    // The call as a whole may be accepted although each item was refused, and that is raised as a
    // failure too.
    CheckAllFailed<E>(errors);
}

void TOPCGroup::AsyncRead(const std::vector<int>* table, int source) {
    AsyncRequest<EOPCASyncError>(
        table, {"There is no subscribtion for Asynchrinious datacallback (call subscribe).", kNoAsyncIO,
                "Error while executing read function on IOPASyncIO interface. Result 0x%x (%s)", true, false,
                [&](const std::vector<TOPCItem*>& items, std::uint32_t& transaction, std::uint32_t&,
                    std::vector<HRESULT>& errors) {
                    // The cookie from Connect tells the server which subscription the answer
                    // belongs to. The version-2 calls pass none.
                    return Object_->AsyncRead(Sink_->Cookie(), source, ServerHandles(items), transaction, errors);
                }});
}

void TOPCGroup::AsyncWrite(const std::vector<int>* table) {
    AsyncRequest<EOPCASyncError>(
        table, {kNoSink, kNoAsyncIO, "Error while executing write function on IOPASyncIO interface. Result 0x%x (%s)",
                false, false,
                [&](const std::vector<TOPCItem*>& items, std::uint32_t& transaction, std::uint32_t&,
                    std::vector<HRESULT>& errors) {
                    // Values are taken from the item records at the moment of the call, so
                    // SetValue has to come before the write.
                    return Object_->AsyncWrite(Sink_->Cookie(), ServerHandles(items), Values(items), transaction,
                                               errors);
                }});
}

// The version-2 read has no data source.
void TOPCGroup::AsyncRead2(const std::vector<int>* table, int) {
    AsyncRequest<EOPCASync2Error>(
        table, {kNoSink, kNoAsyncIO2, "Error while executing read function on IOPASyncIO2 interface. Result 0x%x (%s)",
                true, true,
                [&](const std::vector<TOPCItem*>& items, std::uint32_t& transaction, std::uint32_t& cancelID,
                    std::vector<HRESULT>& errors) {
                    return Object_->Read2(ServerHandles(items), transaction, cancelID, errors);
                }});
}

void TOPCGroup::AsyncWrite2(const std::vector<int>* table) {
    AsyncRequest<EOPCASync2Error>(
        table, {kNoSink, kNoAsyncIO2,
                "Error while executing write function on IOPASyncIO2 interface. Result 0x%x (%s)", false, true,
                [&](const std::vector<TOPCItem*>& items, std::uint32_t& transaction, std::uint32_t& cancelID,
                    std::vector<HRESULT>& errors) {
                    return Object_->Write2(ServerHandles(items), Values(items), transaction, cancelID, errors);
                }});
}

// Covers the items present at the time of the call. A locked item is left out of reads and data
// changes until it is unlocked, but can still be written.
void TOPCGroup::LockAllValues() {
    for (const auto& item : Items_)
        if (item != nullptr) item->SetLocked(true);
}

void TOPCGroup::UnlockAllValues() {
    for (const auto& item : Items_)
        if (item != nullptr) item->SetLocked(false);
}

int TOPCGroup::MoveToPublic() {
    Need<EOPCPublicGroupError>(TOPCInterface::PublicGroupStateMgt,
                               "Could not get IOPCPublicGroupStateMgt interface from OPCGroup object. Result 0x%x (%s)");
    const HRESULT result = Object_->MoveToPublic();
    if (result != S_OK) Fail<EOPCPublicGroupError>("Error while making group public. Result 0x%x (%s)", result);
    Record_.IsPublic = true;
    // The group object itself stays where it is and only changes tables, so pointers to it remain
    // good. The old private slot no longer finds it; callers must use the returned public slot.
    return Server_.MovePrivateToPublic(Slot_);
}

// The server's half of a removal; the owning server frees the object afterwards. The IsPublic flag
// chooses the interface, because public and private groups are removed through different ones. If
// this raises, the record is intact and the group stays in its table.
void TOPCGroup::RemoveOnServer() {
    IOPCServerObject* server = Server_.Object();
    if (Record_.IsPublic) {
        if (server == nullptr || !server->Supports(TOPCInterface::ServerPublicGroups))
            Fail<EOPCPublicGroupError>("Could not get IOPCServerPublicGroups interface from OPCServer object. Result "
                                       "0x%x (%s)",
                                       E_NOINTERFACE);
        const HRESULT result = server->RemovePublicGroup(Record_.ServerHandle, false);
        // OPC_S_INUSE means that the server will drop the group once its last reference is
        // released. The removal was not forced, so this counts as done.
        if (result != S_OK && result != OPC_S_INUSE)
            Fail<EOPCPublicGroupError>("Could not remove public group. Result 0x%x (%s)", result);
    } else {
        if (server == nullptr || !server->Supports(TOPCInterface::Server))
            Fail<EOPCGroupError>("Could not get IOPCServer interface from OPCServer object. Result 0x%x (%s)",
                                 E_NOINTERFACE);
        const HRESULT result = server->RemoveGroup(Record_.ServerHandle, false);
        if (result != S_OK && result != OPC_S_INUSE)
            Fail<EOPCGroupError>("Could not remove group. Result 0x%x (%s)", result);
    }
    Record_ = TFields{};
}

// ---------------------------------------------------------------- servers

TOPCServer::TOPCServer(bool useServerConnectionType, int serverConnectionType)
    : UseServerConnectionType_(useServerConnectionType), ServerConnectionType_(serverConnectionType) {}

TOPCServer::~TOPCServer() {
    try {
        Clear();
        FreeGroups(); // groups made while not connected, before the handle table goes
    } catch (...) {
        // Destroying a server swallows every failure of its disconnection.
    }
}

// Private and public groups are numbered separately, so the same slot number can name one group of
// each kind.
TOPCGroup* TOPCServer::Group(int slot) {
    return SlotOf(Groups_, slot);
}

TOPCGroup* TOPCServer::PublicGroup(int slot) {
    return SlotOf(PublicGroups_, slot);
}

void TOPCServer::Clear() {
    // The value -1 makes ItemByClientHandle answer null until the next item is entered.
    HandleBase_ = -1;
    Disconnect();
}

void TOPCServer::FreeGroups() {
    // A group's destructor unsubscribes; an error there must not leave the other groups behind.
    Groups_.clear();
    PublicGroups_.clear();
    GroupCount_ = 0;
    PublicGroupCount_ = 0;
}

void TOPCServer::Disconnect() {
    // Without a connection nothing is freed, so groups made offline stay in the tables, also
    // across the Disconnect at the start of Connect.
    if (!Connected_) return;
    // The groups must go while the server object is still here: their destructors unsubscribe, and
    // a failure there asks this server for its error text.
    FreeGroups();
    Connected_ = false;
    Object_.reset();
    ComputerName_.clear();
    ProgID_.clear();
}

// Accepts either a class id, used as it stands, or a program id, which is looked up on the given
// computer. The members are set at the very end, so a failure at an earlier step leaves them
// untouched.
void TOPCServer::CreateServerObject(const std::string& computer, const std::string& progID) {
    TOPCBackends& backends = OPCBackends();
    std::string classID = progID;
    if (!IsClassIDText(progID)) {
        std::vector<TOPCServerClass> classes;
        // The returned list is not used. The call finds out whether the computer's server list can
        // be reached at all, which gets an error of its own, apart from that of an unknown program
        // id.
        HRESULT result = backends.ServerClasses(computer, classes);
        if (!Succeeded(result))
            throw EOPCConnectError("Could not create OPCServerList instance. " + SystemErrorText(result), result);
        result = backends.ClassIDFromProgID(computer, progID, classID);
        if (!Succeeded(result))
            throw EOPCConnectError(
                FormatResultMessage("Could not get GUID of OPC server from OPCServerList object. 0x%x (%s).", result,
                                    SystemErrorText(result)) +
                    backends.UnknownProgIDNotes(computer, progID),
                result);
    }
    std::shared_ptr<IOPCServerObject> object;
    std::string failure;
    const HRESULT result = backends.CreateServer(computer, classID, object, failure);
    // A success without an object counts as a failure too. The backend's own explanation is
    // preferred, and the system text fills in when it gives none.
    if (!Succeeded(result) || object == nullptr)
        throw EOPCConnectError(
            "Could not create OPCServer instance. " + (failure.empty() ? SystemErrorText(result) : failure), result);
    if (!object->Supports(TOPCInterface::Common))
        throw EOPCConnectError(FormatResultMessage("Could not get IOPCommon interface from OPCServer object. Result "
                                                   "0x%x (%s)",
                                                   E_NOINTERFACE, SystemErrorText(E_NOINTERFACE)),
                               E_NOINTERFACE);
    object->SetClientName(kClientName);
    Object_ = std::move(object);
    ComputerName_ = computer;
    ProgID_ = progID;
}

// The old connection is given up before the new one is tried. A failed attempt therefore ends with
// no connection and not with the previous one.
void TOPCServer::Connect(const std::string& computer, const std::string& progID) {
    Disconnect();
    CreateServerObject(computer, progID);
    Connected_ = true;
}

int TOPCServer::AddGroup(const std::string& name, bool active, int updateRate, int timeBias, int lcid,
                         float deadBand, int connectionType) {
    TOPCGroup::TFields record;
    std::shared_ptr<IOPCGroupObject> object;
    // Without a connection the group gets a default record and no server object. It exists
    // locally, and operations that need the server raise through Need.
    if (Connected_) {
        if (!Object_->Supports(TOPCInterface::Server))
            throw EOPCGroupError(FormatResultMessage("Could not get IOPCServer interface from OPCServer object. Result "
                                                     "0x%x (%s)",
                                                     E_NOINTERFACE, GetErrorText(E_NOINTERFACE)),
                                 E_NOINTERFACE);
        // The handle is only read here and the counter moves on after the server has accepted the
        // group, so a refused group does not use up a number.
        const std::int32_t clientHandle = OPCHandleCounters().NextGroup;
        std::int32_t serverHandle = 0;
        std::uint32_t revised = 0;
        HRESULT result = Object_->AddGroup(name, active, static_cast<std::uint32_t>(updateRate), clientHandle,
                                           &timeBias, &deadBand, static_cast<std::uint32_t>(lcid), serverHandle,
                                           revised, object);
        if ((result != S_OK && result != OPC_S_UNSUPPORTEDRATE) || object == nullptr) {
            // The server reported success but gave no object; without this the exception would
            // carry a success code.
            if (Succeeded(result)) result = E_FAIL;
            throw EOPCGroupError(FormatResultMessage("An error occured while trying to add a group. Result 0x%x (%s)",
                                                     result, GetErrorText(result)),
                                 result);
        }
        // Filled by position in the order of the structure, where the locale comes before the time
        // bias, the reverse of this method's parameters.
        record = {clientHandle, active, updateRate, lcid, timeBias, name, deadBand, false, serverHandle,
                  static_cast<int>(revised)};
        ++OPCHandleCounters().NextGroup;
    }
    const int slot = FirstEmptySlot(Groups_, 1);
    Groups_[static_cast<std::size_t>(slot)] =
        std::make_unique<TOPCGroup>(*this, connectionType, std::move(record), std::move(object), slot);
    // Counted after the constructor has returned. If it raises, the count is unchanged and the
    // slot is free for the next group.
    ++GroupCount_;
    return slot;
}

// Asks the server first and frees the group only if that worked, the opposite order to removing an
// item. A failure leaves the group in place, so the call can be repeated.
void TOPCServer::RemoveGroup(int slot) {
    TOPCGroup* group = Group(slot);
    if (group == nullptr) return;
    group->RemoveOnServer();
    Groups_[static_cast<std::size_t>(slot)].reset();
    --GroupCount_;
}

void TOPCServer::RemovePublicGroup(int slot) {
    TOPCGroup* group = PublicGroup(slot);
    if (group == nullptr) return;
    group->RemoveOnServer();
    PublicGroups_[static_cast<std::size_t>(slot)].reset();
    --PublicGroupCount_;
}

// The private slot must hold a group, since the moved pointer is used at once. Items and their
// entries in the handle table are not affected, because the objects do not move in memory.
int TOPCServer::MovePrivateToPublic(int privateSlot) {
    const int slot = FirstEmptySlot(PublicGroups_, 4);
    PublicGroups_[static_cast<std::size_t>(slot)] = std::move(Groups_[static_cast<std::size_t>(privateSlot)]);
    // The group hands its own slot to the server in MoveToPublic, so it has to be kept in step
    // with its place in the table.
    PublicGroups_[static_cast<std::size_t>(slot)]->Slot_ = slot;
    --GroupCount_;
    ++PublicGroupCount_;
    return slot;
}

// Names match regardless of case, so "boiler" finds "BOILER". If several groups match, the lowest
// slot is returned; -1 means none.
int TOPCServer::IndexByName(const std::vector<std::unique_ptr<TOPCGroup>>& list, const std::string& name) const {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr && SameAsciiCase(list[i]->Fields().Name, name)) return static_cast<int>(i);
    return -1;
}

int TOPCServer::GroupIndexByName(const std::string& name) {
    return IndexByName(Groups_, name);
}

int TOPCServer::PublicGroupIndexByName(const std::string& name) {
    return IndexByName(PublicGroups_, name);
}

// The first item entered sets the base, which marks the table as in use. A handle entered a second
// time points to the later item from then on.
void TOPCServer::EnterItem(TOPCItem& item) {
    if (HandleBase_ == -1) HandleBase_ = item.Fields().ClientHandle;
    ItemTable_[item.Fields().ClientHandle] = &item;
}

void TOPCServer::ForgetItem(std::int32_t handle) {
    ItemTable_.erase(handle);
}

TOPCItem* TOPCServer::ItemByClientHandle(std::int32_t handle) {
    if (HandleBase_ == -1) return nullptr;
    const auto found = ItemTable_.find(handle);
    return found != ItemTable_.end() ? found->second : nullptr;
}

// Falls back to the system's text when there is no connection, when the server cannot translate
// the result or when its text is empty. It can therefore be called while an exception is being
// built, also for an interface the server lacks.
std::string TOPCServer::GetErrorText(HRESULT result) {
    std::string text;
    if (Connected_ && Object_ != nullptr && Object_->GetErrorString(result, text) == S_OK && !text.empty()) return text;
    return "OPCServer could not translate error. System translation: " + SystemErrorText(result);
}

std::vector<std::shared_ptr<IOPCGroupObject>> TOPCServer::ListPublicGroupObjects() {
    const auto fail = [this](const char* message, HRESULT result) {
        throw EOPCPublicGroupError(FormatResultMessage(message, result, GetErrorText(result)), result);
    };
    if (!Connected_ || !Object_->Supports(TOPCInterface::Server))
        fail("Could not get IOPCServer interface from OPCServer object. Result 0x%x (%s)", E_NOINTERFACE);
    std::unique_ptr<IOPCEnum<std::shared_ptr<IOPCGroupObject>>> enumerator;
    const HRESULT result = Object_->CreatePublicGroupEnumerator(enumerator);
    if (result != S_OK || enumerator == nullptr)
        fail("Something went wrong while getting public groups. Result 0x%x (%s)", Succeeded(result) ? E_FAIL : result);
    std::vector<std::shared_ptr<IOPCGroupObject>> groups;
    // Next adds to the list and gives S_OK only for a full batch. With 35 groups two calls bring
    // 16 each, and the third brings the last 3 and ends the loop, so the body has nothing to do.
    while (enumerator->Next(kEnumBatch, groups) == S_OK) {
    }
    // The whole list is checked before it is returned, so one unusable group raises before any of
    // them is attached.
    for (const auto& group : groups)
        if (group == nullptr || !group->Supports(TOPCInterface::ItemMgt))
            fail("Could not get IOPCItemMgt interface from OPCGroup object. Result 0x%x (%s)", E_NOINTERFACE);
    return groups;
}

void TOPCServer::AttachPublicGroup(std::shared_ptr<IOPCGroupObject> object, const TOPCGroupState& state,
                                   int connectionType) {
    // The server reports a single rate, which fills both the requested and the revised field.
    TOPCGroup::TFields record{state.ClientHandle, state.Active, static_cast<int>(state.UpdateRate),
                              static_cast<int>(state.LCID), state.TimeBias, state.Name, state.DeadBand, true,
                              state.ServerHandle, static_cast<int>(state.UpdateRate)};
    const int slot = FirstEmptySlot(PublicGroups_, 4);
    PublicGroups_[static_cast<std::size_t>(slot)] =
        std::make_unique<TOPCGroup>(*this, connectionType, std::move(record), object, slot);
    ++PublicGroupCount_;
    TOPCGroup& group = *PublicGroups_[static_cast<std::size_t>(slot)];
    std::unique_ptr<IOPCEnum<TOPCItemAttributes>> enumerator;
    const HRESULT result = object->CreateItemEnumerator(enumerator);
    if (result != S_OK || enumerator == nullptr)
        throw EOPCGroupError(FormatResultMessage("Could not get IEnumOPCItemAttributes enumerator from OPCGroup object. "
                                                 "Result 0x%x (%s)",
                                                 Succeeded(result) ? E_FAIL : result, GetErrorText(result)),
                             Succeeded(result) ? E_FAIL : result);
    std::vector<TOPCItemAttributes> items;
    while (enumerator->Next(kEnumBatch, items) == S_OK) {
    }
    for (const TOPCItemAttributes& attributes : items) {
        TOPCItem::TFields fields;
        fields.ItemID = attributes.ItemID;
        fields.Active = attributes.Active;
        fields.ClientHandle = attributes.ClientHandle;
        fields.ServerHandle = attributes.ServerHandle;
        fields.CanonicalDataType = attributes.CanonicalDataType;
        fields.AccessRights = static_cast<int>(attributes.AccessRights);
        // These items already exist on the server, so they go in through InsertItem and not
        // AddItems, which would add them there again. They keep the client handles the server
        // reports instead of drawing new ones.
        group.InsertItem(std::move(fields));
    }
}

// Reads the states of the listed groups before attaching one, so an unreadable state raises with
// nothing attached. Null names take them all; otherwise names must match exactly, case included,
// unlike in PublicGroupIndexByName. With groups "A" and "B" and names {"A"} the result is 1.
int TOPCServer::GetPublicGroups(const std::vector<std::string>* names, int connectionType) {
    const std::vector<std::shared_ptr<IOPCGroupObject>> objects = ListPublicGroupObjects();
    std::vector<TOPCGroupState> states(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->Supports(TOPCInterface::GroupStateMgt))
            throw EOPCGroupError(FormatResultMessage("Could not get IOPCGroupStateMgt interface from OPCGroup object. "
                                                     "Result 0x%x (%s)",
                                                     E_NOINTERFACE, GetErrorText(E_NOINTERFACE)),
                                 E_NOINTERFACE);
        const HRESULT result = objects[i]->GetState(states[i]);
        if (result != S_OK)
            throw EOPCGroupError(FormatResultMessage("Could not read the state of the group. Result 0x%x (%s)", result,
                                                     GetErrorText(result)),
                                 result);
    }
    int attached = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (names != nullptr && std::find(names->begin(), names->end(), states[i].Name) == names->end()) continue;
        AttachPublicGroup(objects[i], states[i], connectionType);
        ++attached;
    }
    return attached;
}

bool TOPCServer::GetPublicGroupByName(const std::string& name, int connectionType) {
    const std::vector<std::string> names{name};
    // True when exactly one group was attached; a name that matches nothing gives false and no
    // exception.
    return GetPublicGroups(&names, connectionType) == 1;
}

} // namespace kq::links::opc
