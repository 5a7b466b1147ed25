#pragma once
// What the debugger's Performance page shows of the profiler: the switches the interpreter reads,
// the split of processor time between simulation and animation code, the bar that draws it, the
// refresh intervals and the rows of the word list. Qt-free; the page only shows them.

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/services/environment_services.h"

namespace kq {

class TInterpreter;

// Bits of the profiler switches.
inline constexpr int kProfileTime = 1;
inline constexpr int kProfileCount = 2;
inline constexpr int kProfileWordTime = 4;

// The switches from the two check boxes. Word timing (bit 2) stays on once on; it starts only when
// both boxes are ticked and nothing has been measured yet, so that every word is timed from zero.
int ProfilerModeFlags(bool hasTimeStampCounter, bool timeTicked, bool countTicked, int previousFlags,
                      bool nothingMeasured);

// Simulation time / (simulation + animation time); -1 when nothing was measured.
double PerformanceRatio(unsigned __int128 simulation, unsigned __int128 animation);

// The bar of the ratio inside a frame at Left with Width: the divider (or, with nothing measured,
// the cover of the whole inner bar) and the animation part.
struct TPerformanceBar {
    int DividerLeft = 0, DividerWidth = 0;
    int AnimationLeft = 0, AnimationWidth = 0;
};
TPerformanceBar LayoutPerformanceBar(int left, int width, double ratio);

// The refresh interval of an entry of "Update &frequency:" (0 Very High .. 5 Off); 0 never fires.
int UpdateIntervalMs(int frequencyIndex);
inline constexpr int kUpdateFrequencyCount = 6;
extern const char* const kUpdateFrequencyNames[kUpdateFrequencyCount];

// The colours (0x00BBGGRR) of the bar with "Processor&time:" ticked or not.
struct TPerformanceColours {
    std::int32_t SimulationBrush, SimulationPen, Animation, Divider, SimulationLabel, AnimationLabel;
};
TPerformanceColours PerformanceColours(bool timeTicked);

// One row of the word list.
struct TWordRow {
    int Word = 0; // function id, or a pseudo-word below 0
    std::string Caption;
    std::uint64_t Count = 0;
    std::uint64_t Ticks = 0;
    std::string TimeShare; // percent of all timed ticks; empty without word timing
};
std::string PseudoWordCaption(int word);
// The rows of every word counted at least once; ids beyond the interpreter's functions are left out.
std::vector<TWordRow> WordRows(const TWordProfileList& list, const TInterpreter* interpreter, bool timing);
std::uint64_t TotalCount(const TWordProfileList& list);

} // namespace kq
