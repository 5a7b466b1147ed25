#pragma once
// The OPC client: one connection to one server (TOPCServer) with its private and public groups
// (TOPCGroup), their items (TOPCItem), and the data-callback sink of a subscribed group
// (TOPCDataCallBack). Group and item lists are slots that may be empty; an object keeps its slot.
// Everything runs on the main thread except the sink's entry points, which the server may call from
// any thread: they take the sink's lock for its pending list and hand the rest to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/services/link_services.h"
#include "links/opc/opc_errors.h"
#include "links/opc/opc_interfaces.h"

namespace kq::links::opc {

class TOPCServer;
class TOPCGroup;
class TIniFile;

// The connection types of a group, and their texts ("????" for any other value).
enum TOPCConnectionType : int { kAsyncRefresh = 0, kManual = 1, kGetValuesOnce = 2, kConnectionNone = 3 };
std::string ConnectionTypeToText(int type);

// The program-wide counters of client handles, over all servers.
struct TOPCHandleCounters {
    std::int32_t NextGroup = 0;
    std::int32_t NextItem = 1; // 0 stays free: scripts read an item id of 0 as a failure
};
TOPCHandleCounters& OPCHandleCounters();

using TOPCGroupHandler = std::function<void(::kq::TOPCGroup&)>;

// The four events of a group, each as a method of a window and as a plain procedure.
struct TOPCGroupHandlers {
    TOPCGroupHandler DataChangeMethod, ReadCompleteMethod, WriteCompleteMethod, CancelCompleteMethod;
    TOPCGroupHandler DataChangeProc, ReadCompleteProc, WriteCompleteProc, CancelCompleteProc;
};

class TOPCItem : public ::kq::TOPCItem {
public:
    TOPCItem(TOPCGroup& group, TFields fields, int slot) : Group_(group), Fields_(std::move(fields)), Slot_(slot) {}
    const TFields& Fields() const override { return Fields_; }
    TFields& Record() { return Fields_; }
    ::kq::TOPCGroup& Group() const override;
    TOPCGroup& Owner() const { return Group_; }
    int SlotIndex() const override { return Slot_; }
    bool Locked() const override { return Locked_; }
    void SetLocked(bool locked) override { Locked_ = locked; }
    void Remove() override;
    void SetActive(bool active) override;
    void Validate();
    void SetValue(const TOPCValue& value, const std::vector<int>* indices) override;
    void SetValueUnlessLocked(const TOPCValue& value);

private:
    TOPCGroup& Group_;
    TFields Fields_;
    int Slot_;
    bool Locked_ = false;
};

// One pending asynchronous request: kind 0 made through the version-1 calls, 1 through version 2.
struct TOPCPendingEntry {
    std::uint8_t Kind = 0;
    std::uint32_t TransactionID = 0;
    std::uint32_t CancelID = 0;
};

class TOPCDataCallBack : public IOPCDataCallback, public std::enable_shared_from_this<TOPCDataCallBack> {
public:
    TOPCDataCallBack(TOPCGroup& group, const TOPCGroupHandlers& handlers);

    HRESULT OnDataChange(std::uint32_t transactionID, std::int32_t groupHandle, const std::vector<TOPCItemState>& items,
                         const std::vector<HRESULT>& errors) override;
    HRESULT OnReadComplete(std::uint32_t transactionID, std::int32_t groupHandle,
                           const std::vector<TOPCItemState>& items, const std::vector<HRESULT>& errors) override;
    HRESULT OnWriteComplete(std::uint32_t transactionID, std::int32_t groupHandle,
                            const std::vector<std::int32_t>& clientHandles, const std::vector<HRESULT>& errors) override;
    HRESULT OnCancelComplete(std::uint32_t transactionID, std::int32_t groupHandle) override;

    void Connect();
    // CancelAll, Unadvise; the group then frees the sink.
    void Disconnect();
    void CancelAll();
    void AddPending(TOPCPendingEntry entry);
    std::size_t PendingCount();
    std::size_t PendingSlots();
    std::uint32_t Cookie() const { return Cookie_.value_or(0); }
    TOPCGroupHandlers Handlers; // main thread only

private:
    TOPCGroup* Group_;                 // main thread only; nullptr once disconnected
    const std::int32_t GroupHandle_;   // the group's client handle, read from any thread
    std::optional<std::uint32_t> Cookie_;
    std::mutex PendingLock_;
    std::vector<std::optional<TOPCPendingEntry>> Pending_;

