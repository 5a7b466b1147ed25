/*
 * Requests come in under the lock, are checked, entered in the pending list under a cancel id and
 * announced to the back end through Dispatch. The back end later claims a request with Take and
 * reports it with Complete, which turns server handles into client handles and calls the sink.
 * Take and Cancel2 both remove the list entry, so whichever comes first decides whether the
 * request is carried out. Sinks are called after the lock is released.
 */
#include "links/opc/async_group.h"

#include "links/opc/main_thread.h"

namespace kq::links::opc {

HRESULT TAsyncGroup::AsyncRead(std::uint32_t connection, int source, const std::vector<std::int32_t>& handles,
                               std::uint32_t& transactionID, std::vector<HRESULT>& errors) {
    std::lock_guard guard(Lock_);
    if (Sinks_.find(connection) == Sinks_.end()) return CONNECT_E_NOCONNECTION;
    if (handles.empty() || (source != kSourceCache && source != kSourceDevice)) return E_INVALIDARG;
    const HRESULT result = CheckHandles(handles, errors, kReadable);
    // Failed handles stay in the request with their errors: of {1, 99} with 99 unknown, both are
    // queued and the result is S_FALSE. Transaction id 0 lets Queue put in the cancel id, by which
    // Cancel then finds a version-1 request.
    transactionID = Queue({TRequest::Read, 0, connection, source, handles, {}, errors});
    return result;
}

HRESULT TAsyncGroup::AsyncWrite(std::uint32_t connection, const std::vector<std::int32_t>& handles,
                                const std::vector<TOPCValue>& values, std::uint32_t& transactionID,
                                std::vector<HRESULT>& errors) {
    std::lock_guard guard(Lock_);
    if (Sinks_.find(connection) == Sinks_.end()) return CONNECT_E_NOCONNECTION;
    if (handles.empty() || values.size() != handles.size()) return E_INVALIDARG;
    const HRESULT result = CheckHandles(handles, errors, WriteRights_);
    transactionID = Queue({TRequest::Write, 0, connection, kSourceDevice, handles, values, errors});
    return result;
}

HRESULT TAsyncGroup::Read2(const std::vector<std::int32_t>& handles, std::uint32_t transactionID,
                           std::uint32_t& cancelID, std::vector<HRESULT>& errors) {
    std::lock_guard guard(Lock_);
    if (Sinks_.empty()) return CONNECT_E_NOCONNECTION;
    if (handles.empty()) return E_INVALIDARG;
    const HRESULT result = CheckHandles(handles, errors, kReadable);
    // Connection 0 names no particular sink: Complete picks the one with the lowest cookie at
    // delivery.
    cancelID = Queue({TRequest::Read, transactionID, 0, kSourceDevice, handles, {}, errors});
    return result;
}

HRESULT TAsyncGroup::Write2(const std::vector<std::int32_t>& handles, const std::vector<TOPCValue>& values,
                            std::uint32_t transactionID, std::uint32_t& cancelID, std::vector<HRESULT>& errors) {
    std::lock_guard guard(Lock_);
    if (Sinks_.empty()) return CONNECT_E_NOCONNECTION;
    if (handles.empty() || values.size() != handles.size()) return E_INVALIDARG;
    const HRESULT result = CheckHandles(handles, errors, WriteRights_);
    cancelID = Queue({TRequest::Write, transactionID, 0, kSourceDevice, handles, values, errors});
    return result;
}

HRESULT TAsyncGroup::Refresh2(int source, std::uint32_t transactionID, std::uint32_t& cancelID) {
    std::lock_guard guard(Lock_);
    if (Sinks_.empty()) return CONNECT_E_NOCONNECTION;
    if (source != kSourceCache && source != kSourceDevice) return E_INVALIDARG;
    // The handles stay empty here; Take fills in the items that are active when the request is
    // taken.
    cancelID = Queue({TRequest::Refresh, transactionID, 0, source, {}, {}, {}});
    return S_OK;
}

std::uint32_t TAsyncGroup::Queue(TRequest request) {
    const std::uint32_t cancelID = NextTransaction();
    if (request.TransactionID == 0) request.TransactionID = cancelID;
    Pending_[cancelID] = std::move(request);
    // The entry must be in the list before Dispatch, which may look it up with Pending. The caller
    // holds the lock, which is not recursive, so Dispatch cannot call Take itself.
    Dispatch(cancelID);
    return cancelID;
}

HRESULT TAsyncGroup::Cancel2(std::uint32_t cancelID) {
    std::uint32_t transactionID = 0;
    {
        std::lock_guard guard(Lock_);
        const auto found = Pending_.find(cancelID);
        if (found == Pending_.end()) return E_FAIL; // carried out already
        transactionID = found->second.TransactionID;
        Pending_.erase(found);
    }
    // The posted function holds the group only weakly: if the group is gone by then, no
    // cancellation is reported.
    std::weak_ptr<TAsyncGroup> self = weak_from_this();
    PostToMainThread([self, transactionID] {
        const auto group = self.lock();
        if (group == nullptr) return;
        std::shared_ptr<IOPCDataCallback> sink;
        std::int32_t groupHandle = 0;
        {
            std::lock_guard guard(group->Lock_);
            sink = group->SinkFor(0);
            groupHandle = group->GroupHandle();
        }
        // Outside the lock, so that the sink may call the group again without a deadlock.
        if (sink != nullptr) sink->OnCancelComplete(transactionID, groupHandle);
    });
    return S_OK;
}

HRESULT TAsyncGroup::Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) {
    if (sink == nullptr) return E_INVALIDARG;
    std::lock_guard guard(Lock_);
    // Cookies count from 1, which leaves 0 free to mean the first sink.
    cookie = NextCookie_++;
    Sinks_[cookie] = std::move(sink);
    return S_OK;
}

