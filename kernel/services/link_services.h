#pragma once
// What the core asks of the data links and the automation server: serial ports, DDE, OLE
// documents and late-bound calls, databases, OPC, script sockets, mail, file transfer and web
// access, and the RCX tower.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/script/script_variable.h"
#include "kernel/services/opc_value.h"

namespace kq {

struct TAtom;
struct TScriptNode;
class TVariant;

// Serial ports "COM" + Port.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // Keeps the evaluator that listening ports run their script through.
    virtual void InitSerialPorts(std::function<void(const std::string& text, std::string& result)> evaluator) = 0;
    virtual bool CommOpenPort(int port) = 0; // true even when the device could not be opened
    virtual bool CommClosePort(int port) = 0;
    virtual bool CommStartListenPort(int port, int intervalMs, const std::string& script) = 0;
    virtual bool CommStopListenPort(int port) = 0;
    virtual bool CommWritePort(int port, const std::string& text) = 0;
    virtual std::string CommReadPort(int port) = 0; // at most 1024 bytes
    virtual bool CommSetPortSettings(int port, int baud, int dataBits, int stopBits, int parity) = 0;
    virtual std::string CommPortResult(int port) = 0;
};

// A link's call whose wait for another program's answer the break key ended; the script's break is
// still to be answered as any break is.
class EBreakEndedWait : public std::runtime_error {
public:
    EBreakEndedWait(const std::string& program, const std::string& request)
        : std::runtime_error("The break key ended the wait for " + program + " to answer " + request) {}
};

// DDE conversations in slots 1..20. Each call but the close raises EBreakEndedWait when the break key
// ended its wait for the server.
class DdeClient {
public:
    virtual ~DdeClient() = default;
    virtual int DdeOpenConversation(const std::string& service, const std::string& topic) = 0; // 0 on failure
    virtual void DdeCloseConversation(int slot) = 0;
    virtual bool DdeReadItem(int slot, const std::string& item, std::string& text) = 0;
    virtual bool DdeWriteItem(int slot, const std::string& item, const std::string& data) = 0;
    virtual bool DdeExecuteMacro(int slot, const std::string& macro) = 0;
};

// OLE documents (gOleList), automation objects and late-bound calls.
class OleLinks {
public:
    virtual ~OleLinks() = default;
    virtual bool InsertOleDocument(const std::string& name, const std::string& fileName, bool asLink) = 0;
    virtual bool DeleteOleDocument(const std::string& name) = 0;
    // CreateOLE: the new object, which the caller makes current; raises std::runtime_error when it
    // cannot be created, nil when automation objects are not available.
    virtual PInterfaceObject CreateOleObject(const std::string& progID) = 0;
    // OleExists: 1 when Number names a live object handed out that describes itself, else 0.
    virtual int OleExists(long double number) = 0;
    // The object number the parameter names (0 when none); MakeCurrent makes it the current object.
    virtual int GetOleObjectParam(TScriptNode* call, int index, bool makeCurrent) = 0;
    // The built-in Ole: the result number and text of the late-bound call.
    virtual long double OleDispatchCommand(TScriptNode* call, std::string& text) = 0;
    virtual bool VarArrayGetByIndices(const TVariant& array, const std::vector<int>& indices, TVariant& result) = 0;
    // "." as decimal separator; a one-dimensional array joined by ", ".
    virtual std::string VariantToString(const TVariant& value) = 0;
    virtual void ShowReferences() = 0;    // "References"
    virtual void ShowObjectBrowser() = 0; // "ActiveX Object Browser"
};

// The database window (gFormDatabase).
class DatabaseWindow {
public:
    virtual ~DatabaseWindow() = default;
    virtual bool ConnectDatabase(const std::string& path, const std::string& table, const std::string& sqlOrFilter,
                                 bool loginPrompt) = 0;
    virtual bool ConnectAlias(const std::string& alias, const std::string& table, const std::string& sqlOrFilter,
                              const std::string& paramLine1, const std::string& paramLine2) = 0;
    // Row 0 gives the field name; a negative row or a column below 1 gives message 2304.
    virtual bool GetCell(int row, int column, std::string& text) = 0;
    virtual bool SetCell(int row, int column, bool isNumber, long double number, const std::string& text) = 0;
    virtual int FieldIndex(const std::string& name) = 0;                 // 1-based, 0 when absent
    virtual int FindRecord(int column, const std::string& value) = 0;    // row, 0 when none
    virtual bool OpenDataSet(const std::string& sqlOrFilter, bool executeOnly, bool readOnly) = 0;
    virtual void CloseDatabase() = 0;
    virtual int FieldCount() = 0;
    virtual int RecordCount() = 0;
    // The second connection of QueryToTable; the password is used only to log in.
    virtual void SetQueryLogin(bool loginPrompt, const std::string& user, const std::string& password) = 0;
    // Runs Sql on the database DatabaseName names; its field names and the rows' cell texts.
    virtual bool RunQueryToTable(const std::string& databaseName, const std::string& sql,
                                 std::vector<std::string>& fieldNames, std::vector<std::vector<std::string>>& rows) = 0;
};

