#pragma once
// The text forms of OPC codes that the browser, its dialogs and the script functions show.

#include <cstdint>
#include <string>

#include "links/opc/opc_interfaces.h"

namespace kq::links::opc {

// "Empty", "I2", ... "Array of R8"; "Unknown type" for codes outside the table.
std::string VarTypeToText(int type);
// "Read", "Write", "Read/Write" or "".
std::string AccessRightsToText(std::uint32_t rights);
std::string ServerStateToText(int state);
// The system's text for a result code; "Unknown error 0x..." where it has none.
std::string SystemErrorText(HRESULT result);
// "OK" for 0, else the system's text.
std::string ResultToText(HRESULT result);
// "dd-MMM-yyyy HH:mm:ss" of a file time, in UTC.
std::string FileTimeToText(std::int64_t fileTime);
// "0x" and the result's 32 bits in lower-case hexadecimal.
std::string HexResult(HRESULT result);
// The server as the browser and its dialogs name it: two backslashes, the computer, a backslash and
// the ProgID, with "localhost" for an empty computer; an endpoint URL alone, since it names its host.
std::string ServerPathText(const std::string& computer, const std::string& progID);
// Message with "0x%x" and "%s" filled from Result and Text (a "%d" before them from Number).
std::string FormatResultMessage(const std::string& message, HRESULT result, const std::string& text);

} // namespace kq::links::opc
