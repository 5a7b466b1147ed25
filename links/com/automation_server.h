#pragma once
// The automation object on D-Bus: kq serves TKQApp under a well-known bus name, the ProgID of its
// class, with the interface IKQApp, at the object path /KQApp and at /KQ/KQApp, the path that the
// ProgID names for late-bound calls. Calls arrive through Qt's event processing on the main thread,
// so a call that comes while a script lets events run is served at once, nested in it. The object
// answers from the moment it is registered; calls of other programs that come before the program has
// started wait, in their order, and are served once it has. A call of this process's own (a script
// of kq calling its own object) is served at once, at start-up as later.

#include <QDBusConnection>

#include <memory>

class QTimer;

namespace kq::links {

inline constexpr const char* kAutomationBusName = "KQ.KQApp";
inline constexpr const char* kAutomationObjectPath = "/KQApp";
inline constexpr const char* kAutomationInterface = "KQ.IKQApp";

class TKQAppObject;

// Serves the object on Connection while it lives. The bus name is queued behind a kq that already
// holds it, and passes on when that one ends.
class TAutomationServer {
public:
    explicit TAutomationServer(QDBusConnection connection);
    ~TAutomationServer();
    TAutomationServer(const TAutomationServer&) = delete;
    TAutomationServer& operator=(const TAutomationServer&) = delete;

    // False when the object or the bus name could not be registered.
    bool Registered() const { return Registered_; }
    // The program has started: the calls that waited are answered now, later ones at once.
    void StartServing();
    // The program ends before it served (its start-up script called Exit): the calls that waited,
    // and any that still come, are answered with an error that says so.
    void EndServing();
    // From now on the program ends, as Exit ends it, when the bus goes away.
    void EndWithTheBus();

private:
    QDBusConnection Connection_;
    std::unique_ptr<TKQAppObject> Object_;
    bool Registered_ = false;
    std::unique_ptr<QTimer> BusGone_;
};

// The server of kq on the session bus. Without a session bus there is none; only a run started to
// serve automation (Embedding) says so, on standard error. A failed registration shows "ActiveX
// registration failed" and the program goes on without it. A run started to serve automation ends
// when its bus goes away.
std::unique_ptr<TAutomationServer> StartAutomationServer(bool embedding);

} // namespace kq::links