HRESULT TAsyncGroup::Unadvise(std::uint32_t cookie) {
    std::lock_guard guard(Lock_);
    return Sinks_.erase(cookie) != 0 ? S_OK : CONNECT_E_NOCONNECTION;
}

bool TAsyncGroup::Take(std::uint32_t cancelID, TRequest& request) {
    std::lock_guard guard(Lock_);
    const auto found = Pending_.find(cancelID);
    if (found == Pending_.end()) return false;
    request = std::move(found->second);
    Pending_.erase(found);
    if (request.What == TRequest::Refresh) request.Handles = ActiveHandles();
    // A refresh arrives without errors and gets S_OK for each handle, because Complete reads
    // Errors at the index of the handle.
    request.Errors.resize(request.Handles.size(), S_OK);
    return true;
}

void TAsyncGroup::Complete(const TRequest& request, const std::vector<TOPCItemState>& states) {
    std::shared_ptr<IOPCDataCallback> sink;
    std::int32_t groupHandle = 0;
    std::vector<std::int32_t> clientHandles;
    std::vector<TOPCItemState> delivered;
    std::vector<HRESULT> errors;
    {
        std::lock_guard guard(Lock_);
        sink = SinkFor(request.Connection);
        groupHandle = GroupHandle();
        for (std::size_t i = 0; i < request.Handles.size(); ++i) {
            std::int32_t clientHandle = 0;
            // Skipped items shorten the output lists, so states and errors are read at the
            // request's own index: with item 2 of {1, 2, 3} removed, the second entry delivered
            // comes from index 2.
            if (!ClientHandleOf(request.Handles[i], clientHandle)) continue; // removed meanwhile
            if (request.What == TRequest::Refresh && request.Errors[i] != S_OK) continue;
            clientHandles.push_back(clientHandle);
            errors.push_back(request.Errors[i]);
            if (request.What == TRequest::Write) continue;
            delivered.push_back(i < states.size() ? states[i] : TOPCItemState{});
            delivered.back().ClientHandle = clientHandle;
        }
    }
    // A request whose connection was closed meanwhile ends here without a completion.
    if (sink == nullptr) return;
    if (request.What == TRequest::Write)
        sink->OnWriteComplete(request.TransactionID, groupHandle, clientHandles, errors);
    else if (request.What == TRequest::Refresh)
        sink->OnDataChange(request.TransactionID, groupHandle, delivered, errors);
    else
        sink->OnReadComplete(request.TransactionID, groupHandle, delivered, errors);
}

std::shared_ptr<IOPCDataCallback> TAsyncGroup::FirstSink() const {
    // The map is ordered by cookie, so this is the lowest cookie still connected.
    return Sinks_.empty() ? nullptr : Sinks_.begin()->second;
}

std::shared_ptr<IOPCDataCallback> TAsyncGroup::SinkFor(std::uint32_t connection) const {
    if (connection == 0) return FirstSink();
    const auto found = Sinks_.find(connection);
    return found != Sinks_.end() ? found->second : nullptr;
}

} // namespace kq::links::opc
