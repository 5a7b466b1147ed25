#pragma once
// The operations that the OPC client asks of a server back end, in the shape of OPC Data Access:
// a server object, its groups and the client's data callback. Every operation answers a result
// code; per-item results come back in lists of the same length as the request. A back end may lack
// an interface (Supports answers false), and the client then reports that it could not get it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/opc_value.h"

namespace kq::links::opc {

using HRESULT = std::int32_t;

constexpr HRESULT Code(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Code(0x80004001);
constexpr HRESULT E_NOINTERFACE = Code(0x80004002);
constexpr HRESULT E_FAIL = Code(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000E);
constexpr HRESULT E_INVALIDARG = Code(0x80070057);
constexpr HRESULT CLASS_NOT_REGISTERED = Code(0x80040154);
constexpr HRESULT INVALID_CLASS_STRING = Code(0x800401F3);
constexpr HRESULT RPC_SERVER_UNAVAILABLE = Code(0x800706BA);
constexpr HRESULT OPC_E_INVALIDHANDLE = Code(0xC0040001);
constexpr HRESULT OPC_E_BADTYPE = Code(0xC0040004);
constexpr HRESULT OPC_E_PUBLIC = Code(0xC0040005);
constexpr HRESULT OPC_E_BADRIGHTS = Code(0xC0040006);
constexpr HRESULT OPC_E_UNKNOWNITEMID = Code(0xC0040007);
constexpr HRESULT OPC_E_INVALIDITEMID = Code(0xC0040008);
constexpr HRESULT OPC_E_RANGE = Code(0xC004000B);
constexpr HRESULT OPC_E_DUPLICATENAME = Code(0xC004000C);
constexpr HRESULT OPC_S_UNSUPPORTEDRATE = Code(0x0004000D);
constexpr HRESULT OPC_S_INUSE = Code(0x0004000F);
constexpr HRESULT CONNECT_E_NOCONNECTION = Code(0x80040200);

// The fastest update rate a server gives a group, in milliseconds.
constexpr std::uint32_t kFastestUpdateRate = 50;

// Access rights of an item.
constexpr std::uint32_t kReadable = 1, kWritable = 2;

// Now as a FILETIME: 100-nanosecond steps since 1 January 1601.
std::int64_t FileTimeNow();

inline bool Succeeded(HRESULT result) { return result >= 0; }

// The interfaces a server or group object may offer.
enum class TOPCInterface {
    Common,
    Server,
    ServerPublicGroups,
    BrowseServerAddressSpace,
    ItemMgt,
    GroupStateMgt,
    PublicGroupStateMgt,
    SyncIO,
    AsyncIO,
    AsyncIO2,
    ConnectionPointContainer,
};

enum TOPCDataSource : int { kSourceCache = 1, kSourceDevice = 2 };
enum TOPCNamespaceType : int { kNamespaceHierarchical = 1, kNamespaceFlat = 2 };
enum TOPCBrowseType : int { kBrowseBranch = 1, kBrowseLeaf = 2, kBrowseFlat = 3 };
enum TOPCBrowseDirection : int { kBrowseUp = 1, kBrowseDown = 2, kBrowseTo = 3 };
enum TOPCServerState : int { kStateRunning = 1, kStateFailed, kStateNoConfig, kStateSuspended, kStateTest };

struct TOPCItemDef {
    std::string AccessPath;
    std::string ItemID;
    bool Active = true;
    std::int32_t ClientHandle = 0;
    std::uint16_t RequestedDataType = kVtEmpty;
};

struct TOPCItemResult {
    std::int32_t ServerHandle = 0;
    std::uint16_t CanonicalDataType = kVtEmpty;
    std::uint32_t AccessRights = 0;
};

struct TOPCItemAttributes {
    std::string ItemID;
    bool Active = false;
    std::int32_t ClientHandle = 0;
    std::int32_t ServerHandle = 0;
    std::uint16_t CanonicalDataType = kVtEmpty;
    std::uint32_t AccessRights = 0;
};

// One item's state in a read answer or a callback (ClientHandle is unused in a read answer).
struct TOPCItemState {
    std::int32_t ClientHandle = 0;
    TOPCValue Value;
    std::uint16_t Quality = 0;
    std::int64_t TimeStamp = 0; // file time, UTC
};

struct TOPCGroupState {
    std::string Name;
    bool Active = false;
    std::uint32_t UpdateRate = 0;
    std::int32_t TimeBias = 0;
    float DeadBand = 0;
    std::uint32_t LCID = 0;
    std::int32_t ClientHandle = 0;
    std::int32_t ServerHandle = 0;
};

struct TOPCStatus {
    std::int64_t StartTime = 0, CurrentTime = 0, LastUpdateTime = 0; // file times
    int ServerState = kStateRunning;
    std::uint32_t GroupCount = 0;
    std::uint32_t BandWidth = 0;
    std::uint16_t MajorVersion = 0, MinorVersion = 0, BuildNumber = 0;
    std::string VendorInfo;
};

// An enumeration read in batches: Next appends up to Count entries and answers S_FALSE when it
// gave fewer than asked.
template <typename T>
class IOPCEnum {
public:
    virtual ~IOPCEnum() = default;
    virtual HRESULT Next(std::size_t count, std::vector<T>& out) = 0;
};

// What the server calls back on the client's sink. Transaction 0 marks a subscription's data change.
class IOPCDataCallback {
public:
    virtual ~IOPCDataCallback() = default;
    virtual HRESULT OnDataChange(std::uint32_t transactionID, std::int32_t groupHandle,
                                 const std::vector<TOPCItemState>& items, const std::vector<HRESULT>& errors) = 0;
    virtual HRESULT OnReadComplete(std::uint32_t transactionID, std::int32_t groupHandle,
                                   const std::vector<TOPCItemState>& items, const std::vector<HRESULT>& errors) = 0;
    virtual HRESULT OnWriteComplete(std::uint32_t transactionID, std::int32_t groupHandle,
                                    const std::vector<std::int32_t>& clientHandles,
                                    const std::vector<HRESULT>& errors) = 0;
    virtual HRESULT OnCancelComplete(std::uint32_t transactionID, std::int32_t groupHandle) = 0;
};

class IOPCGroupObject {
public:
    virtual ~IOPCGroupObject() = default;
    virtual bool Supports(TOPCInterface iface) const = 0;
    // Item management.
    virtual HRESULT AddItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                             std::vector<HRESULT>& errors) = 0;
    virtual HRESULT ValidateItems(const std::vector<TOPCItemDef>& items, std::vector<TOPCItemResult>& results,
                                  std::vector<HRESULT>& errors) = 0;
    virtual HRESULT RemoveItems(const std::vector<std::int32_t>& serverHandles, std::vector<HRESULT>& errors) = 0;
    virtual HRESULT SetActiveState(const std::vector<std::int32_t>& serverHandles, bool active,
                                   std::vector<HRESULT>& errors) = 0;
    virtual HRESULT CreateItemEnumerator(std::unique_ptr<IOPCEnum<TOPCItemAttributes>>& items) = 0;
    // Group state.
    virtual HRESULT GetState(TOPCGroupState& state) = 0;
    virtual HRESULT SetState(const std::uint32_t* requestedRate, std::uint32_t& revisedRate, const bool* active,
                             const std::int32_t* timeBias, const float* deadBand, const std::uint32_t* lcid,
                             const std::int32_t* clientHandle) = 0;
    virtual HRESULT MoveToPublic() = 0;
    // Synchronous reads and writes.
    virtual HRESULT SyncRead(int source, const std::vector<std::int32_t>& serverHandles,
                             std::vector<TOPCItemState>& states, std::vector<HRESULT>& errors) = 0;
    virtual HRESULT SyncWrite(const std::vector<std::int32_t>& serverHandles, const std::vector<TOPCValue>& values,
                              std::vector<HRESULT>& errors) = 0;
    // Version-1 asynchronous requests: the server chooses the transaction id.
    virtual HRESULT AsyncRead(std::uint32_t connection, int source, const std::vector<std::int32_t>& serverHandles,
                              std::uint32_t& transactionID, std::vector<HRESULT>& errors) = 0;
    virtual HRESULT AsyncWrite(std::uint32_t connection, const std::vector<std::int32_t>& serverHandles,
                               const std::vector<TOPCValue>& values, std::uint32_t& transactionID,
                               std::vector<HRESULT>& errors) = 0;
    virtual HRESULT Cancel(std::uint32_t transactionID) = 0;
    // Version-2 asynchronous requests: the client chooses the transaction id, the server a cancel id.
    virtual HRESULT Read2(const std::vector<std::int32_t>& serverHandles, std::uint32_t transactionID,
                          std::uint32_t& cancelID, std::vector<HRESULT>& errors) = 0;
    virtual HRESULT Write2(const std::vector<std::int32_t>& serverHandles, const std::vector<TOPCValue>& values,
                           std::uint32_t transactionID, std::uint32_t& cancelID, std::vector<HRESULT>& errors) = 0;
    virtual HRESULT Refresh2(int source, std::uint32_t transactionID, std::uint32_t& cancelID) = 0;
    virtual HRESULT Cancel2(std::uint32_t cancelID) = 0;
    // The data-callback connection point.
    virtual HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t& cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

class IOPCServerObject {
public:
    virtual ~IOPCServerObject() = default;
    virtual bool Supports(TOPCInterface iface) const = 0;
    // False while the connection to the server is lost (a back end that connects again answers true
    // once the server is back).
    virtual bool Reachable() const { return true; }
    // Common.
    virtual HRESULT SetClientName(const std::string& name) = 0;
    virtual HRESULT GetErrorString(HRESULT code, std::string& text) = 0;
    virtual HRESULT QueryAvailableLocaleIDs(std::vector<std::uint32_t>& lcids) = 0;
    virtual HRESULT GetLocaleID(std::uint32_t& lcid) = 0;
    // Server.
    virtual HRESULT AddGroup(const std::string& name, bool active, std::uint32_t requestedRate,
                             std::int32_t clientHandle, const std::int32_t* timeBias, const float* deadBand,
                             std::uint32_t lcid, std::int32_t& serverHandle, std::uint32_t& revisedRate,
                             std::shared_ptr<IOPCGroupObject>& group) = 0;
    virtual HRESULT RemoveGroup(std::int32_t serverHandle, bool force) = 0;
    virtual HRESULT GetStatus(TOPCStatus& status) = 0;
    virtual HRESULT CreatePublicGroupEnumerator(std::unique_ptr<IOPCEnum<std::shared_ptr<IOPCGroupObject>>>& groups) = 0;
    // Public groups.
    virtual HRESULT RemovePublicGroup(std::int32_t serverHandle, bool force) = 0;
    // Address space.
    virtual HRESULT QueryOrganization(int& namespaceType) = 0;
    virtual HRESULT ChangeBrowsePosition(int direction, const std::string& name) = 0;
    virtual HRESULT BrowseOPCItemIDs(int browseType, const std::string& filter, std::uint16_t dataType,
                                     std::uint32_t accessFilter, std::unique_ptr<IOPCEnum<std::string>>& ids) = 0;
    virtual HRESULT GetItemID(const std::string& name, std::string& itemID) = 0;
};

} // namespace kq::links::opc
