#include "builtins/visual_entries.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// --- Entries that do nothing: no parameter is evaluated ---

long double Nothing(int, TScriptNode*, std::string&) {
    return 0;
}

long double AlwaysOne(int, TScriptNode*, std::string&) {
    return 1;
}

// Evaluates its parameter for what it does, and has no other effect.
long double EvaluateOnly(int, TScriptNode* node, std::string& text) {
    Num(node, 1, text);
    text.clear();
    return 0;
}

// --- The obsolete drawing values: kept between calls, read by nothing else ---

enum TDrawingValue : std::size_t { kGx, kGy, kGz, kGxs, kGys, kGzs, kGrx, kGry, kGrz, kGc, kGi, kGv, kDrawingValues };

std::array<long double, kDrawingValues> gDrawingValues{};

// With exactly one parameter the value := p1 (rounded as Int rounds for gc, gi and gv); the value.
template <TDrawingValue Value> long double DrawingValue(int paramCount, TScriptNode* node, std::string& text) {
    if (paramCount == 1) {
        gDrawingValues[Value] = Value >= kGc ? static_cast<long double>(Int(node, 1, text)) : Num(node, 1, text);
        text.clear();
    }
    return gDrawingValues[Value];
}

// Three values := p1, p2, p3 from First on.
template <TDrawingValue First> long double SetDrawingTriple(int, TScriptNode* node, std::string& text) {
    for (std::size_t k = 0; k < 3; ++k)
        gDrawingValues[First + k] = Num(node, static_cast<int>(k) + 1, text);
    text.clear();
    return 0;
}

long double GInit(int, TScriptNode*, std::string&) {
    gDrawingValues = {};
    gDrawingValues[kGxs] = gDrawingValues[kGys] = gDrawingValues[kGzs] = 1;
    gDrawingValues[kGv] = 1;
    return 0;
}



// --- Mouse and drop positions that the views keep ---

template <double TViewGlobals::*Position> long double ViewPosition(int, TScriptNode*, std::string&) {
    return Views().Globals().*Position;
}

// The mouse cursor on the screen: X with Axis 0, Y with 1.
template <int Axis> long double ScreenPos(int, TScriptNode*, std::string&) {
    std::int32_t x = 0, y = 0;
    Views().GetCursorPos(x, y);
    return Axis == 0 ? x : y;
}

// --- Colours: red in bits 0-7, green in 8-15, blue in 16-23 ---

long double RgbColor(int, TScriptNode* node, std::string& text) {
    const std::int32_t red = Int(node, 1, text);
    const std::int32_t green = Int(node, 2, text);
    const std::int32_t blue = Int(node, 3, text);
    text.clear();
    return static_cast<long double>(std::int64_t{red} + 256 * std::int64_t{green} + 65536 * std::int64_t{blue});
}

template <int Shift> long double ColorPart(int, TScriptNode* node, std::string& text) {
    const std::int32_t color = Int(node, 1, text);
    text.clear();
    return (static_cast<std::uint32_t>(color) >> Shift) & 0xFF;
}

// --- Conversion, flags, trace settings and the clock ---


long double DoubleClick(int, TScriptNode*, std::string&) {
    return Environment().DoubleClicked() ? 1 : 0;
}

// TraceFlag := (p1 = 1), TraceValue := p2 within 1 .. 50; the result is p1.
long double TraceVisual(int, TScriptNode* node, std::string& text) {
    const long double flag = Num(node, 1, text);
    const std::int32_t value = Int(node, 2, text);
    text.clear();
    if (gSimulator != nullptr) {
        gSimulator->TraceFlag = flag == 1;
        gSimulator->TraceValue = std::clamp(value, 1, 50);
    }
    return flag;
}

long double VrMessage(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    AddTraceLine(text, false);
    text.clear();
    return 0;
}

