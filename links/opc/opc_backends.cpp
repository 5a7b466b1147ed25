/*
 * Answers questions about server classes by asking the registered back ends in their order of
 * registration. A ProgID is looked for in the listed classes first and then put to each back end
 * directly, and the class found is what CreateServer takes. OPCBackends holds the one shared set,
 * in which the simulation is asked before UA.
 */
#include "links/opc/opc_backends.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "links/opc/sim_server.h"
#include "links/opc/ua/ua_backend.h"

namespace kq::links::opc {

bool IsThisComputer(const std::string& computer) {
    std::string lower = computer;
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, as a
    // non-ASCII letter may be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.empty() || lower == "localhost";
}

bool IsClassIDText(const std::string& text) {
    // An x stands for one hexadecimal digit in either case; braces and hyphens must match exactly.
    static const std::string shape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'x' ? !std::isxdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
}

void TOPCBackends::Register(std::shared_ptr<IOPCBackend> backend) {
    Backends_.push_back(std::move(backend));
}

HRESULT TOPCBackends::ServerClasses(const std::string& computer, std::vector<TOPCServerClass>& classes) {
    // One success is enough for S_OK, so a back end that fails does not hide the classes of the
    // others.
    HRESULT result = RPC_SERVER_UNAVAILABLE;
    for (const auto& backend : Backends_)
        if (Succeeded(backend->ServerClasses(computer, classes))) result = S_OK;
    return result;
}

HRESULT TOPCBackends::ClassIDFromProgID(const std::string& computer, const std::string& progID,
                                        std::string& classID) {
    std::vector<TOPCServerClass> classes;
    const HRESULT result = ServerClasses(computer, classes);
    if (!Succeeded(result)) return result;
    for (const TOPCServerClass& serverClass : classes)
        if (serverClass.ProgID == progID || serverClass.VersionIndependentProgID == progID) {
            classID = serverClass.ClassID;
            return S_OK;
        }
    // Reached only when the ProgID is in no list; the first back end that knows it decides.
    for (const auto& backend : Backends_)
        if (Succeeded(backend->ClassOfProgID(computer, progID, classID))) return S_OK;
    return INVALID_CLASS_STRING;
}

std::string TOPCBackends::UnknownProgIDNotes(const std::string& computer, const std::string& progID) {
    // A configuration file without its ProgID line comes here too; the class string error alone
    // would not say that nothing was named.
    if (progID.empty()) return " No server is named: the ProgID is empty.";
    std::string notes;
    for (const auto& backend : Backends_)
        if (const std::string note = backend->UnknownProgIDNote(computer, progID); !note.empty()) notes += " " + note;
    return notes;
}

HRESULT TOPCBackends::CreateServer(const std::string& computer, const std::string& classID,
                                   std::shared_ptr<IOPCServerObject>& server, std::string& failure) {
    HRESULT result = RPC_SERVER_UNAVAILABLE;
    for (const auto& backend : Backends_) {
        // Emptied before each attempt, so that the text belongs to the same back end as the
        // result: after failures all round, the last one's.
        failure.clear();
        result = backend->CreateServer(computer, classID, server, failure);
        if (Succeeded(result)) return result;
    }
    return result;
}

TOPCBackends& OPCBackends() {
    static TOPCBackends backends = [] {
        TOPCBackends made;
        made.Register(MakeSimulationBackend());
        made.Register(MakeUABackend());
        return made;
    }();
    return backends;
}

std::int64_t FileTimeNow() {
    // 100-nanosecond steps from 1 January 1601 to 1 January 1970.
    constexpr std::int64_t kUnixOrigin = 116444736000000000;
    // One second after the start of 1970 is 1000000000 ns, or 10000000 steps, which gives
    // 116444736010000000.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixOrigin + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

} // namespace kq::links::opc
