// The termios form of the line codes, where a pty cannot show them: data bits and every parity,
// mark and space through CMSPAR, and what termios cannot express.

#include <gtest/gtest.h>

#include "links/serial/line_settings.h"

namespace kq::links {

namespace {

struct TTermiosCase {
    TLineSettings Wanted;
    tcflag_t Flags; // the size, stop and parity bits
    speed_t Speed;
};

const TTermiosCase kTermiosCases[] = {
    {{9600, 8, 0, 0}, CS8, B9600},
    {{1200, 7, 0, 1}, CS7 | PARENB | PARODD, B1200},
    {{2400, 6, 2, 2}, CS6 | CSTOPB | PARENB, B2400},
    {{19200, 5, 0, 3}, CS5 | PARENB | PARODD | CMSPAR, B19200},
    {{115200, 8, 2, 4}, CS8 | CSTOPB | PARENB | CMSPAR, B115200},
};

constexpr tcflag_t kLineFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

termios SevenEvenTwoAt300() {
    termios attributes{};
    attributes.c_cflag = CS7 | CSTOPB | PARENB;
    cfsetspeed(&attributes, B300);
    return attributes;
}

TEST(LineSettingsTest, EachCodeHasItsTermiosFlagsAndReadsBack) {
    for (const TTermiosCase& line : kTermiosCases) {
        SCOPED_TRACE(line.Wanted.Parity);
        termios attributes = SevenEvenTwoAt300();
        PutLineSettings(attributes, line.Wanted);
        EXPECT_EQ(attributes.c_cflag & kLineFlags, line.Flags);
        EXPECT_EQ(cfgetospeed(&attributes), line.Speed);
        EXPECT_EQ(cfgetispeed(&attributes), line.Speed);
        EXPECT_EQ(LineSettingsOf(attributes), line.Wanted);
    }
}

// What termios cannot express keeps the value the line had, so reading back differs.
TEST(LineSettingsTest, WhatTermiosCannotExpressStaysAsItWas) {
    const TLineSettings impossible[] = {
        {14400, 7, 2, 2}, {300, 4, 2, 2}, {300, 9, 2, 2}, {300, 7, 1, 2}, {300, 7, 2, 5}, {0, 7, 2, 2},
    };
    for (const TLineSettings& wanted : impossible) {
        termios attributes = SevenEvenTwoAt300();
        PutLineSettings(attributes, wanted);
        EXPECT_EQ(LineSettingsOf(attributes), (TLineSettings{300, 7, 2, 2}));
    }
}

} // namespace

} // namespace kq::links