// Waits Seconds on the wall clock without letting window messages run; the wall-clock time at the end.
long double Delay(int, TScriptNode* node, std::string& text) {
    const long double seconds = Num(node, 1, text);
    text.clear();
    const double end = TSimulator::WallClockSeconds() + static_cast<double>(std::clamp<long double>(seconds, 0, 1e9));
    for (double now = TSimulator::WallClockSeconds(); now < end; now = TSimulator::WallClockSeconds())
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(end - now, 0.05)));
    return TSimulator::WallClockSeconds();
}

// The field of the first preference item named exactly Name; for an item of several fields the
// component (compared in lower case) chooses one.
long double GetPreference(int, TScriptNode* node, std::string& text) {
    const std::string name = Text(node, 1, text);
    std::string component = Text(node, 2, text);
    text.clear();
    LowerCaseAsciiInPlace(component);
    const auto item = std::find_if(gPreferenceItems.begin(), gPreferenceItems.end(),
                                   [&name](const TPreferenceItem& entry) { return entry.Name == name; });
    if (item == gPreferenceItems.end() || item->Read == nullptr) return 0;
    const TPreferenceValues values = item->Read(gPreferences);
    switch (item->Kind) {
    case kPreferenceIntSize:
    case kPreferenceSingleSize:
        return values[component == "width" ? 0 : 1];
    case kPreferencePoint:
        return values[component == "x" ? 0 : 1];
    case kPreferenceRect:
        return values[component == "x" ? 0 : component == "y" ? 1 : component == "width" ? 2 : 3];
    default:
        return values[0];
    }
}

const TFunctionTableRow kVisualEntryRoutines[] = {
    // do nothing
    {599, Nothing}, {687, Nothing}, {688, Nothing}, {706, Nothing}, {708, Nothing}, {709, Nothing},
    {710, Nothing}, {725, Nothing}, {726, Nothing}, {727, Nothing}, {729, Nothing}, {730, Nothing},
    {736, Nothing}, {737, Nothing}, {738, Nothing}, {754, Nothing}, {755, Nothing}, {757, Nothing},
    {768, Nothing}, {791, Nothing}, {793, Nothing}, {794, Nothing}, {1041, Nothing},
    {690, Nothing}, {703, AlwaysOne}, {759, AlwaysOne}, {832, EvaluateOnly},
    {974, Nothing}, {975, Nothing}, // TimerStop, TimerStart
    // obsolete drawing values
    {777, DrawingValue<kGx>}, {778, DrawingValue<kGy>}, {779, DrawingValue<kGz>},
    {780, DrawingValue<kGxs>}, {781, DrawingValue<kGys>}, {782, DrawingValue<kGzs>},
    {783, DrawingValue<kGc>}, {784, DrawingValue<kGi>}, {785, DrawingValue<kGv>},
    {786, DrawingValue<kGrx>}, {787, DrawingValue<kGry>}, {788, DrawingValue<kGrz>},
    {789, SetDrawingTriple<kGx>}, {790, SetDrawingTriple<kGxs>}, {792, GInit},
    // colours
    {677, RgbColor}, {1277, ColorPart<0>}, {1278, ColorPart<8>}, {1279, ColorPart<16>},
    {537, DoubleClick}, {517, TraceVisual}, {764, VrMessage}, {24, Delay},
    {1069, GetPreference},
    {221, ViewPosition<&TViewGlobals::MouseX>}, {222, ViewPosition<&TViewGlobals::MouseY>},
    {899, ViewPosition<&TViewGlobals::MouseModelX>}, {900, ViewPosition<&TViewGlobals::MouseModelY>},
    {163, ViewPosition<&TViewGlobals::DropX>}, {164, ViewPosition<&TViewGlobals::DropY>},
    {944, ScreenPos<0>}, {945, ScreenPos<1>},
};

} // namespace

void RegisterVisualEntryBuiltins(TFunctionTable& table) {
    gDrawingValues = {};
    ApplyRoutineRows(table, kVisualEntryRoutines);
}

} // namespace kq
