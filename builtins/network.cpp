/*
 * Gives scripts their sockets, mail, FTP and HTTP by turning the parameters of a call into
 * arguments for the link services. Script sockets live in the slots of Links().Sockets():
 * CreateSocket returns a number, and the other script socket routines take it as parameter 1. The
 * outcome of a socket operation is kept in one variable shared by all sockets, so a script must
 * read SocketError before its next operation. Listening atoms, the posting client, mail and
 * transfers go through Links().Web() instead and leave that variable alone.
 * RegisterNetworkBuiltins ties the routines to the function table.
 */
#include "builtins/network.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/script_node.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// Used by SocketIsConnected when the call gives no timeout of its own.
constexpr int kDefaultConnectTimeoutSeconds = 5;
// Operation codes handed to LinkMailOperation as plain integers, so both sides must agree on the
// values; the same holds for the transfer directions below.
enum : int { kMailCount = 1, kMailOverview = 2, kMailRead = 3, kMailReadWithId = 4, kMailDelete = 5 };
enum : int { kDownload = 0, kUpload = 1 };

// The code of the last script socket operation (SocketError, TranslateSocketError).
std::int32_t gSocketLastError = 0;

// Returns -1 so that a routine can report and leave in one statement. The last socket error stays
// as it was, because no socket operation took place.
long double Failed(const std::string& message) {
    gInterpreter->ReportError(message);
    return -1;
}

// Socket P1 of the call: reported with Prefix and nullptr when the number names no socket, or
// (with NeedClient) no client socket.
TBaseSocket* SocketParam(TScriptNode* node, const char* prefix, bool needClient) {
    // The size is cast to a signed type, so a negative index is compared as negative and refused.
    // With three slots the numbers 0 to 2 pass.
    const std::int32_t index = Int(node, 1);
    const auto& slots = Links().Sockets().Slots();
    if (index < 0 || index >= static_cast<std::int32_t>(slots.size())) {
        Failed("Socket index not valid!");
        return nullptr;
    }
    TBaseSocket* socket = slots[static_cast<std::size_t>(index)].get();
    // A number within range can still name an empty slot. The prefix ends in an open bracket, so
    // index 7 is reported as "ConnectSocket: The selected index (7) contains no socket."
    if (socket == nullptr) {
        Failed(prefix + std::to_string(index) + ") contains no socket.");
        return nullptr;
    }
    // Server sockets share the same slots, so the type has to be tested here; ClientParam relies
    // on this test for its unchecked cast.
    if (needClient && dynamic_cast<TClientSocket*>(socket) == nullptr) {
        Failed(prefix + std::to_string(index) + ") is no client side socket.");
        return nullptr;
    }
    return socket;
}

// The static_cast is valid because SocketParam, called with needClient true, returns either
// nullptr or a socket that passed the dynamic_cast. The table keeps ownership of the socket.
TClientSocket* ClientParam(TScriptNode* node, const char* prefix) {
    return static_cast<TClientSocket*>(SocketParam(node, prefix, true));
}

// Keeps Code as the last socket error: 0 for success, -1 otherwise.
long double SocketResult(int code) {
    gSocketLastError = code;
    return code == 0 ? 0 : -1;
}

