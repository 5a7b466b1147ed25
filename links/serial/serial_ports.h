#pragma once
// Serial ports for scripts (gComm): port objects by number, opened on the device file the port
// device table names, with their line parameters, writes, reads and a poll timer on the Qt event
// loop that runs the listen script once for every piece of at most 1024 bytes that arrives.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/link_services.h"
#include "links/serial/line_settings.h"

class QTimer;

namespace kq::links {

// A port object. It lives from the first time its number is named until the program ends; closing
// keeps it and its settings.
struct TCommPort {
    int Number = 0;
    int Fd = -1;        // -1 while closed
    TLineSettings Line; // all 0 until the script sets them: the device keeps its own
    int Interval = 1000;
    std::string ListenScript;
    std::string CurrentPiece; // the piece the listen script is run for, empty otherwise
    QTimer* Timer = nullptr;  // created on the first listen, gone when listening stops
    bool Busy = false;        // a poll (or the script it started) is running
};

class TComm : public SerialPorts {
public:
    TComm();
    ~TComm() override;
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    void InitSerialPorts(std::function<void(const std::string& text, std::string& result)> evaluator) override;
    bool CommOpenPort(int port) override;
    bool CommClosePort(int port) override;
    bool CommStartListenPort(int port, int intervalMs, const std::string& script) override;
    bool CommStopListenPort(int port) override;
    bool CommWritePort(int port, const std::string& text) override;
    std::string CommReadPort(int port) override;
    bool CommSetPortSettings(int port, int baud, int dataBits, int stopBits, int parity) override;
    std::string CommPortResult(int port) override;

    // The port is open and its poll timer runs; false for a number without port object.
    bool IsListening(int number);

private:
    bool IsListening(const TCommPort& port) const;
    TCommPort* FindPort(int number);
    TCommPort& GetPort(int number);
    void Open(TCommPort& port);
    void Close(TCommPort& port);
    void StopListening(TCommPort& port);
    void Poll(TCommPort& port);

    QObject TimerOwner_; // the parent of the poll timers
    std::vector<std::unique_ptr<TCommPort>> Ports_;
    std::function<void(const std::string&, std::string&)> Evaluator_;
};

} // namespace kq::links
