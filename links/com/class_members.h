#pragma once
// What the object browser lists of a type library: its classes (interfaces) and their members.

#include <string>
#include <vector>

#include "links/com/dbus_interfaces.h"

namespace kq::links {

struct TClassItem {
    std::string Name; // without a leading underscore
    int Index = 0;    // in the library's list of interfaces
};

struct TClassInfo {
    std::string Name;
    int MemberId = 0;
    std::string Documentation;
    std::vector<std::string> Parameters; // "name As type"
    std::string ReturnType;
    std::string KindText; // "Property", "Procedure" or "Function"
    int Image = 0;        // 0 property, 1 function, 2 procedure
};

// The classes: names with a leading underscore first (shown without it), then the others not listed.
std::vector<TClassItem> ListClasses(const std::vector<TDBusInterface>& interfaces);
// The members of one interface, without those already listed and those beginning with "_".
std::vector<TClassInfo> ListMembers(const TDBusInterface& face);
// The text box's lines for a member, as rich text: the name bold, the parameters in italics.
std::string MemberDescriptionHtml(const TClassInfo& info);

} // namespace kq::links