// A whole decimal integer, else 0.
std::int32_t IntegerOfText(const std::string& text) {
    // The whole text must be consumed: "80" gives 80, while "80a", " 80", "+80", an empty text and
    // a number too large for 32 bits all give 0.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Parameter Index as a port: its number, or when that is 0, its text as an integer.
std::int32_t PortParam(TScriptNode* node, int index) {
    // A result of 0 means that neither the number nor the text gave a port; ConnectSocket refuses
    // it for the remote port and passes it on for the local one.
    std::string text;
    const std::int32_t port = Int(node, index, text);
    return port != 0 ? port : IntegerOfText(text);
}

std::string TextParam(TScriptNode* node, int index) {
    std::string text;
    return Text(node, index, text);
}

// Without parameters, or with a positive first one, a client socket is made, otherwise a server
// socket. The protocol is read only when there are exactly two parameters and is 1 in other cases.
long double CreateSocket(int, TScriptNode* node, std::string&) {
    const bool client = node->ParamCount == 0 || Num(node, 1) > 0;
    const std::int32_t protocol = node->ParamCount == 2 ? Int(node, 2) : 1;
    std::unique_ptr<TBaseSocket> socket;
    if (client)
        socket = Links().CreateClientSocket();
    else
        socket = Links().CreateServerSocket();
    if (socket == nullptr) return -1;
    // The code is kept even on success, so SocketError speaks of the new socket from here on. On a
    // positive code the socket is destroyed with its unique_ptr and never gets a number.
    gSocketLastError = socket->SetProtocol(protocol);
    if (gSocketLastError > 0) return -1;
    // The table takes over ownership; the number it returns is what the script passes to the other
    // socket routines.
    return Links().Sockets().Add(std::move(socket));
}

long double SetSocketOpt(int, TScriptNode* node, std::string&) {
    TBaseSocket* socket = SocketParam(node, "SetSockOpt: The selected index (", false);
    if (socket == nullptr) return -1;
    return SocketResult(socket->SetOption(Int(node, 2), Num(node, 3) > 0, true));
}

long double ConnectSocket(int, TScriptNode* node, std::string&) {
    TClientSocket* socket = ClientParam(node, "ConnectSocket: The selected index (");
    if (socket == nullptr) return -1;
    const std::string host = TextParam(node, 2);
    const std::int32_t port = PortParam(node, 3);
    // The local port is optional and 0 when left out. It is fetched before the remote port is
    // checked, so code in parameter 4 runs even when the call is then refused.
    const std::int32_t localPort = node->ParamCount >= 4 ? PortParam(node, 4) : 0;
    if (port == 0) return Failed("ConnectSocket: Specified invalid in port number.");
    return SocketResult(socket->Connect(host, port, localPort));
}

long double SocketSend(int, TScriptNode* node, std::string&) {
    TClientSocket* socket = ClientParam(node, "SocketSend: The selected index (");
    if (socket == nullptr) return -1;
    const std::string text = TextParam(node, 2);
    // Left-out destination parameters become an empty host and port 0.
    const std::string host = node->ParamCount >= 3 ? TextParam(node, 3) : "";
    const std::int32_t port = node->ParamCount >= 4 ? Int(node, 4) : 0;
    return SocketResult(socket->SendText(text, host, port));
}

long double SocketRecv(int, TScriptNode* node, std::string& result) {
    TClientSocket* socket = ClientParam(node, "SocketRecv: The selected index (");
    if (socket == nullptr) return -1;
    // A negative length is raised to 0, the same value a call without the parameter passes.
    const std::int32_t maxLength = node->ParamCount >= 2 ? std::max(Int(node, 2), 0) : 0;
    // The received text is the text result of the call, while the number only tells success (0)
    // from failure (-1).
    return SocketResult(socket->ReceiveText(result, maxLength));
}

long double SetSockBufferSize(int, TScriptNode* node, std::string&) {
    TBaseSocket* socket = SocketParam(node, "SetSockBufferSize: The selected index (", false);
    if (socket == nullptr) return -1;
    // A positive parameter 2 selects the receive buffer, zero or a negative value the send buffer.
    const bool receive = Num(node, 2) > 0;
    const std::int32_t size = Int(node, 3);
    return SocketResult(receive ? socket->SetReceiveBufferSize(size) : socket->SetSendBufferSize(size));
}

long double DisconnectSocket(int, TScriptNode* node, std::string&) {
    TClientSocket* socket = ClientParam(node, "disconnectsocket: The selected index (");
    if (socket == nullptr) return -1;
    // The socket keeps its slot and its number after this; FreeSocket is the call that gives up
    // the slot.
    return SocketResult(socket->Disconnect());
}

// Works for client and server sockets alike. The result is 0 in every case, and the last socket
// error is not changed.
long double FreeSocket(int, TScriptNode* node, std::string&) {
    Links().Sockets().Remove(Int(node, 1));
    return 0;
}

long double TranslateSocketError(int, TScriptNode* node, std::string& result) {
    // Without a parameter the code of the last operation is translated; reading it does not reset
    // it.
    const std::int32_t code = node->ParamCount >= 1 ? Int(node, 1) : gSocketLastError;
    result = Links().SocketErrorText(code);
    return 0;
}

long double SocketRecvFrom(int, TScriptNode* node, std::string& result) {
    TClientSocket* socket = ClientParam(node, "SocketRecvFrom: The selected index (");
    if (socket == nullptr) return -1;
    // Only asks the socket for an address, so the last socket error is left unchanged.
    result = socket->LastSenderAddress();
    return 0;
}

long double SocketError(int, TScriptNode*, std::string&) {
    return gSocketLastError;
}

// Has three answers: 1 when connected, 0 when not, -1 when the number names no client socket. A
// script should therefore compare with 1 instead of testing for nonzero.
long double SocketIsConnected(int, TScriptNode* node, std::string&) {
    TClientSocket* socket = ClientParam(node, "SocketIsConnected: The selected index (");
    if (socket == nullptr) return -1;
    const long double timeout = node->ParamCount >= 2 ? Num(node, 2) : kDefaultConnectTimeoutSeconds;
    return socket->IsConnected(static_cast<double>(timeout)) ? 1 : 0;
}

// --- Listening atoms and the posting client ---

long double SocketStartListen(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    std::string text;
    const std::int32_t port = Int(node, 2, text);
    // The link takes the port as text. A port given as text is passed unchanged, a port given as
    // the number 8080 becomes "8080".
    return Links().Web().LinkStartListen(atom, text.empty() ? std::to_string(port) : text) ? 1 : 0;
}

long double SocketStopListen(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return Links().Web().LinkStopListen(atom) ? 1 : 0;
}

long double SocketPost(int, TScriptNode* node, std::string&) {
    const std::string text = TextParam(node, 1);
    const std::string host = TextParam(node, 2);
    // A port given as a number counts as its text; an empty text or a missing port takes the default.
    std::string port;
    const long double number = Num(node, 3, port);
    // Text wins over the number, which is rounded: 8080.4 without a text becomes "8080".
    if (port.empty() && number != 0) port = std::to_string(std::lround(number));
    return Links().Web().LinkSocketPost(text, host, port) ? 1 : 0;
}

// Answers 0 whether or not the atom resolves; the text parameter is evaluated only when it does.
long double SendToLastSender(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    Links().Web().LinkSendToLastSender(atom, TextParam(node, 2));
    return 0;
}

// Parameter Index as the posting client's port: a text must be a whole decimal number (an error
// otherwise); a number is rounded.
bool ClientPortParam(TScriptNode* node, int index, std::int32_t& port) {
    // Stricter than PortParam, which turns unreadable text into 0: here "80a" is reported and the
    // caller has to stop. The caller's port is written only on success.
    std::string text;
    const long double number = Num(node, index, text);
    if (text.empty()) {
        port = static_cast<std::int32_t>(std::lround(number));
        return true;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        ReportBuiltinError(node, "'" + text + "' is not a valid integer value");
        return false;
    }
    port = value;
    return true;
}

long double SocketOpenClient(int, TScriptNode* node, std::string&) {
    const std::string host = TextParam(node, 1);
    std::int32_t port = 0;
    // A bad port has already been reported, so the client is simply not opened; the result is 0
    // either way.
    if (ClientPortParam(node, 2, port)) Links().Web().SocketOpenClient(host, port);
    return 0;
}

long double SocketWriteClient(int, TScriptNode* node, std::string&) {
    const std::string text = TextParam(node, 1);
    const std::string host = node->ParamCount >= 2 ? TextParam(node, 2) : "";
    std::int32_t port = 0;
    // An unreadable port ends the call with 0 before anything is written.
    if (node->ParamCount >= 3 && !ClientPortParam(node, 3, port)) return 0;
    // A text that cannot be delivered answers -1, as a failed script socket does, not its length.
    const bool written = Links().Web().SocketWriteClient(text, node->ParamCount >= 2 ? &host : nullptr,
                                                         node->ParamCount >= 3 ? &port : nullptr);
    return written ? static_cast<long double>(text.size()) : -1;
}

long double SocketCloseClient(int, TScriptNode*, std::string&) {
    Links().Web().SocketCloseClient();
    return 0;
}

long double SocketLinkAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    // Reached only with a resolved atom, so a failed lookup answers 0 and leaves the earlier link
    // in place.
    Links().Web().SetClientSocketAtom(atom);
    return 1;
}