    void RemovePending(std::uint32_t transactionID);
    void OnMainThread(std::function<void(TOPCGroup&)> work);
    void StoreDataChange(TOPCGroup& group, const std::vector<TOPCItemState>& items, const std::vector<HRESULT>& errors);
    static void Call(const TOPCGroupHandler& method, const TOPCGroupHandler& proc, TOPCGroup& group);
};

class TOPCGroup : public ::kq::TOPCGroup {
public:
    TOPCGroup(TOPCServer& server, int connectionType, TFields record, std::shared_ptr<IOPCGroupObject> object,
              int slot);
    ~TOPCGroup() override;

    const TFields& Fields() const override { return Record_; }
    ::kq::TOPCServer& Server() const override;
    TOPCServer& Owner() const { return Server_; }
    IOPCGroupObject* Object() const { return Object_.get(); }
    int SlotIndex() const override { return Slot_; }
    int ConnectionType() const override { return ConnectionType_; }
    int ItemCount() const override { return ItemCount_; }
    int ItemSlots() const override { return static_cast<int>(Items_.size()); }
    TOPCItem* Item(int slot) override;
    bool ItemExists(int slot) override { return Item(slot) != nullptr; }
    int AddItem(const std::string& itemID, bool active) override;
    void AddItems(const std::vector<TItemDefinition>& items, std::vector<std::int32_t>& errors,
                  std::vector<int>& indices) override;
    void RemoveItem(int slot) override;
    int ItemIndexByID(const std::string& itemID) override;
    int ItemIndexByClientHandle(std::int32_t handle);
    // A slot for an item that the server made already (a public group's listed items).
    int InsertItem(TOPCItem::TFields fields);

    void SetDataChangeMethod(TOPCGroupHandler handler);
    void SetDataChangeProc(TOPCGroupHandler handler) override;
    void SetReadCompleteMethod(TOPCGroupHandler handler) { Handlers_.ReadCompleteMethod = std::move(handler); }
    void SetWriteCompleteMethod(TOPCGroupHandler handler) { Handlers_.WriteCompleteMethod = std::move(handler); }
    void SetCancelCompleteMethod(TOPCGroupHandler handler) { Handlers_.CancelCompleteMethod = std::move(handler); }
    void SetConnectionType(int type) override;
    void SetActive(bool active) override;
    void SetUpdateRate(int rate) override;
    void SetLCID(int lcid) override;
    void SetDeadBand(float deadBand) override;
    void SetTimeBias(int bias) override;
    void SetState(bool active, int updateRate, int timeBias, int lcid, float deadBand);
    void RefreshState();
    void Refresh(int source) override;
    void RefreshAsync(int source) override { Refresh(source); }
    void SyncRead(const std::vector<int>* slots, int source) override;
    void SyncWrite(const std::vector<int>* slots) override;
    void AsyncRead(const std::vector<int>* slots, int source) override;
    void AsyncWrite(const std::vector<int>* slots) override;
    void AsyncRead2(const std::vector<int>* slots, int source) override;
    void AsyncWrite2(const std::vector<int>* slots) override;
    void LockAllValues() override;
    void UnlockAllValues() override;
    int MoveToPublic() override;
    void Subscribe() override;
    void Unsubscribe() override;
    void RemoveOnServer();
    TOPCDataCallBack* Sink() const { return Sink_.get(); }

private:
    friend class TOPCServer;
    TOPCServer& Server_;
    TFields Record_;
    std::shared_ptr<IOPCGroupObject> Object_;
    std::vector<std::unique_ptr<TOPCItem>> Items_;
    int ItemCount_ = 0;
    std::shared_ptr<TOPCDataCallBack> Sink_;
    int Slot_;
    int ConnectionType_ = kConnectionNone;
    TOPCGroupHandlers Handlers_;

