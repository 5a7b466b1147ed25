#pragma once
// The late-bound calls of scripts: CreateOLE, Ole with one parameter (GetOleObjectParam) and Ole
// with a member path (OleDispatchCommand), on objects of the session bus.

#include <optional>
#include <string>

#include "kernel/script/script_node.h"
#include "links/com/dbus_objects.h"
#include "links/com/member_invocation.h"

namespace kq::links {

class TLateBoundCalls {
public:
    // Raises EDBusCallError when the object cannot be reached.
    PInterfaceObject CreateObject(const std::string& progID);
    PInterfaceObject ObjectParam(TScriptNode* call, int index, bool makeCurrent);
    long double DispatchCommand(TScriptNode* call, std::string& text);
    // 1 when Number names a live object that describes an interface of its own, else 0.
    int Exists(long double number);

private:
    std::optional<TOleAssignValue> AssignValue(TScriptNode* call);
    long double RunPath(TDBusObject& object, const std::vector<TOleMemberCall>& calls,
                        const TOleAssignValue* value, std::string& text);

    TDBusObjects Objects_;
};

} // namespace kq::links
