#pragma once
// The server back ends that the OPC client can reach, and the enumerator over them: which server
// classes exist on a computer, the class of a ProgID, and a new server object of a class. A back end
// answers for the computers it serves; this computer is "localhost" in any case, or empty.

#include <memory>
#include <string>
#include <vector>

#include "links/opc/opc_interfaces.h"

namespace kq::links::opc {

struct TOPCServerClass {
    std::string ClassID; // registry form with braces
    std::string ProgID;
    std::string UserType;
    std::string VersionIndependentProgID;
};

class IOPCBackend {
public:
    virtual ~IOPCBackend() = default;
    // RPC_SERVER_UNAVAILABLE for a computer that the back end does not reach.
    virtual HRESULT ServerClasses(const std::string& computer, std::vector<TOPCServerClass>& classes) = 0;
    // Failure: why no server was made, in the back end's own words, or "" to let the result's system
    // text say it.
    virtual HRESULT CreateServer(const std::string& computer, const std::string& classID,
                                 std::shared_ptr<IOPCServerObject>& server, std::string& failure) = 0;
    // The class of a ProgID that the back end knows without listing it; INVALID_CLASS_STRING otherwise.
    virtual HRESULT ClassOfProgID(const std::string&, const std::string&, std::string&) { return INVALID_CLASS_STRING; }
    // What the back end can tell the user about a ProgID that no back end knows on the computer; "" for nothing.
    virtual std::string UnknownProgIDNote(const std::string&, const std::string&) { return {}; }
};

// Empty or "localhost" in any case.
bool IsThisComputer(const std::string& computer);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
bool IsClassIDText(const std::string& text);

class TOPCBackends {
public:
    void Register(std::shared_ptr<IOPCBackend> backend);
    // The classes of every back end that reaches the computer; RPC_SERVER_UNAVAILABLE when none does.
    HRESULT ServerClasses(const std::string& computer, std::vector<TOPCServerClass>& classes);
    HRESULT ClassIDFromProgID(const std::string& computer, const std::string& progID, std::string& classID);
    // The notes of the back ends on a ProgID that none of them knows, each after a space.
    std::string UnknownProgIDNotes(const std::string& computer, const std::string& progID);
    HRESULT CreateServer(const std::string& computer, const std::string& classID,
                         std::shared_ptr<IOPCServerObject>& server, std::string& failure);

private:
    std::vector<std::shared_ptr<IOPCBackend>> Backends_;
};

// The program's back ends; the simulation server is registered on first use.
TOPCBackends& OPCBackends();

} // namespace kq::links::opc
