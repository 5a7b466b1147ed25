#pragma once
// What a back end's group does alike on every back end: the client's data-callback connections, the
// asynchronous requests of both versions with their pending list and cancellation, and their
// completions handed to the client's sink on the main thread. The back end checks a request's items
// and carries the request out: Dispatch arranges that, Take hands it over, Complete delivers it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "links/opc/opc_interfaces.h"

namespace kq::links::opc {

class TAsyncGroup : public IOPCGroupObject, public std::enable_shared_from_this<TAsyncGroup> {
public:
    HRESULT AsyncRead(std::uint32_t connection, int source, const std::vector<std::int32_t>& handles,
                      std::uint32_t& transactionID, std::vector<HRESULT>& errors) override;
    HRESULT AsyncWrite(std::uint32_t connection, const std::vector<std::int32_t>& handles,
                       const std::vector<TOPCValue>& values, std::uint32_t& transactionID,
                       std::vector<HRESULT>& errors) override;
    // A version-1 request is cancelled by its transaction id, which is its cancel id as well.
    HRESULT Cancel(std::uint32_t transactionID) override { return Cancel2(transactionID); }
    HRESULT Read2(const std::vector<std::int32_t>& handles, std::uint32_t transactionID, std::uint32_t& cancelID,
                  std::vector<HRESULT>& errors) override;
    HRESULT Write2(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                   std::uint32_t transactionID, std::uint32_t& cancelID, std::vector<HRESULT>& errors) override;
    HRESULT Refresh2(int source, std::uint32_t transactionID, std::uint32_t& cancelID) override;
    HRESULT Cancel2(std::uint32_t cancelID) override;
    HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

protected:
    struct TRequest {
        enum TKind { Read, Write, Refresh } What = Read;
        std::uint32_t TransactionID = 0;
        std::uint32_t Connection = 0; // 0: the group's first sink
        int Source = kSourceDevice;
        std::vector<std::int32_t> Handles;
        std::vector<TOPCValue> Values;
        std::vector<HRESULT> Errors; // per handle: what the check found, then what carrying it out gave
    };

    // WriteRights are the rights that an asynchronous write checks before it is carried out (0: the
    // server checks them itself). Lock guards what the group keeps, its back end's part and this one:
    // the group's own lock where none is given.
    explicit TAsyncGroup(std::uint32_t writeRights, std::mutex* lock = nullptr)
        : Lock_(lock != nullptr ? *lock : OwnLock_), WriteRights_(writeRights) {}

    // Under the lock: each handle's result (an unknown item, missing rights), S_FALSE when one failed.
    virtual HRESULT CheckHandles(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors,
                                 std::uint32_t need) = 0;
    // Under the lock: a number for a new request, distinct over the server.
    virtual std::uint32_t NextTransaction() = 0;
    // Under the lock: arranges for the pending request CancelID to be carried out (Take, then Complete).
    virtual void Dispatch(std::uint32_t cancelID) = 0;
    // Under the lock: the group's client handle, the client handle of an item (false when it is gone)
    // and the handles of the active items, which a refresh reads.
    virtual std::int32_t GroupHandle() = 0;
    virtual bool ClientHandleOf(std::int32_t handle, std::int32_t& clientHandle) = 0;
    virtual std::vector<std::int32_t> ActiveHandles() = 0;

    // Under the lock: the pending request CancelID.
    TRequest& Pending(std::uint32_t cancelID) { return Pending_.at(cancelID); }
    // The pending request CancelID, taken off the list (a refresh with the active items); false when it
    // was cancelled.
    bool Take(std::uint32_t cancelID, TRequest& request);
    // Hands a request that was carried out to its sink: a write's results, a read's States (one per
    // handle), a refresh's States of the items that were read as a data change.
    void Complete(const TRequest& request, const std::vector<TOPCItemState>& states);
    // Under the lock: the sink that takes data changes, if any.
    std::shared_ptr<IOPCDataCallback> FirstSink() const;

private:
    std::mutex OwnLock_;

protected:
    std::mutex& Lock_;

private:
    const std::uint32_t WriteRights_;
    std::map<std::uint32_t, std::shared_ptr<IOPCDataCallback>> Sinks_; // by cookie
    std::map<std::uint32_t, TRequest> Pending_;                         // by cancel id
    std::uint32_t NextCookie_ = 1;

    // Under the lock: enters the request in the pending list and dispatches it; its cancel id.
    std::uint32_t Queue(TRequest request);
    std::shared_ptr<IOPCDataCallback> SinkFor(std::uint32_t connection) const;
};

// The same with the back end's items, by server handle; an item has a ClientHandle and Active.
template <typename TItem>
class TItemGroup : public TAsyncGroup {
protected:
    using TAsyncGroup::TAsyncGroup;

    // Under the lock: the access rights of an item.
    virtual std::uint32_t RightsOf(const TItem& item) = 0;

    HRESULT CheckHandles(const std::vector<std::int32_t>& handles, std::vector<HRESULT>& errors,
                         std::uint32_t need) override {
        errors.assign(handles.size(), S_OK);
        HRESULT result = S_OK;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const auto found = Items_.find(handles[i]);
            if (found == Items_.end())
                errors[i] = OPC_E_INVALIDHANDLE;
            else if ((RightsOf(found->second) & need) != need)
                errors[i] = OPC_E_BADRIGHTS;
            if (errors[i] != S_OK) result = S_FALSE;
        }
        return result;
    }

    bool ClientHandleOf(std::int32_t handle, std::int32_t& clientHandle) override {
        const auto item = Items_.find(handle);
        if (item == Items_.end()) return false;
        clientHandle = item->second.ClientHandle;
        return true;
    }
    std::vector<std::int32_t> ActiveHandles() override {
        std::vector<std::int32_t> handles;
        for (const auto& [handle, item] : Items_)
            if (item.Active) handles.push_back(handle);
        return handles;
    }

    std::map<std::int32_t, TItem> Items_; // under the lock
};

} // namespace kq::links::opc