// OPC.
class EOPCBase : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records the message of an OPC error in LastError and raises every other exception again.
void HandleOPCException(const std::exception_ptr& e, std::string& lastError);

// 0 "Bad" ... 192 "Good", any other "Unknown".
std::string QualityToText(int quality);

class TOPCGroup;

class TOPCItem {
public:
    // What the server knows of the item, and the last value read or received.
    struct TFields {
        bool Active = false;
        std::int32_t ClientHandle = 0;
        std::string ItemID;
        std::int32_t ServerHandle = 0;
        int CanonicalDataType = 0;
        int AccessRights = 0; // bit 0 readable, bit 1 writable
        TOPCValue Value;
        int Quality = 0;
        std::int64_t TimeStamp = 0; // file time, UTC
        std::int32_t Error = 0;     // result of the last read or write
    };
    virtual ~TOPCItem() = default;
    virtual const TFields& Fields() const = 0;
    virtual TOPCGroup& Group() const = 0;
    virtual int SlotIndex() const = 0;
    virtual bool Locked() const = 0;
    virtual void SetLocked(bool locked) = 0;
    virtual void Remove() = 0;
    virtual void SetActive(bool active) = 0;
    // Without indices the whole value; with them one element of the array value. Ignores Locked.
    virtual void SetValue(const TOPCValue& value, const std::vector<int>* indices) = 0;
};

class TOPCServer;

class TOPCGroup {
public:
    struct TFields {
        std::int32_t ClientHandle = 0;
        bool Active = false;
        int UpdateRate = 0; // as requested
        int LCID = 0;
        int TimeBias = 0;
        std::string Name;
        float DeadBand = 0;
        bool IsPublic = false;
        std::int32_t ServerHandle = 0;
        int RevisedUpdateRate = 0;
    };
    struct TItemDefinition {
        std::string ItemID;
        bool Active = true;
    };
    virtual ~TOPCGroup() = default;
    virtual const TFields& Fields() const = 0;
    virtual TOPCServer& Server() const = 0;
    virtual int SlotIndex() const = 0;
    virtual int ConnectionType() const = 0;
    virtual int ItemCount() const = 0; // occupied slots
    virtual int ItemSlots() const = 0;
    virtual TOPCItem* Item(int slot) = 0; // nullptr for an empty slot or one out of range
    virtual bool ItemExists(int slot) = 0;
    virtual int AddItem(const std::string& itemID, bool active) = 0;
    virtual void AddItems(const std::vector<TItemDefinition>& items, std::vector<std::int32_t>& errors,
                          std::vector<int>& indices) = 0;
    virtual void RemoveItem(int slot) = 0;
    virtual int ItemIndexByID(const std::string& itemID) = 0; // case-sensitive; -1 when none
    virtual void SetDataChangeProc(std::function<void(TOPCGroup&)> proc) = 0;
    virtual void SetConnectionType(int type) = 0;
    virtual void SetActive(bool active) = 0;
    virtual void SetUpdateRate(int rate) = 0;
    virtual void SetLCID(int lcid) = 0;
    virtual void SetDeadBand(float deadBand) = 0;
    virtual void SetTimeBias(int bias) = 0;
    virtual void Refresh(int source) = 0;
    virtual void RefreshAsync(int source) = 0;
    // Slot lists: nullptr takes every occupied slot.
    virtual void SyncRead(const std::vector<int>* slots, int source) = 0;
    virtual void SyncWrite(const std::vector<int>* slots) = 0;
    virtual void AsyncRead(const std::vector<int>* slots, int source) = 0;
    virtual void AsyncWrite(const std::vector<int>* slots) = 0;
    virtual void AsyncRead2(const std::vector<int>* slots, int source) = 0;
    virtual void AsyncWrite2(const std::vector<int>* slots) = 0;
    virtual void LockAllValues() = 0;
    virtual void UnlockAllValues() = 0;
    virtual int MoveToPublic() = 0; // the public slot
    virtual void Subscribe() = 0;
    virtual void Unsubscribe() = 0;
};

