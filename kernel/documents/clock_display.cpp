/*
 * Turns a number of seconds into what the clock window draws: elapsed-time text, date and time
 * text, and the end points of the three hands. The remaining functions map options and list
 * selections to a window height, a redraw interval or a list index. Nothing is kept between calls.
 */
#include "kernel/documents/clock_display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/simulation/calendar.h"

namespace kq {

namespace {

constexpr int kTextTimeOutOfRange = 2218;
constexpr int kFaceCentre = 60;

struct THandShape {
    int Width;
    int Length;
    double Period; // seconds per turn
};

// Hour, minute and second hand, in the order ClockHands returns them; 43200 seconds is a
// twelve-hour turn.
constexpr std::array<THandShape, 3> kHands{{{3, 40, 43200}, {2, 45, 3600}, {1, 50, 60}}};

std::string Formatted(double seconds, const char* format) {
    TDateTimeParts parts;
    // A moment that cannot be split into date parts gives an empty text.
    if (!SplitDateTime(seconds, parts)) return {};
    return FormatDateTime(format, parts, TDateFormatSettings{});
}

} // namespace

std::string ClockElapsedText(double now, int formatIndex) {
    if (now > kClockTimeLimit) return GetLangText(kTextTimeOutOfRange);
    if (formatIndex <= 0) return FormatFixed(now, 3);
    // Whole hours and minutes are taken off in turn: 3725.5 gives 1 h, 2 m and 5.5 s. Format index
    // 1 shows the seconds without decimals, and each higher index adds one.
    const double hours = now == 0 ? 0 : std::trunc(now / 3600);
    const double minutes = std::trunc((now - 3600 * hours) / 60);
    const double seconds = now - 3600 * hours - 60 * minutes;
    return FormatFixed(hours, 0) + " h, " + FormatFixed(minutes, 0) + " m, " +
           FormatFixed(seconds, formatIndex - 1) + " s";
}

std::string ClockDateText(double seconds) {
    return Formatted(seconds, "ddd mmm dd yyyy");
}

std::string ClockTimeText(double seconds) {
    return Formatted(seconds, "hh:nn:ss");
}

std::array<TClockHand, 3> ClockHands(double seconds) {
    std::array<TClockHand, 3> hands;
    for (std::size_t i = 0; i < kHands.size(); ++i) {
        // The angle runs clockwise from twelve o'clock, and full turns need no removal because
        // sine and cosine repeat. At 15 seconds the second hand is a quarter turn on and ends at
        // (110, 60); the cosine is subtracted because y grows downwards.
        const double angle = 2 * std::numbers::pi * seconds / kHands[i].Period;
        hands[i].Width = kHands[i].Width;
        hands[i].EndX = kFaceCentre + static_cast<int>(std::lround(kHands[i].Length * std::sin(angle)));
        hands[i].EndY = kFaceCentre - static_cast<int>(std::lround(kHands[i].Length * std::cos(angle)));
    }
    return hands;
}

int ClockWindowHeight(bool date, bool digital, bool analog) {
    if (analog) return 260;
    return date || digital ? 130 : 48;
}

int ClockRefreshInterval(int rateIndex) {
    return rateIndex <= 0 ? 1 : rateIndex == 1 ? 10 : 100;
}

int ClockRateSelection(int index) {
    return index >= 0 && index < kClockRefreshRates ? index : -1;
}

int ClockRateShown(int current, int refreshRate) {
    // The rate counts from 1 and the list from 0: rate 2 selects index 1, and rate 7 is clamped to
    // 3 and selects index 2.
    if (refreshRate != 0) return std::clamp(refreshRate, 1, kClockRefreshRates) - 1;
    return std::max(current, 0);
}

} // namespace kq
