#pragma once
// What the clock window shows: the elapsed simulated time in its text forms, the date and time of
// day of the clock moment (the run's wall-clock start plus the simulated seconds) and the hands of
// the analog clock.

#include <array>
#include <string>

namespace kq {

// The time formats of the clock window, by index: 0 seconds with three decimals, then "H/M/S",
// "H/M/S.x", "H/M/S.xx", "H/M/S.xxx".
inline constexpr int kClockFormatCount = 5;
// Above this a simulated time cannot be shown.
inline constexpr double kClockTimeLimit = 1e21;

// Now (simulated seconds) in the form of FormatIndex; language text 2218 above the limit.
std::string ClockElapsedText(double now, int formatIndex);
// The clock moment Seconds (since the date-time origin) as "ddd mmm dd yyyy", and its time of day.
std::string ClockDateText(double seconds);
std::string ClockTimeText(double seconds);

struct TClockHand {
    int Width = 1;
    int EndX = 0;
    int EndY = 0;
};

// The hour, minute and second hand from the centre (60, 60) of the 120 x 120 clock face for the
// clock moment Seconds.
std::array<TClockHand, 3> ClockHands(double seconds);

// The window's client height: 48 with the elapsed time alone, 130 with the date or the digital
// clock, 260 with the analog clock; always 142 wide.
inline constexpr int kClockWidth = 142;
int ClockWindowHeight(bool date, bool digital, bool analog);
// Frames between redraws for refresh-rate index 0..2: 1, 10, 100.
int ClockRefreshInterval(int rateIndex);
// The entries of the refresh-rate list.
inline constexpr int kClockRefreshRates = 3;
// The list's index once Index is selected: -1 (nothing) for an index outside the list.
int ClockRateSelection(int index);
// The list's index once the window shows with RefreshRate: entry 1..3 (clamped), 0 keeps Current,
// and a list without a selection takes the first entry.
int ClockRateShown(int current, int refreshRate);

} // namespace kq