long double LocalIP(int, TScriptNode*, std::string& result) {
    result = Links().Web().LinkGetLocalIP();
    return 0;
}

// --- Mail, FTP and HTTP ---

long double MailSend(int, TScriptNode* node, std::string&) {
    std::string texts[11];
    // Parameter k + 1 fills texts[k]. The loop evaluates the parameters from first to last, an
    // order C++ does not promise for the arguments of a single call.
    for (int k = 0; k < 11; ++k)
        texts[k] = TextParam(node, k + 1);
    return Links().Web().LinkMailSend(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                                      texts[7], texts[8], texts[9], texts[10])
               ? 1
               : 0;
}

// LinkMailOperation with the host, port, user and password of parameters First to First + 3.
std::string MailOperation(TScriptNode* node, int operation, std::int32_t number, int first) {
    // The reply comes back through this text. The account parameters start after those of the
    // operation itself: MailRead passes first = 3, so host, port, user and password are parameters
    // 3 to 6.
    std::string text;
    Links().Web().LinkMailOperation(operation, number, TextParam(node, first), TextParam(node, first + 1),
                                    TextParam(node, first + 2), TextParam(node, first + 3), text);
    return text;
}

long double MailCount(int, TScriptNode* node, std::string&) {
    // Counting has no message number, so 0 is passed and the account starts at parameter 1. The
    // reply is text and is converted to the number returned.
    return StrToFloatDot(MailOperation(node, kMailCount, 0, 1));
}

