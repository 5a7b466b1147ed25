#pragma once
// The D-Bus interface descriptions that stand in for type information: what introspection of an
// object answers and what the interface files of the dbus-1/interfaces folders hold.

#include <string>
#include <vector>

class QString;

namespace kq::links {

struct TDBusArgument {
    std::string Name;
    std::string Type; // D-Bus signature
    bool Out = false;
};

enum class TDBusMemberKind { Method, Property, Signal };

struct TDBusMember {
    TDBusMemberKind Kind = TDBusMemberKind::Method;
    std::string Name;
    std::vector<TDBusArgument> Arguments; // methods and signals
    std::string Type;                     // properties
    bool Readable = true, Writable = false;
    std::string Documentation;            // the "org.freedesktop.DBus.DocString" annotation
};

struct TDBusInterface {
    std::string Name;
    std::vector<TDBusMember> Members;
};

struct TDBusNode {
    std::vector<TDBusInterface> Interfaces;
    std::vector<std::string> Children; // relative names of child nodes
};

// Reads introspection XML; a document that does not read gives what was read before the fault.
TDBusNode ParseIntrospection(const QString& xml);

// True for the interfaces every object offers (Introspectable, Properties, Peer ...).
bool IsStandardInterface(const std::string& name);

// The type text of a D-Bus signature in the words of the variant types ("Long", "String" ...).
std::string DBusTypeText(const std::string& signature);

} // namespace kq::links
