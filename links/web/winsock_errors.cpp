#include "links/web/winsock_errors.h"

#include <netdb.h>

#include <cerrno>
#include <cstdlib>

#include "kernel/services/link_services.h"

namespace kq::links {

namespace {

struct TErrnoRow {
    int SystemError;
    int Winsock;
};

// The system error numbers a socket call gives, and the Winsock number a script sees for each. A call
// on a socket without a handle (after DisconnectSocket) gives EBADF here; Winsock answers such a call
// with 10038.
constexpr TErrnoRow kErrnoRows[] = {
    {EINTR, 10004},           {EBADF, 10038},         {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},        {EMFILE, 10024},          {EAGAIN, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},     {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},      {EPIPE, 10054},
    {ENOBUFS, 10055},         {EISCONN, 10056},       {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},
    {EUSERS, 10068},          {EDQUOT, 10069},        {ESTALE, 10070},          {EREMOTE, 10071},
};

struct TWinsockText {
    int Code;
    const char* Text;
};

// The Winsock numbers and their texts.
constexpr TWinsockText kWinsockTexts[] = {
    {10000, "[0] No Error"},
    {10004, "[10004] Interrupted system call"},
    {10009, "[10009] Bad file number"},
    {10013, "[10013] Permission denied"},
    {10014, "[10014] Bad address"},
    {10022, "[10022] Invalid argument"},
    {10024, "[10024] Too many open files"},
    {10035, "[10035] Operation would have blocked. NOTE: This is more an indication than it is an error if "
            "your socket is non-blocking mode!"},
    {10036, "[10036] Operation now in progress"},
    {10037, "[10037] Operation already in progress"},
    {10038, "[10038] Socket operation on non-socket"},
    {10039, "[10039] Destination address required"},
    {10040, "[10040] Message too long"},
    {10041, "[10041] Protocol wrong type for socket"},
    {10042, "[10042] Bad protocol option"},
    {10043, "[10043] Protocol not supported"},
    {10044, "[10044] Socket type not supported"},
    {10045, "[10045] Operation not supported on socket"},
    {10046, "[10046] Protocol family not supported"},
    {10047, "[10047] Address family not supported by protocol family"},
    {10048, "[10048] Address already in use"},
    {10049, "[10049] Can't assign requested address"},
    {10050, "[10050] Network is down"},
    {10051, "[10051] Network is unreachable"},
    {10052, "[10052] Net dropped connection or reset"},
    {10053, "[10053] Software caused connection abort"},
    {10054, "[10054] Connection reset by peer"},
    {10055, "[10055] No buffer space available"},
    {10056, "[10056] Socket is already connected"},
    {10057, "[10057] Socket is not connected"},
    {10058, "[10058] Can't send after socket shutdown"},
    {10059, "[10059] Too many references, can't splice"},
    {10060, "[10060] Connection timed out"},
    {10061, "[10061] Connection refused"},
    {10062, "[10062] Too many levels of symbolic links"},
    {10063, "[10063] File name too long"},
    {10064, "[10064] Host is down"},
    {10065, "[10065] No Route to Host"},
    {10066, "[10066] Directory not empty"},
    {10067, "[10067] Too many processes"},
    {10068, "[10068] Too many users"},
    {10069, "[10069] Disc Quota Exceeded"},
    {10070, "[10070] Stale NFS file handle"},
    {10071, "[10071] Too many levels of remote in path"},
    {10091, "[10091] Network SubSystem is unavailable"},
    {10092, "[10092] WINSOCK DLL Version out of range"},
    {10093, "[10093] Successful WSASTARTUP not yet performed"},
    {11001, "[11001] Host not found"},
    {11002, "[11002] Non-Authoritative Host not found"},
    {11003, "[11003] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "[11004] Valid name, no data record of requested"},
};

struct TOwnText {
    int Code;
    const char* Text;
};

constexpr TOwnText kOwnTexts[] = {
    {kSocketBadProtocol,
     "Invalid protocol type choosen, see CreateSocket Q7Script help for a list of all protocols."},
    {kSocketNotDatagram, "You have choosen a connection-oriented protocol, you cannot dynamically send to other "
                         "hosts without reconnecting."},
    {kSocketNotTcp, "This option can only be used with a TCP/IP socket."},
    {kSocketBadOption, "You've chosen an invalid socket option."},
};

constexpr int kLastWinsockCode = 11031;

} // namespace

int WinsockError(int systemError) {
    for (const TErrnoRow& row : kErrnoRows)
        if (row.SystemError == systemError) return row.Winsock;
    return systemError;
}

int WinsockLookupError(int lookupError) {
    switch (lookupError) {
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA: return 11004;
    case EAI_SYSTEM: return WinsockError(errno);
    default: return 11001;
    }
}

std::string WinsockErrorText(int code) {
    std::string text = "WSAGetLastError(): ";
    for (const TWinsockText& row : kWinsockTexts)
        if (row.Code == code) return text + row.Text;
    return text;
}

std::string SocketErrorText(int code) {
    code = std::abs(code);
    if (code <= kLastWinsockCode) return WinsockErrorText(code);
    for (const TOwnText& row : kOwnTexts)
        if (row.Code == code) return row.Text;
    return "";
}

} // namespace kq::links
