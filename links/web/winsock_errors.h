#pragma once
// Socket error numbers as scripts see them: the system's errno turned into its Winsock number, and the
// texts of the Winsock numbers and of the own codes 11032-11035.

#include <string>

namespace kq::links {

// The Winsock number of a system error number; a number without a Winsock counterpart stays as it is.
int WinsockError(int systemError);
// The Winsock number of a failed name lookup (a getaddrinfo result).
int WinsockLookupError(int lookupError);
// "WSAGetLastError(): " and the table entry of Code, or nothing after it for a code without entry.
std::string WinsockErrorText(int code);
// Negative codes count as positive: up to 11031 the Winsock text, 11032-11035 the own texts, above empty.
std::string SocketErrorText(int code);

} // namespace kq::links
