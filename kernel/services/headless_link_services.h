/*
 * Gives the program link objects that answer at once, so that code using serial ports, DDE, OLE,
 * databases, OPC, the internet, RCX or script sockets needs no special case. HeadlessLinkServices
 * owns one object per link and hands out references, so what a link remembers, such as the ports
 * asked for, lasts as long as the services object. The links, RCX apart, borrow its one reporter.
 */
#pragma once
// The links in a run without a display: no outside connection is made. Each link says once that
// it is not available and gives the failure its caller expects (false, 0, an empty text, "Error"
// for mail). The socket slot list, the OPC server list, the serial port objects and the last
// socket message are kept, so that their readers see a consistent, empty state.

#include <map>

#include "kernel/services/headless_support.h"
#include "kernel/services/link_services.h"

namespace kq {

// A port is known once CommOpenPort has been called for it and stays known: CommClosePort and
// CommStopListenPort only ask, and remove nothing. Reads and results are empty without a notice.
class HeadlessSerialPorts : public SerialPorts {
public:
    // The reporter is borrowed and must outlive the link; the same holds for the other links that
    // take one.
    explicit HeadlessSerialPorts(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void InitSerialPorts(std::function<void(const std::string&, std::string&)> evaluator) override {
        Evaluator_ = std::move(evaluator);
    }
    bool CommOpenPort(int port) override;
    bool CommClosePort(int port) override { return Known(port); }
    bool CommStartListenPort(int, int, const std::string&) override { return Unavailable(); }
    bool CommStopListenPort(int port) override { return Known(port); }
    bool CommWritePort(int, const std::string&) override { return Unavailable(); }
    std::string CommReadPort(int) override { return ""; }
    bool CommSetPortSettings(int, int, int, int, int) override { return Unavailable(); }
    std::string CommPortResult(int) override { return ""; }

private:
    // Tests for the entry, not its value: CommOpenPort stores false, which must still count as
    // known.
    bool Known(int port) const { return Ports_.count(port) != 0; }
    bool Unavailable();
    TUnavailableReporter& Reporter_;
    std::map<int, bool> Ports_;
    std::function<void(const std::string&, std::string&)> Evaluator_;
};

// Only opening a conversation reports. It yields 0, and later reads, writes and macros fail
// silently whatever number they are given; DdeReadItem leaves its output text as it was.
class HeadlessDde : public DdeClient {
public:
    explicit HeadlessDde(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    int DdeOpenConversation(const std::string&, const std::string&) override;
    void DdeCloseConversation(int) override {}
    bool DdeReadItem(int, const std::string&, std::string&) override { return false; }
    bool DdeWriteItem(int, const std::string&, const std::string&) override { return false; }
    bool DdeExecuteMacro(int, const std::string&) override { return false; }

private:
    TUnavailableReporter& Reporter_;
};

// Calls that make or use an object report, while OleExists and GetOleObjectParam answer 0 quietly,
// so a model can ask about objects without causing a notice.
class HeadlessOle : public OleLinks {
public:
    explicit HeadlessOle(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    bool InsertOleDocument(const std::string&, const std::string&, bool) override { return Unavailable(); }
    bool DeleteOleDocument(const std::string&) override { return false; }
    PInterfaceObject CreateOleObject(const std::string&) override;
    int OleExists(long double) override { return 0; }
    int GetOleObjectParam(TScriptNode*, int, bool) override { return 0; }
    long double OleDispatchCommand(TScriptNode*, std::string& text) override;
    bool VarArrayGetByIndices(const TVariant&, const std::vector<int>&, TVariant&) override { return Unavailable(); }
    std::string VariantToString(const TVariant&) override;
    void ShowReferences() override { Reporter_.Report("The References window is"); }
    void ShowObjectBrowser() override { Reporter_.Report("The ActiveX Object Browser is"); }

private:
    bool Unavailable();
    TUnavailableReporter& Reporter_;
};

// Behaves as a database without fields or records. Calls that would connect, open a data set or
// run a query report through Unavailable; the rest stay silent, so a loop up to RecordCount ends
// at once without a notice.
class HeadlessDatabase : public DatabaseWindow {
public:
    explicit HeadlessDatabase(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    bool ConnectDatabase(const std::string&, const std::string&, const std::string&, bool) override {
        return Unavailable();
    }
    bool ConnectAlias(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&) override {
        return Unavailable();
    }
    bool GetCell(int, int, std::string& text) override;
    bool SetCell(int, int, bool, long double, const std::string&) override { return false; }
    int FieldIndex(const std::string&) override { return 0; }
    int FindRecord(int, const std::string&) override { return 0; }
    bool OpenDataSet(const std::string&, bool, bool) override { return Unavailable(); }
    void CloseDatabase() override {}
    int FieldCount() override { return 0; }
    int RecordCount() override { return 0; }
    void SetQueryLogin(bool, const std::string&, const std::string&) override {}
    // Both output lists stay as the caller passed them; only the false result says that no rows
    // came.
    bool RunQueryToTable(const std::string&, const std::string&, std::vector<std::string>&,
                         std::vector<std::vector<std::string>>&) override {
        return Unavailable();
    }

private:
    bool Unavailable();
    TUnavailableReporter& Reporter_;
};

// CreateServer gives null and enters nothing in the list. Servers returns the list itself, not a
// copy, so a caller's changes to it are kept.
class HeadlessOpc : public OpcLinks {
public:
    explicit HeadlessOpc(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    std::unique_ptr<TOPCServer> CreateServer(bool, int) override;
    std::vector<std::unique_ptr<TOPCServer>>& Servers() override { return Servers_; }
    std::string BrowseConfiguration(const std::string&, const std::string&, const std::string&) override;
    // Same text as in BrowseConfiguration, so the two give one notice between them.
    void ShowOPCBrowser(const std::string&) override { Reporter_.Report("The OPC browser is"); }
    void HideOPCBrowser() override {}

private:
    TUnavailableReporter& Reporter_;
    std::vector<std::unique_ptr<TOPCServer>> Servers_;
};

// Failures are reported on standard error through Unavailable; only WebTrace writes to the trace.
// Closing the client socket and setting its atom are silent, as neither needs a connection.
class HeadlessWeb : public WebLinks {
public:
    explicit HeadlessWeb(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    // Start-up makes the links whether or not a model uses them: only a use says that they are missing.
    bool CreateWebLinks() override { return false; }
    bool LinkFtpTransfer(const std::string&, const std::string&, const std::string&, const std::string&,
                         const std::string&, int) override {
        return Unavailable();
    }
    std::string LinkGetLocalIP() override;
    void LinkHttpGet(const std::string&, const std::string&, const std::string&, const std::string&,
                     TAtom*) override {
        Unavailable();
    }
    void LinkMailOperation(int, int, const std::string&, const std::string&, const std::string&,
                           const std::string&, std::string& text) override;
    bool LinkMailSend(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const std::string&) override {
        return Unavailable();
    }
    bool LinkSendToLastSender(TAtom*, const std::string&) override { return Unavailable(); }
    bool LinkSocketPost(const std::string&, const std::string&, const std::string&) override { return Unavailable(); }
    bool LinkStartListen(TAtom*, const std::string&) override { return Unavailable(); }
    bool LinkStopListen(TAtom*) override { return Unavailable(); }
    void SetClientSocketAtom(TAtom* atom) override { ClientSocketAtom = atom; }
    void SocketOpenClient(const std::string&, int) override { Unavailable(); }
    bool SocketWriteClient(const std::string&, const std::string*, const int*) override {
        Unavailable();
        return false;
    }
    void SocketCloseClient() override {}
    void WebTrace(const std::string& text) override;

    // Not owned: this class neither frees the atom nor learns when it is gone.
    TAtom* ClientSocketAtom = nullptr;

private:
    bool Unavailable();
    TUnavailableReporter& Reporter_;
};

// RcxReadByte leaves its output byte unset, so the result must be checked before the byte is used.
class HeadlessRcx : public RcxLink {
public:
    bool RcxOpen(int count, TScriptNode* call) override;
    void RcxClose() override {}
    bool RcxSendByte(std::uint8_t) override { return false; }
    bool RcxReadByte(std::uint8_t&) override { return false; }
};

// The accessors return references to members, valid only while this object lives. The two socket
// creators return owning pointers instead, which are null here and must be tested before use.
class HeadlessLinkServices : public LinkServices {
public:
    SerialPorts& Serial() override { return Serial_; }
    DdeClient& Dde() override { return Dde_; }
    OleLinks& Ole() override { return Ole_; }
    DatabaseWindow& Database() override { return Database_; }
    OpcLinks& Opc() override { return Opc_; }
    WebLinks& Web() override { return Web_; }
    RcxLink& Rcx() override { return Rcx_; }
    TSockets& Sockets() override { return Sockets_; }
    std::unique_ptr<TClientSocket> CreateClientSocket() override;
    std::unique_ptr<TServerSocket> CreateServerSocket() override;
    std::string SocketErrorText(int code) override;
    // A reference to the stored text, so callers can replace the last message as well as read it.
    std::string& SocketMessageText() override { return SocketMessageText_; }
    // Without the links no server registrations are read: every ProgID is unknown.
    std::string ComServerPathFromProgID(const std::string&) override { return {}; }

private:
    // Declared before the links, because members are built in this order and destroyed in reverse:
    // the reporter is ready when a link takes its reference and is still there when the link goes.
    TUnavailableReporter Reporter_;
    HeadlessSerialPorts Serial_{Reporter_};
    HeadlessDde Dde_{Reporter_};
    HeadlessOle Ole_{Reporter_};
    HeadlessDatabase Database_{Reporter_};
    HeadlessOpc Opc_{Reporter_};
    HeadlessWeb Web_{Reporter_};
    HeadlessRcx Rcx_;
    TSockets Sockets_;
    std::string SocketMessageText_;
};

} // namespace kq
