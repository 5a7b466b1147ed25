/*
 * Turns raw profiler counters into values that can be drawn: switch bits, a ratio, pixel
 * positions, colours and table rows. The functions keep no state, so the caller holds the previous
 * switches and passes them in again. For the bar, the result of PerformanceRatio goes into
 * LayoutPerformanceBar, and the two share the convention that a negative ratio means nothing was
 * measured.
 */
#include "kernel/authoring/profiler_display.h"

#include <cmath>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"

namespace kq {

namespace {

// Milliseconds, in the same order as kUpdateFrequencyNames; the two arrays must be changed
// together.
constexpr int kIntervals[kUpdateFrequencyCount] = {500, 1000, 2000, 5000, 10000, 0};
constexpr int kTimeShareDecimals = 2;

// Red goes into the lowest byte, so Rgb(255, 0, 0) is 0x0000FF.
constexpr std::int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

} // namespace

const char* const kUpdateFrequencyNames[kUpdateFrequencyCount] = {"Very High", "High",     "Normal",
                                                                  "Low",       "Very Low", "Off"};

int ProfilerModeFlags(bool hasTimeStampCounter, bool timeTicked, bool countTicked, int previousFlags,
                      bool nothingMeasured) {
    int flags = (hasTimeStampCounter && timeTicked ? kProfileTime : 0) | (countTicked ? kProfileCount : 0);
    // The previous bit is carried over even when both boxes are now cleared.
    if ((previousFlags & kProfileWordTime) || (timeTicked && countTicked && nothingMeasured)) flags |= kProfileWordTime;
    return flags;
}

double PerformanceRatio(unsigned __int128 simulation, unsigned __int128 animation) {
    if (simulation == 0 && animation == 0) return -1;
    if (animation == 0) return 1;
    if (simulation == 0) return 0;
    const long double s = static_cast<long double>(simulation);
    // Each operand is converted before the addition, so the sum cannot overflow the integer type.
    // 300 and 100 give 0.75.
    return static_cast<double>(s / (s + static_cast<long double>(animation)));
}

TPerformanceBar LayoutPerformanceBar(int left, int width, double ratio) {
    TPerformanceBar bar;
    // The divider covers the whole area inside the one-pixel frame, and the animation part keeps
    // width 0.
    if (ratio < 0) {
        bar.DividerLeft = left + 1;
        bar.DividerWidth = width - 2;
        return bar;
    }
    // The pixels of the simulation part. A width of 102 and a ratio of 0.5 give g = 50: the
    // divider lies at left + 51 with width 1, and the animation part starts at left + 52 with
    // width 49, which together fill the inner 100.
    int g = static_cast<int>(std::lround((width - 2) * ratio));
    // Without a simulation part the divider vanishes; -1 moves the animation part to left + 1 and
    // widens it to width - 2, the full inner area.
    if (g == 0) g = -1;
    bar.DividerLeft = left + g + 1;
    bar.DividerWidth = g >= 1 && width - g - 3 >= 1 ? 1 : 0;
    bar.AnimationLeft = left + g + 2;
    bar.AnimationWidth = width - g - 3 >= 1 ? width - g - 3 : 0;
    return bar;
}

int UpdateIntervalMs(int frequencyIndex) {
    return frequencyIndex >= 0 && frequencyIndex < kUpdateFrequencyCount ? kIntervals[frequencyIndex] : 0;
}

TPerformanceColours PerformanceColours(bool timeTicked) {
    if (timeTicked)
        return {Rgb(0, 255, 0), Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(0, 192, 0), Rgb(192, 0, 0)};
    return {Rgb(0, 128, 0), Rgb(128, 128, 128), Rgb(128, 0, 0), Rgb(192, 192, 192), Rgb(0, 64, 0), Rgb(64, 0, 0)};
}

std::string PseudoWordCaption(int word) {
    switch (word) {
    case TWordProfileList::kFirstVariableWord: return "Value Variable";
    case TWordProfileList::kFirstVariableWord + 1: return "Text Variable";
    case TWordProfileList::kFirstVariableWord + 2: return "Atom Variable";
    case TWordProfileList::kFirstVariableWord + 3: return "OLE Variable";
    case TWordProfileList::kFirstVariableWord + 4: return "Constant";
    case TWordProfileList::kTextWord: return "Text Constant";
    case TWordProfileList::kNumberWord: return "Value Constant";
    default: return {};
    }
}

std::uint64_t TotalCount(const TWordProfileList& list) {
    std::uint64_t total = 0;
    for (const auto& [word, count] : list.Counts())
        total += count.Calls;
    return total;
}

std::vector<TWordRow> WordRows(const TWordProfileList& list, const TInterpreter* interpreter, bool timing) {
    std::vector<TWordRow> rows;
    // The sum needs a pass of its own, because every share depends on it. It also includes the
    // ticks of words that get no row below, so the shares shown can add up to less than 100.
    unsigned __int128 totalTicks = 0;
    for (const auto& [word, count] : list.Counts())
        totalTicks += count.Ticks;
    for (const auto& [word, count] : list.Counts()) {
        if (count.Calls == 0) continue;
        TWordRow row{word, word < 0 ? PseudoWordCaption(word) : std::string(), count.Calls, count.Ticks, {}};
        if (word >= 0) {
            // Without an interpreter just the pseudo-words remain, since function ids cannot be
            // named.
            if (interpreter == nullptr || word > interpreter->FunctionCount()) continue;
            row.Caption = interpreter->FunctionName(word);
        }
        // Two decimals: the ticks of a word are a measure, and fifteen digits of it only read as noise.
        if (timing)
            row.TimeShare = FormatFixed(totalTicks == 0 ? 0
                                                        : static_cast<long double>(count.Ticks) /
                                                              static_cast<long double>(totalTicks) * 100,
                                        kTimeShareDecimals);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kq
