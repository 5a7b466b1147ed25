#pragma once
// The automation object on D-Bus: kq serves TKQApp at one object path under a well-known bus name, the
// ProgID of its class, with the interface IKQApp. Calls arrive through Qt's event processing on the
// main thread, so a call that comes while a script lets events run is served at once, nested in it.
// The object answers from the moment it is registered; calls that come before the program has
// started wait, in their order, and are served once it has.

#include <QDBusConnection>

#include <memory>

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

private:
    QDBusConnection Connection_;
    std::unique_ptr<TKQAppObject> Object_;
    bool Registered_ = false;
};

// The server of kq on the session bus. Without a session bus there is none; only a run started to
// serve automation (Embedding) says so, on standard error. A failed registration shows "ActiveX
// registration failed" and the program goes on without it.
std::unique_ptr<TAutomationServer> StartAutomationServer(bool embedding);

} // namespace kq::links