class TOPCServer {
public:
    virtual ~TOPCServer() = default;
    virtual std::string ComputerName() const = 0;
    virtual std::string ProgID() const = 0;
    virtual bool Connected() const = 0;
    virtual int GroupSlots() const = 0;
    virtual int GroupCount() const = 0;
    virtual TOPCGroup* Group(int slot) = 0; // nullptr for an empty slot or one out of range
    virtual int PublicGroupSlots() const = 0;
    virtual int PublicGroupCount() const = 0;
    virtual TOPCGroup* PublicGroup(int slot) = 0;
    // "localhost" or empty connect on this computer.
    virtual void Connect(const std::string& computer, const std::string& progID) = 0;
    virtual void Disconnect() = 0;
    virtual int AddGroup(const std::string& name, bool active, int updateRate, int timeBias, int lcid,
                         float deadBand, int connectionType) = 0;
    virtual void RemoveGroup(int slot) = 0;
    virtual void RemovePublicGroup(int slot) = 0;
    virtual bool GroupExists(int slot) = 0;
    virtual bool PublicGroupExists(int slot) = 0;
    virtual int GroupIndexByName(const std::string& name) = 0;       // ASCII case ignored; -1 when none
    virtual int PublicGroupIndexByName(const std::string& name) = 0; // ASCII case ignored; -1 when none
    virtual TOPCItem* ItemByClientHandle(std::int32_t handle) = 0;
    // Names nullptr attaches every public group.
    virtual int GetPublicGroups(const std::vector<std::string>* names, int connectionType) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void LoadFromFile(const std::string& fileName, const std::string& computer, const std::string& progID) = 0;
};

class OpcLinks {
public:
    virtual ~OpcLinks() = default;
    // A new server object (nil when OPC is not available).
    virtual std::unique_ptr<TOPCServer> CreateServer(bool useServerConnectionType, int serverConnectionType) = 0;
    // gOPCServers: the start-up empties it, the shutdown frees every entry.
    virtual std::vector<std::unique_ptr<TOPCServer>>& Servers() = 0;
    // The OPC browser: a new modal window for a configuration (the file chosen after OK, empty when
    // cancelled), or the one modeless window, made on first use, opening a configuration file (empty:
    // none) with the computer and ProgID the file names.
    virtual std::string BrowseConfiguration(const std::string& fileName, const std::string& computer,
                                            const std::string& progID) = 0;
    virtual void ShowOPCBrowser(const std::string& fileName) = 0;
    virtual void HideOPCBrowser() = 0;
};

// Script sockets.
class TBaseSocket {
public:
    virtual ~TBaseSocket() = default;
    virtual int Disconnect() = 0; // 0
    virtual bool IsConnected(double timeoutSeconds) = 0;
    // Results: 0 or the socket error number (own codes 11032-11035).
    virtual int SendText(const std::string& text, const std::string& host, int port) = 0;
    virtual int SetOption(int bits, bool on, bool remember) = 0;
    virtual int SetProtocol(int protocol) = 0; // 1 TCP, 2 UDP, 3 ICMP
    virtual int SetReceiveBufferSize(int size) = 0;
    virtual int SetSendBufferSize(int size) = 0;
};

class TClientSocket : public TBaseSocket {
public:
    virtual int Connect(const std::string& host, int port, int localPort) = 0;
    virtual std::string LastSenderAddress() = 0; // "a.b.c.d:port", empty when none
    virtual int ReceiveText(std::string& text, int maxLength) = 0; // 1501 when MaxLength is 0
};

class TServerSocket : public TBaseSocket {};

// gSockets: slots of script sockets; empty slots are reused.
class TSockets {
public:
    int Add(std::unique_ptr<TBaseSocket> socket); // the slot index
    void Remove(int index);                      // invalid or empty slots are ignored
    const std::vector<std::unique_ptr<TBaseSocket>>& Slots() const { return Slots_; }

private:
    std::vector<std::unique_ptr<TBaseSocket>> Slots_;
};

