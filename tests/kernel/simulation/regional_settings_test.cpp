#include "kernel/simulation/regional_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace kq {
namespace {

// Locales without regional settings, and one that is not installed, keep the defaults.
TEST(RegionalSettingsTest, WithoutRegionalSettingsTheDefaultsHold) {
    const TDateFormatSettings defaults;
    for (const std::string name : {"", "C", "POSIX", "C.UTF-8", "xx_NO.UTF-8"}) {
        const TDateFormatSettings settings = DateFormatSettingsOfLocale(name);
        EXPECT_EQ(settings.ShortDateFormat, defaults.ShortDateFormat) << name;
        EXPECT_EQ(settings.DateSeparator, defaults.DateSeparator) << name;
        EXPECT_EQ(settings.TimeSeparator, defaults.TimeSeparator) << name;
        EXPECT_EQ(settings.LongMonthNames, defaults.LongMonthNames) << name;
    }
}

} // namespace
} // namespace kq