long double MailSummary(int, TScriptNode* node, std::string& result) {
    const std::int32_t number = Int(node, 1);
    result = MailOperation(node, kMailOverview, number, 2);
    return 0;
}

long double MailRead(int, TScriptNode* node, std::string& result) {
    const std::int32_t number = Int(node, 1);
    // Any nonzero parameter 2 selects the variant with the id, which is an operation code of its
    // own.
    const bool withId = Num(node, 2) != 0;
    result = MailOperation(node, withId ? kMailReadWithId : kMailRead, number, 3);
    return 0;
}

long double MailDelete(int, TScriptNode* node, std::string& result) {
    const std::int32_t number = Int(node, 1);
    result = MailOperation(node, kMailDelete, number, 2);
    return 0;
}

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Both directions read the same layout: parameters 1 to 3 go to the link as they are, 4 is the
// source and 5 the destination.
long double Transfer(TScriptNode* node, int direction) {
    std::string source = ForwardSlashes(TextParam(node, 4));
    // Spaces are replaced in the source only, so "my data\a b.txt" becomes "my_data/a_b.txt"; a
    // destination keeps its spaces.
    std::replace(source.begin(), source.end(), ' ', '_');
    const std::string destination = ForwardSlashes(TextParam(node, 5));
    return Links().Web().LinkFtpTransfer(TextParam(node, 1), TextParam(node, 2), TextParam(node, 3), source,
                                         destination, direction)
               ? 1
               : 0;
}

long double Download(int, TScriptNode* node, std::string&) {
    return Transfer(node, kDownload);
}

long double Upload(int, TScriptNode* node, std::string&) {
    return Transfer(node, kUpload);
}

long double GetHttp(int, TScriptNode* node, std::string&) {
    // The current atom goes along with the request, or nullptr when the interpreter has no atom
    // handler. The result of 0 says nothing about the outcome.
    TAtomHandler* context = gInterpreter->Atoms;
    Links().Web().LinkHttpGet(TextParam(node, 1), TextParam(node, 2), TextParam(node, 3), TextParam(node, 4),
                              context != nullptr ? context->CurrentAtom : nullptr);
    return 0;
}

long double SendMail(int, TScriptNode*, std::string&) {
    gInterpreter->ReportError("This command is no longer supported. Use Mailsend instead");
    return 0;
}

// Shared by two table entries; it does not look at the parameters of the call.
long double NoEffect(int, TScriptNode*, std::string&) {
    return 0;
}

// The number in a row selects the function table entry that gets the routine. Rows are grouped by
// subject, not sorted by number.
const TFunctionTableRow kNetworkRoutines[] = {
    {977, CreateSocket},       {978, SetSocketOpt},         {979, ConnectSocket},
    {980, SocketSend},         {981, SocketRecv},           {982, SetSockBufferSize},
    {983, DisconnectSocket},   {984, FreeSocket},           {985, TranslateSocketError},
    {988, SocketRecvFrom},     {990, SocketError},          {991, SocketIsConnected},
    {603, SocketStartListen},  {604, SocketStopListen},     {605, SocketPost},
    {989, SendToLastSender},   {834, SocketOpenClient},     {835, SocketWriteClient},
    {833, SocketCloseClient},  {1131, SocketLinkAtom},      {606, MailSend},
    {607, MailCount},          {608, MailSummary},          {609, MailRead},
    {610, MailDelete},         {415, Download},             {643, Upload},
    {698, GetHttp},            {767, LocalIP},              {414, SendMail},
    {769, NoEffect},           {775, NoEffect}, // HttpCancel, MessageControl
};

} // namespace

void RegisterNetworkBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kNetworkRoutines);
}

} // namespace kq
