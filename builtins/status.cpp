#include "builtins/status.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "builtins/atom_param_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

double Now() {
    return gSimulator->Time;
}

// The time-average content since the start of the averaging period; 0 at time 0 and for a period
// without length (right after the statistics were restarted).
double AverageContent(const TAtom& atom) {
    const double period = Now() - atom.StatsStart;
    if (Now() <= 0 || period <= 0) return 0;
    return ContentIntegralAt(atom, Now()) / period;
}

double AverageStay(const TAtom& atom) {
    return atom.OutputCount != 0 ? atom.TotalStay / atom.OutputCount : 0;
}

long double StatusTime(int, TScriptNode* node, std::string& text) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return gSimulator->GetStatusTime(atom, Int(node, 2, text));
}

long double EnableStatusMonitor(int paramCount, TScriptNode* node, std::string& text) {
    if (paramCount < 2) return 0;
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    gSimulator->EnableStatusMonitor(atom, Int(node, 2, text) == 1);
    return 1;
}

constexpr TFunctionTableRow kStatusRoutines[] = {
    {69, ReadAtom<[](const TAtom& a) { return a.Content; }>},
    {330, ReadAtom<[](const TAtom& a) { return Now() - a.CreationTime; }>},
    {331, ReadAtom<[](const TAtom& a) { return a.OutputCount; }>},
    {332, ReadAtom<[](const TAtom& a) { return a.InputCount; }>},
    {333, ReadAtom<AverageContent>},
    {334, ReadAtom<AverageStay>},
    {438, ReadAtom<[](const TAtom& a) { return a.Status; }>},
    {489, ReadAtom<[](const TAtom& a) { return a.EntryTime; }>},
    {567, ReadAtom<[](const TAtom& a) { return RankOf(&a); }>},
    {1106, ReadAtom<[](const TAtom& a) { return a.MaxContent; }>},
    {1107, StatusTime},
    {1108, EnableStatusMonitor},
    {1109, ReadAtom<[](const TAtom& a) { return gSimulator->GetMaxStay(&a); }>},
};

// --- Set targets: the atom is target parameter 1 ---

std::int32_t Rounded(long double value) {
    return static_cast<std::int32_t>(RoundToInt(value));
}

// The fraction dropped and the low byte kept, as a status byte takes it.
std::uint8_t TruncatedByte(long double value) {
    if (!std::isfinite(value)) return 0;
    const long double low = std::fmod(std::trunc(value), 256.0L);
    return static_cast<std::uint8_t>(low < 0 ? low + 256 : low);
}

// A writer of one statistic of the target's atom; nothing when the atom does not resolve.
template <auto Write> void WriteAtom(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) Write(*atom, assignment.Value);
}

// The content statistics start again at the present time from the integral Value.
void RestartContentStatistics(TAtom& atom, long double value) {
    atom.ContentIntegral = static_cast<double>(value);
    atom.ContentStamp = Now();
    atom.StatsStart = Now();
}

void SetStatusTime(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 1, atom)) return;
    std::string text;
    gSimulator->SetStatusTime(atom, Int(assignment.Target, 2, text), static_cast<double>(assignment.Value));
}

constexpr TTargetRow kStatusTargets[] = {
    {331, WriteAtom<[](TAtom& a, long double v) { a.OutputCount = Rounded(v); }>},
    {332, WriteAtom<[](TAtom& a, long double v) { a.InputCount = Rounded(v); }>},
    {333, WriteAtom<RestartContentStatistics>},
    {334, WriteAtom<RestartContentStatistics>},
    {438, WriteAtom<[](TAtom& a, long double v) { gSimulator->SetStatus(&a, TruncatedByte(v)); }>},
    {1106, WriteAtom<[](TAtom& a, long double v) { a.MaxContent = Rounded(v); }>},
    {1107, SetStatusTime},
    {1109, WriteAtom<[](TAtom& a, long double v) { a.MaxStay = static_cast<double>(v); }>},
};

} // namespace

void RegisterStatusBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kStatusRoutines);
    ApplyTargetRows(kStatusTargets);
}

} // namespace kq
