/*
 * Turns script calls into operations on numbered serial ports and on the RCX link, both reached
 * through Links(). A handler reads its parameters from the node, makes one call on the link and
 * turns the answer into a number and a result text. The result string also serves as working space
 * while parameters are evaluated, so it is cleared or overwritten as the last step. Nothing is
 * kept here between calls; open ports and listen scripts are the link's business.
 */
#include "builtins/serial_ports.h"

#include <cstdint>

#include "kernel/script/builtin_support.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// Clearing here keeps the text of a parameter, left in result by its evaluation, from being
// returned next to the 1 or 0.
long double Flag(bool value, std::string& result) {
    result.clear();
    return value ? 1 : 0;
}

// The text becomes the result; its length in bytes is the number.
long double TextResult(std::string text, std::string& result) {
    result = std::move(text);
    return static_cast<long double>(result.size());
}

// A built-in whose one parameter is the port and whose result is the operation's answer.
template <bool (SerialPorts::*Operation)(int)> long double PortFlag(int, TScriptNode* node, std::string& result) {
    // The port is evaluated and the operation run before Flag is entered, so its clearing of
    // result comes after both.
    return Flag((Links().Serial().*Operation)(Int(node, 1, result)), result);
}

template <std::string (SerialPorts::*Operation)(int)>
long double PortText(int, TScriptNode* node, std::string& result) {
    return TextResult((Links().Serial().*Operation)(Int(node, 1, result)), result);
}

// The script is copied into its own string, so clearing result afterwards does not touch it.
long double CommStartListen(int, TScriptNode* node, std::string& result) {
    const std::int32_t port = Int(node, 1, result);
    const std::int32_t interval = Int(node, 2, result);
    const std::string script = Text(node, 3, result);
    return Flag(Links().Serial().CommStartListenPort(port, interval, script), result);
}

// The number tells whether the write succeeded, not how many bytes went out.
long double CommWrite(int, TScriptNode* node, std::string& result) {
    const std::int32_t port = Int(node, 1, result);
    const std::string text = Text(node, 2, result);
    return Flag(Links().Serial().CommWritePort(port, text), result);
}

// The values go to the link in script order and without a range check here.
long double CommSettings(int, TScriptNode* node, std::string& result) {
    const std::int32_t port = Int(node, 1, result);
    const std::int32_t baud = Int(node, 2, result);
    const std::int32_t dataBits = Int(node, 3, result);
    const std::int32_t stopBits = Int(node, 4, result);
    const std::int32_t parity = Int(node, 5, result);
    return Flag(Links().Serial().CommSetPortSettings(port, baud, dataBits, stopBits, parity), result);
}

// The parameters are the handshake values; the link evaluates them one by one as it sends them.
long double RCXOpen(int paramCount, TScriptNode* node, std::string& result) {
    const bool linked = Links().Rcx().RcxOpen(paramCount, node);
    if (!linked) AddTraceLine("Could not initialize RCX", true);
    return Flag(linked, result);
}

// The cast keeps the low 8 bits of the parameter: 300 is sent as 44 and -1 as 255.
long double RCXSend(int, TScriptNode* node, std::string& result) {
    const bool sent = Links().Rcx().RcxSendByte(static_cast<std::uint8_t>(Int(node, 1, result)));
    if (!sent) AddTraceLine("Could not send to RCX", true);
    return Flag(sent, result);
}

// The answer is 1 in every case, as no outcome of the closing is looked at.
long double RCXClose(int, TScriptNode*, std::string& result) {
    Links().Rcx().RcxClose();
    return Flag(true, result);
}

// A byte gives 0 to 255 and no byte gives -1, so a received 0 stays distinct from nothing
// received.
long double RCXReceive(int, TScriptNode*, std::string& result) {
    std::uint8_t value = 0;
    const bool received = Links().Rcx().RcxReadByte(value);
    result.clear();
    return received ? value : -1;
}

const TFunctionTableRow kSerialPortRoutines[] = {
    {717, PortFlag<&SerialPorts::CommOpenPort>},
    {718, PortFlag<&SerialPorts::CommClosePort>},
    {719, CommStartListen},
    {720, PortFlag<&SerialPorts::CommStopListenPort>},
    {721, CommWrite},
    {722, PortText<&SerialPorts::CommReadPort>},
    {723, CommSettings},
    {724, PortText<&SerialPorts::CommPortResult>},
    {1250, RCXOpen},
    {1251, RCXSend},
    {1252, RCXClose},
    {1253, RCXReceive},
};

} // namespace

void RegisterSerialPortBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kSerialPortRoutines);
}

} // namespace kq
