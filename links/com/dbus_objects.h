#pragma once
// Automation objects over the session bus: an object is a bus name and an object path. Scripts see
// it by a number from the table of live objects; a number that names no live object names none.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QDBusMessage>
#include <QVariantList>

#include "kernel/script/script_variable.h"
#include "links/com/bus_names.h"
#include "links/com/dbus_interfaces.h"

namespace kq::links {

// An object belongs to the process it was made on: Service is that process's unique bus name, so
// that once the process has left no other program that takes over its well-known Name answers in
// its place.
class TDBusObject : public TInterfaceObject {
public:
    TDBusObject(std::int32_t number, std::string service, std::string path, std::string name)
        : TInterfaceObject(number), Service(std::move(service)), Path(std::move(path)), Name(std::move(name)) {}

    // What the object offers, asked once; raises EDBusCallError.
    const TDBusNode& Describe();
    // The member of that name in any of its own interfaces (ASCII case ignored), with its interface.
    const TDBusMember* FindMember(const std::string& name, std::string& interfaceName);

    // False once the process that serves the object has left the bus.
    bool Alive() const;

    const std::string Service;
    const std::string Path;
    const std::string Name; // the program identifier's bus name, for messages

private:
    std::optional<TDBusNode> Node_;
};

using PDBusObject = std::shared_ptr<TDBusObject>;

// Calls Member of Interface on the object Path of Service and gives the reply; raises EDBusCallError
// with the text of an error reply, and without sending anything when one of the names is malformed.
// The call waits as long as the peer works on it, until it answers or leaves the bus: a peer may
// well be another program running a long script. Meanwhile the program's windows are painted and
// the break key ends the wait (EBreakEndedWait). A service that this process owns itself (kq driving its
// own automation object) is called in this process, at once: over the bus the call would wait for
// the main thread that waits for its answer.
QDBusMessage CallBusObject(const std::string& service, const std::string& path,
                           const std::string& interfaceName, const std::string& member,
                           const QVariantList& arguments = {});

// The unique name of the connection that owns the bus name Name now; empty when none does.
std::string BusNameOwner(const std::string& name);

// The introspection XML of Path on Service; raises EDBusCallError.
std::string IntrospectObject(const std::string& service, const std::string& path);

class TDBusObjects {
public:
    // An object for Service and Path (of the program Name) with a number never handed out before.
    PDBusObject Add(const std::string& service, const std::string& path, const std::string& name);
    // The live object with that number; none for any other number.
    PDBusObject Find(long double number);

private:
    std::map<std::int32_t, std::weak_ptr<TDBusObject>> Objects_;
    std::int32_t Next_ = 1;
};

// The object path that a program identifier without a path names: the bus name with "/" for ".",
// after a leading "/" ("org.example.Sheet" names "/org/example/Sheet").
std::string DefaultObjectPath(const std::string& busName);

// The object named by a program identifier: a bus name, optionally followed by its object path
// ("org.example.Sheet/org/example/Sheet"); without a path, its DefaultObjectPath.
// Asks the bus for it (which starts an activatable service); the object belongs to the process that
// answered. Raises EDBusCallError.
PDBusObject CreateDBusObject(TDBusObjects& objects, const std::string& progID);

} // namespace kq::links
