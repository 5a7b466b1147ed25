/*
 * Answers calls on the links with a failure value and, in nearly all cases, a notice. The texts go
 * to the reporter shared by the links, which lets a repeated text pass in silence; the RCX link
 * traces directly instead. Where these bodies take an output text they overwrite it, so that the
 * caller cannot mistake its old content for a result.
 */
#include "kernel/services/headless_link_services.h"

#include <cstdlib>

#include "kernel/services/trace.h"

namespace kq {

bool HeadlessSerialPorts::CommOpenPort(int port) {
    Ports_[port] = false; // the port object exists; the device is not open
    Unavailable();
    // True although no device was opened: the entry made above lets a later CommClosePort or
    // CommStopListenPort succeed. After CommOpenPort(3), closing 3 gives true and closing 4, never
    // opened, gives false.
    return true;
}

bool HeadlessSerialPorts::Unavailable() {
    Reporter_.Report("Serial ports are");
    return false;
}

int HeadlessDde::DdeOpenConversation(const std::string&, const std::string&) {
    Reporter_.Report("DDE is");
    return 0;
}

bool HeadlessOle::Unavailable() {
    Reporter_.Report("OLE and automation objects are");
    return false;
}

PInterfaceObject HeadlessOle::CreateOleObject(const std::string&) {
    Unavailable();
    return nullptr;
}

long double HeadlessOle::OleDispatchCommand(TScriptNode*, std::string& text) {
    Unavailable();
    text.clear();
    return 0;
}

std::string HeadlessOle::VariantToString(const TVariant&) {
    Unavailable();
    return "";
}

bool HeadlessDatabase::Unavailable() {
    Reporter_.Report("Databases are");
    return false;
}

// Gives no notice of its own; ConnectDatabase, ConnectAlias and OpenDataSet do that.
bool HeadlessDatabase::GetCell(int, int, std::string& text) {
    text.clear();
    return false;
}

std::unique_ptr<TOPCServer> HeadlessOpc::CreateServer(bool, int) {
    Reporter_.Report("OPC servers are");
    return nullptr;
}

std::string HeadlessOpc::BrowseConfiguration(const std::string&, const std::string&, const std::string&) {
    Reporter_.Report("The OPC browser is");
    return "";
}

bool HeadlessWeb::Unavailable() {
    // A whole sentence, because ReportOnStandardError adds nothing to it, while Report appends its
    // own ending.
    Reporter_.ReportOnStandardError("Internet links are not available: this program was built without its internet module.");
    return false;
}

std::string HeadlessWeb::LinkGetLocalIP() {
    Unavailable();
    return "";
}

void HeadlessWeb::LinkMailOperation(int, int, const std::string&, const std::string&, const std::string&,
                                    const std::string&, std::string& text) {
    Unavailable();
    text = "Error";
}

void HeadlessWeb::WebTrace(const std::string& text) { AddTraceLine(text, false); }

bool HeadlessRcx::RcxOpen(int, TScriptNode*) {
    // Traced on each call, since this class holds no reporter to drop repeats.
    AddTraceLine("Could not create RCX link. Another program already connected?", true);
    return false;
}

std::unique_ptr<TClientSocket> HeadlessLinkServices::CreateClientSocket() {
    // Same text as in CreateServerSocket, so a script that tries both gets one notice.
    Reporter_.Report("Script sockets are");
    return nullptr;
}

std::unique_ptr<TServerSocket> HeadlessLinkServices::CreateServerSocket() {
    Reporter_.Report("Script sockets are");
    return nullptr;
}

std::string HeadlessLinkServices::SocketErrorText(int code) {
    // A code and its negative give the same text, and the default text shows the number without
    // its sign.
    switch (std::abs(code)) {
    case kSocketBadProtocol:
        return "Invalid protocol type choosen, see CreateSocket Q7Script help for a list of all protocols.";
    case kSocketNotDatagram:
        return "An address can only be given when sending on a datagram (UDP) socket.";
    case kSocketNotTcp:
        return "This option can only be used with a TCP/IP socket.";
    case kSocketBadOption:
        return "You've chosen an invalid socket option.";
    default:
        return "Socket error " + std::to_string(std::abs(code)) + ".";
    }
}

} // namespace kq