// Own socket error codes.
enum : int { kSocketBadProtocol = 11032, kSocketNotDatagram = 11033, kSocketNotTcp = 11034, kSocketBadOption = 11035 };

// The web links (gWebForm): mail, file transfer, HTTP, the socket server and client.
class WebLinks {
public:
    virtual ~WebLinks() = default;
    virtual bool CreateWebLinks() = 0; // false marks the internet links unavailable
    virtual bool LinkFtpTransfer(const std::string& host, const std::string& user, const std::string& password,
                                 const std::string& source, const std::string& destination, int direction) = 0;
    virtual std::string LinkGetLocalIP() = 0;
    virtual void LinkHttpGet(const std::string& address, const std::string& fileName, const std::string& doneScript,
                             const std::string& errorScript, TAtom* atom) = 0;
    virtual void LinkMailOperation(int operation, int messageNo, const std::string& host, const std::string& port,
                                   const std::string& user, const std::string& password, std::string& text) = 0;
    virtual bool LinkMailSend(const std::string& senderName, const std::string& to, const std::string& subject,
                              const std::string& body, const std::string& attachments, const std::string& bcc,
                              const std::string& cc, const std::string& host, const std::string& port,
                              const std::string& password, const std::string& senderAddress) = 0;
    virtual bool LinkSendToLastSender(TAtom* atom, const std::string& text) = 0;
    virtual bool LinkSocketPost(const std::string& text, const std::string& host, const std::string& port) = 0;
    virtual bool LinkStartListen(TAtom* atom, const std::string& portText) = 0;
    virtual bool LinkStopListen(TAtom* atom) = 0;
    virtual void SetClientSocketAtom(TAtom* atom) = 0;
    // The posting client opened, written and closed by scripts: SocketWriteClient reconnects first when
    // a given host (or a given port, with a host) differs from the client's; it answers false when the
    // text cannot be delivered. A close sends what was written first.
    virtual void SocketOpenClient(const std::string& host, int port) = 0;
    virtual bool SocketWriteClient(const std::string& text, const std::string* host, const int* port) = 0;
    virtual void SocketCloseClient() = 0;
    // A status line to the message tracer.
    virtual void WebTrace(const std::string& text) = 0;
};

// The LEGO RCX tower.
class RcxLink {
public:
    virtual ~RcxLink() = default;
    virtual bool RcxOpen(int count, TScriptNode* call) = 0;
    virtual void RcxClose() = 0;
    virtual bool RcxSendByte(std::uint8_t value) = 0;
    virtual bool RcxReadByte(std::uint8_t& value) = 0;
};

// The defaults of the internet links, from the internet preferences at program start. The mail
// password is nothing until the first mail link that needs it reads it from the secret store.
struct TLinkDefaults {
    std::string Pop3Port, SmtpPort, PostPort, ListenPort;
    std::string Pop3Host, SmtpHost, PostHost;
    std::string MailUser;
    std::optional<std::string> MailPassword;
    std::string SenderAddress;
};

class LinkServices {
public:
    virtual ~LinkServices() = default;
    // Kept for the mail and socket links, which read them when they connect.
    void SetLinkDefaults(const TLinkDefaults& defaults) { LinkDefaults_ = defaults; }
    const TLinkDefaults& LinkDefaults() const { return LinkDefaults_; }
    virtual SerialPorts& Serial() = 0;
    virtual DdeClient& Dde() = 0;
    virtual OleLinks& Ole() = 0;
    virtual DatabaseWindow& Database() = 0;
    virtual OpcLinks& Opc() = 0;
    virtual WebLinks& Web() = 0;
    virtual RcxLink& Rcx() = 0;
    virtual TSockets& Sockets() = 0;
    // New script sockets; nil when sockets are not available.
    virtual std::unique_ptr<TClientSocket> CreateClientSocket() = 0;
    virtual std::unique_ptr<TServerSocket> CreateServerSocket() = 0;
    // Own codes and the system's socket error texts; negative codes are made positive first.
    virtual std::string SocketErrorText(int code) = 0;
    // gSocketMessageText: the last message received on a script server socket.
    virtual std::string& SocketMessageText() = 0;
    // The command line of the server registered to start for the bus name ProgID; empty when none.
    virtual std::string ComServerPathFromProgID(const std::string& progID) = 0;

private:
    TLinkDefaults LinkDefaults_;
};

} // namespace kq
