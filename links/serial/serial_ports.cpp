#include "links/serial/serial_ports.h"

#include <QTimer>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kernel/services/service_registry.h"
#include "links/serial/custom_baud.h"
#include "links/serial/device_file.h"
#include "links/serial/port_devices.h"

namespace kq::links {

namespace {

constexpr int kMaxPiece = 1024;
constexpr std::size_t kInitialPorts = 8;
// A write waits this long, beyond twice the time the text takes on the line, before it fails: a port
// held by flow control or a peer that reads nothing must not stop the program for good.
constexpr int kWriteGraceMs = 5000;
constexpr int kBitsPerByte = 10; // start, 8 data and a stop bit; enough for every frame

int WriteTimeoutMs(int fd, std::size_t size) {
    const int baud = DeviceBaud(fd);
    const long long lineMs = baud > 0 ? static_cast<long long>(size) * kBitsPerByte * 1000 / baud : 0;
    return static_cast<int>(std::min<long long>(kWriteGraceMs + 2 * lineMs, 0x7fffffff));
}

void SetRts(int fd, bool on) {
    int bits = TIOCM_RTS;
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits); // a device without modem lines (a pty) refuses: no matter
}

// Waits until the driver's transmit queue is empty, or until TimeoutMs have passed.
void WaitTransmitted(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Puts Line on the device: the termios flags, and a baud rate termios has no name for by number.
void ApplyLine(int fd, const TLineSettings& line) {
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0) return;
    PutLineSettings(attributes, line);
    ::tcsetattr(fd, TCSANOW, &attributes);
    if (DeviceBaud(fd) != line.Baud) SetCustomBaud(fd, line.Baud);
}

// The line the device reports; baud 0 when it cannot tell.
TLineSettings LineOfDevice(int fd) {
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0) return {};
    TLineSettings line = LineSettingsOf(attributes);
    line.Baud = DeviceBaud(fd);
    return line;
}

std::string ReadPiece(int fd, int waiting) {
    std::string piece(static_cast<std::size_t>(std::min(waiting, kMaxPiece)), '\0');
    const ssize_t got = ::read(fd, piece.data(), piece.size());
    piece.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return piece;
}

} // namespace

TComm::TComm() {
    Ports_.reserve(kInitialPorts);
}

TComm::~TComm() {
    for (const auto& port : Ports_) Close(*port);
}

void TComm::InitSerialPorts(std::function<void(const std::string&, std::string&)> evaluator) {
    Evaluator_ = std::move(evaluator);
}

TCommPort* TComm::FindPort(int number) {
    for (const auto& port : Ports_)
        if (port->Number == number) return port.get();
    return nullptr;
}

TCommPort& TComm::GetPort(int number) {
    if (TCommPort* port = FindPort(number)) return *port;
    auto port = std::make_unique<TCommPort>();
    port->Number = number;
    Ports_.push_back(std::move(port));
    return *Ports_.back();
}

bool TComm::IsListening(int number) {
    const TCommPort* port = FindPort(number);
    return port != nullptr && IsListening(*port);
}

bool TComm::IsListening(const TCommPort& port) const {
    return port.Fd >= 0 && port.Timer != nullptr && port.Timer->isActive() && Evaluator_;
}

// Until the script has set the line, the device keeps the parameters it has.
void TComm::Open(TCommPort& port) {
    Close(port);
    const std::optional<std::string> device = PortDevice(Settings(), port.Number);
    if (!device) return;
    port.Fd = OpenExclusive(*device, 0, true);
    if (port.Fd < 0) return;
    MakeRaw(port.Fd);
    if (port.Line.Baud > 0 && port.Line.DataBits > 0) ApplyLine(port.Fd, port.Line);
}

void TComm::Close(TCommPort& port) {
    StopListening(port);
    CloseExclusive(port.Fd);
}

// The timer may be the one whose poll is running: it goes once that poll has returned.
void TComm::StopListening(TCommPort& port) {
    if (port.Timer == nullptr) return;
    port.Timer->stop();
    port.Timer->deleteLater();
    port.Timer = nullptr;
}

bool TComm::CommOpenPort(int number) {
    Open(GetPort(number));
    return true;
}

bool TComm::CommClosePort(int number) {
    TCommPort* port = FindPort(number);
    if (port == nullptr) return false;
    Close(*port);
    return true;
}

bool TComm::CommStartListenPort(int number, int intervalMs, const std::string& script) {
    TCommPort* port = FindPort(number);
    if (port == nullptr || port->Fd < 0) return false;
    StopListening(*port);
    port->Interval = intervalMs;
    port->ListenScript = script;
    if (Evaluator_) {
        port->Timer = new QTimer(&TimerOwner_);
        QObject::connect(port->Timer, &QTimer::timeout, &TimerOwner_, [this, port] { Poll(*port); });
        port->Timer->setInterval(intervalMs);
        port->Timer->start();
    }
    return IsListening(*port);
}

bool TComm::CommStopListenPort(int number) {
    TCommPort* port = FindPort(number);
    if (port == nullptr) return false;
    StopListening(*port);
    return true;
}

bool TComm::CommWritePort(int number, const std::string& text) {
    TCommPort* port = FindPort(number);
    if (port == nullptr || port->Fd < 0) return false;
    const int timeoutMs = WriteTimeoutMs(port->Fd, text.size());
    SetRts(port->Fd, true);
    const bool written = WriteWithin(port->Fd, text.data(), text.size(), timeoutMs);
    if (written) WaitTransmitted(port->Fd, timeoutMs);
    SetRts(port->Fd, false);
    return written;
}

std::string TComm::CommReadPort(int number) {
    TCommPort* port = FindPort(number);
    if (port == nullptr || port->Fd < 0) return "";
    const int waiting = WaitingBytes(port->Fd);
    return waiting > 0 ? ReadPiece(port->Fd, waiting) : "";
}

bool TComm::CommSetPortSettings(int number, int baud, int dataBits, int stopBits, int parity) {
    TCommPort& port = GetPort(number);
    if (port.Fd < 0) return false;
    const TLineSettings wanted{baud, dataBits, stopBits, parity};
    ApplyLine(port.Fd, wanted);
    port.Line = LineOfDevice(port.Fd);
    return port.Line == wanted;
}

std::string TComm::CommPortResult(int number) {
    return GetPort(number).CurrentPiece;
}

// The script may close, re-open or stop the port: the port object stays, and a closed one has nothing
// waiting, which ends the loop.
void TComm::Poll(TCommPort& port) {
    if (port.Busy) return;
    port.Busy = true;
    int waiting = 0;
    do {
        waiting = WaitingBytes(port.Fd);
        if (waiting == 0) break;
        const std::string piece = ReadPiece(port.Fd, waiting);
        if (piece.empty()) break; // a failed device: asking again would not end
        if (!Evaluator_ || port.ListenScript.empty()) continue;
        port.CurrentPiece = piece;
        std::string result;
        Evaluator_(std::string(port.ListenScript), result);
        port.CurrentPiece.clear();
    } while (waiting != 0);
    port.Busy = false;
}

} // namespace kq::links
