#include "kernel/simulation/regional_settings.h"

#include <clocale>
#include <cstddef>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace kq {

namespace {

bool IsSeparator(char ch) {
    return ch > ' ' && ch < 0x7F && !(ch >= '0' && ch <= '9') && !(ch >= 'A' && ch <= 'Z') &&
           !(ch >= 'a' && ch <= 'z') && ch != '%';
}

// The code of a date format for a conversion of strftime; empty for one a date format lacks.
std::string_view DateCode(char conversion) {
    switch (conversion) {
    case 'd': return "dd";
    case 'e': return "d";
    case 'm': return "mm";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    default: return "";
    }
}

// A short date format of strftime ("%d.%m.%Y") as the date format of the conversions ("dd/mm/yyyy"
// with "." as the separator). False when it is not three parts with one separator.
bool ReadShortDate(std::string_view format, TDateFormatSettings& settings) {
    if (format == "%D") format = "%m/%d/%y";
    if (format == "%F") format = "%Y-%m-%d";
    std::string shortDate;
    char separator = 0;
    int parts = 0;
    for (std::size_t k = 0; k < format.size(); ++k) {
        if (format[k] == '%' && k + 1 < format.size()) {
            const std::string_view code = DateCode(format[++k]);
            if (code.empty()) return false;
            shortDate += code;
            ++parts;
        } else if (IsSeparator(format[k]) && (separator == 0 || separator == format[k])) {
            separator = format[k];
            shortDate += '/';
        } else {
            return false;
        }
    }
    if (parts != 3 || separator == 0) return false;
    settings.ShortDateFormat = shortDate;
    settings.DateSeparator = separator;
    return true;
}

// The character after the hours of a time format of strftime ("%H:%M:%S", "%H.%M"; "%T" and "%R").
void ReadTimeSeparator(std::string_view format, TDateFormatSettings& settings) {
    if (format == "%T" || format == "%R") return;
    for (std::size_t k = 0; k + 2 < format.size(); ++k)
        if (format[k] == '%' && (format[k + 1] == 'H' || format[k + 1] == 'I') && IsSeparator(format[k + 2])) {
            settings.TimeSeparator = format[k + 2];
            return;
        }
}

template <std::size_t N> void ReadNames(locale_t locale, nl_item first, std::array<std::string, N>& names) {
    for (std::size_t k = 0; k < N; ++k)
        names[k] = nl_langinfo_l(static_cast<nl_item>(first + static_cast<nl_item>(k)), locale);
}

bool WithoutRegionalSettings(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

} // namespace

TDateFormatSettings DateFormatSettingsOfLocale(const std::string& name) {
    TDateFormatSettings settings;
    if (WithoutRegionalSettings(name)) return settings;
    const locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return settings;
    ReadShortDate(nl_langinfo_l(D_FMT, locale), settings);
    ReadTimeSeparator(nl_langinfo_l(T_FMT, locale), settings);
    ReadNames(locale, ABDAY_1, settings.ShortDayNames);
    ReadNames(locale, DAY_1, settings.LongDayNames);
    ReadNames(locale, ABMON_1, settings.ShortMonthNames);
    ReadNames(locale, MON_1, settings.LongMonthNames);
    freelocale(locale);
    return settings;
}

TDateFormatSettings HostDateFormatSettings() {
    // Asks for the name only; the program's locale is set once at start-up (Qt does it).
    const char* name = std::setlocale(LC_TIME, nullptr);
    return DateFormatSettingsOfLocale(name != nullptr ? name : "");
}

} // namespace kq
