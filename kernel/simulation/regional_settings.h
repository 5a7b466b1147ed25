#pragma once
// The regional settings of dates and times as the host's locale gives them (its LC_TIME category):
// the order and separator of a short date, the time separator and the names of days and months.

#include <string>

#include "kernel/simulation/calendar.h"

namespace kq {

// The settings of the locale Name. The C and POSIX locales carry no regional settings and give the
// defaults of TDateFormatSettings, as does a locale that is not installed. A date format whose
// separator is not one ASCII character (a year, month and day marked by letters) keeps the default
// order and separators; the names are still the locale's.
TDateFormatSettings DateFormatSettingsOfLocale(const std::string& name);

// The settings of the locale the program runs under.
TDateFormatSettings HostDateFormatSettings();

} // namespace kq