    // An asynchronous request of either version; Call makes it with the chosen items, filling the
    // transaction id (version 1), the cancel id (version 2) and the per-item results.
    struct TAsyncRequest {
        const char* NoSink;
        const char* NoInterface;
        const char* Failed;
        bool ForRead;
        bool Version2;
        std::function<HRESULT(const std::vector<TOPCItem*>& items, std::uint32_t& transaction,
                              std::uint32_t& cancelID, std::vector<HRESULT>& errors)>
            Call;
    };
    template <typename E>
    void AsyncRequest(const std::vector<int>* slots, const TAsyncRequest& request);
    std::vector<TOPCItem*> SelectItems(const std::vector<int>* slots, bool forRead);
    std::vector<std::int32_t> ServerHandles(const std::vector<TOPCItem*>& items) const;
    std::vector<TOPCValue> Values(const std::vector<TOPCItem*>& items) const;
    void ApplyReadOnceRule();
    [[noreturn]] void FailForItems(const char* message, const std::vector<TOPCItem*>& items,
                                   const std::vector<HRESULT>& errors) const;
    void NeedSink(const char* message) const;
    template <typename E>
    void Need(TOPCInterface iface, const std::string& message, bool systemText = false) const;
    template <typename E>
    [[noreturn]] void Fail(const std::string& message, HRESULT result, bool systemText = false) const;
    template <typename E>
    void CheckAllFailed(const std::vector<HRESULT>& errors) const;
};

class TOPCServer : public ::kq::TOPCServer {
public:
    TOPCServer(bool useServerConnectionType, int serverConnectionType);
    ~TOPCServer() override;

    std::string ComputerName() const override { return ComputerName_; }
    std::string ProgID() const override { return ProgID_; }
    // Connected, and the server is reachable.
    bool Connected() const override { return Connected_ && Object_->Reachable(); }
    IOPCServerObject* Object() const { return Object_.get(); }
    int GroupSlots() const override { return static_cast<int>(Groups_.size()); }
    int GroupCount() const override { return GroupCount_; }
    TOPCGroup* Group(int slot) override;
    int PublicGroupSlots() const override { return static_cast<int>(PublicGroups_.size()); }
    int PublicGroupCount() const override { return PublicGroupCount_; }
    TOPCGroup* PublicGroup(int slot) override;
    void Clear();
    void Connect(const std::string& computer, const std::string& progID) override;
    void Disconnect() override;
    int AddGroup(const std::string& name, bool active, int updateRate, int timeBias, int lcid, float deadBand,
                 int connectionType) override;
    void RemoveGroup(int slot) override;
    void RemovePublicGroup(int slot) override;
    bool GroupExists(int slot) override { return Group(slot) != nullptr; }
    bool PublicGroupExists(int slot) override { return PublicGroup(slot) != nullptr; }
    int GroupIndexByName(const std::string& name) override;
    int PublicGroupIndexByName(const std::string& name) override;
    TOPCItem* ItemByClientHandle(std::int32_t handle) override;
    int GetPublicGroups(const std::vector<std::string>* names, int connectionType) override;
    bool GetPublicGroupByName(const std::string& name, int connectionType);
    std::string GetErrorText(HRESULT result);
    void SaveToFile(const std::string& fileName) override;
    // The configuration file's text as SaveToFile writes it.
    std::string ConfigurationText();
    void LoadFromFile(const std::string& fileName, const std::string& computer, const std::string& progID) override;

    bool UseServerConnectionType() const { return UseServerConnectionType_; }
    int ServerConnectionType() const { return ServerConnectionType_; }
    // The item handle table: entered when an item is made, taken out when it is freed.
    void EnterItem(TOPCItem& item);
    void ForgetItem(std::int32_t handle);
    // Moves a private group to the first empty public slot; answers that slot.
    int MovePrivateToPublic(int privateSlot);
    // The wait after connecting, before a configuration asks anything of the server.
    static constexpr int kLoadSettleMilliseconds = 1000;

private:
    void WriteConfiguration(TIniFile& ini);

    std::string ComputerName_, ProgID_;
    std::shared_ptr<IOPCServerObject> Object_;
    std::vector<std::unique_ptr<TOPCGroup>> Groups_, PublicGroups_;
    int GroupCount_ = 0, PublicGroupCount_ = 0;
    bool Connected_ = false;
    std::int32_t HandleBase_ = -1;
    std::unordered_map<std::int32_t, TOPCItem*> ItemTable_;
    bool UseServerConnectionType_;
    int ServerConnectionType_;

    void FreeGroups();
    void CreateServerObject(const std::string& computer, const std::string& progID);
    int IndexByName(const std::vector<std::unique_ptr<TOPCGroup>>& list, const std::string& name) const;
    std::vector<std::shared_ptr<IOPCGroupObject>> ListPublicGroupObjects();
    void AttachPublicGroup(std::shared_ptr<IOPCGroupObject> object, const TOPCGroupState& state, int connectionType);
};

} // namespace kq::links::opc
