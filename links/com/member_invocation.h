#pragma once
// One member call of a late-bound path on a bus object: a property read or assignment through
// org.freedesktop.DBus.Properties, or a method call with the path's arguments converted to the
// method's argument types. Arguments left out are sent as the zero value of their type, a variant
// argument as a variant holding an empty array of variants; arguments missing at the end count as
// left out. The last out argument of a method that is not named like one of its in arguments is the
// result; its other out arguments are written back to the script variables given at their places
// among the in arguments (an out argument named like an in argument at that in argument's place).

#include <string>

#include "links/com/dbus_objects.h"
#include "links/com/ole_path.h"

namespace kq::links {

// The value assigned to the last member of a path.
struct TOleAssignValue {
    enum class TKind { Number, Text, Object } Kind = TKind::Number;
    long double Number = 0;
    std::string Text;
    PInterfaceObject Object;
};

struct TOleResult {
    enum class TKind { Empty, Number, Text, Object, Unsupported } Kind = TKind::Empty;
    long double Number = 0;
    std::string Text;
    std::string ObjectPath; // on the same bus name as the object called
};

// A member name the object does not know.
class EUnknownMember : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls Call on Object, assigning Value when it is given; raises EUnknownMember and EDBusCallError.
TOleResult InvokeMember(TDBusObject& object, const TOleMemberCall& call, const TOleAssignValue* value);

} // namespace kq::links
