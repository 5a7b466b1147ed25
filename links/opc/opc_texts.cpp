/*
 * Turns the numeric codes, results and times of OPC calls into text for display. Known codes are
 * looked up in fixed tables or a switch; an unknown one gets a generic text, an empty string or,
 * for results, its hexadecimal digits from HexResult. Type codes are peeled flag by flag until a
 * base type remains. Nothing is kept between calls except constant tables built on first use, so
 * the functions can be called in any order.
 */
#include "links/opc/opc_texts.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "kernel/simulation/regional_settings.h"

namespace kq::links::opc {

namespace {

// Gives an empty string for a code outside the table, such as 15, which VarTypeToText takes as the
// sign to look for flag bits.
std::string BaseTypeText(int type) {
    static const std::map<int, std::string> names = {
        {0, "Empty"},       {1, "Null"},         {2, "I2"},           {3, "I4"},           {4, "R4"},
        {5, "R8"},          {6, "CY"},           {7, "Date"},         {8, "BSTR"},         {9, "Dispatch"},
        {10, "Error"},      {11, "Bool"},        {12, "Variant"},     {13, "IUnknown"},    {14, "Decimal"},
        {16, "I1"},         {17, "UI1"},         {18, "UI2"},         {19, "UI4"},         {20, "I8"},
        {21, "UI8"},        {22, "INT"},         {23, "UINT"},        {24, "VOID"},        {25, "HRESULT"},
        {26, "PTR"},        {27, "SAFEARRAY"},   {28, "CARRAY"},      {29, "Userdefined"}, {30, "LPSTR"},
        {31, "LPWSTR"},     {64, "FILETIME"},    {65, "BLOB"},        {66, "STREAM"},      {67, "STORAGE"},
        {68, "STREAMED_OBJECT"}, {69, "STORED_OBJECT"}, {70, "BLOB_OBJECT"}, {71, "CF"}, {72, "CLSID"},
        {0x0FFF, "ILLEGALMASKED"}, {0x8000, "RESERVED"}, {0xFFFF, "ILLEGAL"},
    };
    const auto found = names.find(type);
    return found != names.end() ? found->second : "";
}

} // namespace

std::string VarTypeToText(int type) {
    // The table is asked before the flags are tested, because 0x8000, 0x0FFF and 0xFFFF are whole
    // codes with names of their own. Taken apart as flags, 0xFFFF would read as a vector of
    // arrays.
    const std::string base = BaseTypeText(type);
    if (!base.empty()) return base;
    // A call removes one flag, so the recursion ends after at most three steps. 0x2005 gives
    // "Array of R8", 0x6003 gives "Array of BYREF of I4" and 0x200F gives "Array of Unknown type".
    if ((type & 0x1000) != 0) return "Vector of " + VarTypeToText(type & ~0x1000);
    if ((type & 0x2000) != 0) return "Array of " + VarTypeToText(type & ~0x2000);
    if ((type & 0x4000) != 0) return "BYREF of " + VarTypeToText(type & ~0x4000);
    return "Unknown type";
}

std::string AccessRightsToText(std::uint32_t rights) {
    // Bits above the lowest two are ignored: 7 reads like 3, and 4 gives the empty text.
    const bool read = (rights & 1) != 0;
    const bool write = (rights & 2) != 0;
    if (read && write) return "Read/Write";
    return read ? "Read" : write ? "Write" : "";
}

std::string ServerStateToText(int state) {
    switch (state) {
    case kStateRunning: return "Running";
    case kStateFailed: return "Failed";
    case kStateNoConfig: return "No config";
    case kStateSuspended: return "Suspended";
    case kStateTest: return "Test";
    default: return "Unknown status";
    }
}

std::string SystemErrorText(HRESULT result) {
    static const std::map<HRESULT, std::string> texts = {
        {S_OK, "The operation completed successfully."},
        {S_FALSE, "The operation completed, but not for every part of the request."},
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_FAIL, "Unspecified error"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {CLASS_NOT_REGISTERED, "Class not registered"},
        {INVALID_CLASS_STRING, "Invalid class string"},
        {RPC_SERVER_UNAVAILABLE, "The RPC server is unavailable."},
    };
    const auto found = texts.find(result);
    return found != texts.end() ? found->second : "Unknown error " + HexResult(result);
}

std::string ResultToText(HRESULT result) {
    return result == S_OK ? "OK" : SystemErrorText(result);
}

std::string FileTimeToText(std::int64_t fileTime) {
    const TDateFormatSettings local = HostDateFormatSettings();
    using namespace std::chrono;
    // File times count 100 ns from 1 January 1601, 134774 days before 1 January 1970.
    const std::int64_t seconds = fileTime / 10000000 - 134774LL * 86400;
    // Rounding down, also before 1970, keeps ofDay between 0 and 86399. File time 0 becomes
    // -11644473600 seconds and prints as day 01 of the first month of 1601, 00:00:00.
    const sys_days day = floor<days>(sys_seconds{std::chrono::seconds{seconds}});
    const year_month_day date{day};
    const std::int64_t ofDay = seconds - day.time_since_epoch().count() * 86400LL;
    char text[96];
    std::snprintf(text, sizeof text, "%02u-%s-%04d %02d:%02d:%02d", static_cast<unsigned>(date.day()),
                  local.ShortMonthNames[static_cast<unsigned>(date.month()) - 1].c_str(), static_cast<int>(date.year()),
                  static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

std::string HexResult(HRESULT result) {
    char text[16];
    // The cast makes a negative result print as its 32 bits, so -1 gives "0xffffffff". The longest
    // text needs 11 characters with its terminator.
    std::snprintf(text, sizeof text, "0x%x", static_cast<std::uint32_t>(result));
    return text;
}

std::string FormatResultMessage(const std::string& message, HRESULT result, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size() && (message[i + 1] == 'x' || message[i + 1] == 's')) {
            // The message brings its own "0x", so the two leading characters of HexResult are
            // dropped. Inserted text is not scanned again, and other percent signs, such as "%d"
            // or one at the very end, are copied as they are.
            out += message[i + 1] == 'x' ? HexResult(result).substr(2) : text;
            ++i;
        } else {
            out += message[i];
        }
    }
    return out;
}

std::string ServerPathText(const std::string& computer, const std::string& progID) {
    if (progID.find("://") != std::string::npos) return progID;
    return "\\\\" + (computer.empty() ? std::string("localhost") : computer) + "\\" + progID;
}

} // namespace kq::links::opc
