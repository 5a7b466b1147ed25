#include "builtins/channels.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "builtins/atom_param_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr const char* kListenRefused = "Listen not possible, other atom listening already";
constexpr int kMaxChannelStyle = 6;

// --- Channel numbers ---

// Pair N of Atom when N is one of its inputs (outputs); nullptr otherwise.
qchan* InputPair(TAtom& atom, int n) {
    return n >= 1 && n <= atom.InputChannels ? ChannelPair(&atom, n) : nullptr;
}
qchan* OutputPair(TAtom& atom, int n) {
    return n >= 1 && n <= atom.OutputChannels ? ChannelPair(&atom, n) : nullptr;
}

using TPairOf = qchan* (*)(TAtom&, int);

// The built-ins of a channel take (n, atom): the atom of parameter 2 is resolved first, then n is
// read. False when the atom does not resolve.
bool ChannelParams(TScriptNode* node, TAtom*& atom, int& n) {
    if (!AtomParameter(node, 2, atom)) return false;
    std::string text;
    n = Int(node, 1, text);
    return true;
}

// Read: a callable from const qchan& to a number; 0 for a channel number out of range.
template <TPairOf Pair, auto Read> long double ReadChannel(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(node, atom, n)) return 0;
    const qchan* pair = Pair(*atom, n);
    return pair != nullptr ? static_cast<long double>(Read(*pair)) : 0;
}

// The text result is the channel's name (empty out of range); 0.
template <TPairOf Pair, std::string qchan::*Name>
long double ChannelName(int, TScriptNode* node, std::string& result) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(node, atom, n)) return 0;
    const qchan* pair = Pair(*atom, n);
    result = pair != nullptr ? pair->*Name : std::string();
    return 0;
}

// The number of the first channel of Count without a connection; 0 when all are connected.
int FirstUnconnected(const TAtom& atom, int count, TAtom* qchan::*link) {
    for (int n = 1; n <= count; ++n)
        if (atom.Channels[static_cast<std::size_t>(n - 1)].*link == nullptr) return n;
    return 0;
}

// --- Counts and connections ---

long double SetChannels(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 3, atom)) return 0;
    std::string text;
    const auto outputs = static_cast<std::uint16_t>(Int(node, 2, text));
    const auto inputs = static_cast<std::uint16_t>(Int(node, 1, text));
    SetChannelCount(*atom, inputs, outputs);
    return 0;
}

long double SetChannelRangesOf(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 5, atom)) return 0;
    std::string text;
    std::uint16_t limits[4] = {};
    for (int k = 1; k <= 4; ++k)
        limits[k - 1] = static_cast<std::uint16_t>(Int(node, k, text));
    SetChannelRanges(*atom, limits[0], limits[1], limits[2], limits[3]);
    return 0;
}

long double Connect(int, TScriptNode* node, std::string&) {
    TAtom* sender = nullptr;
    if (AtomParameter(node, 2, sender)) ConnectChannelsFromParams(sender, node);
    return 0;
}

// --- Opening and closing ---

// Opens channel n of the atom when it lies in range; 0.
template <TPairOf Pair, void (TSimulator::*Open)(TAtom*, int)>
long double OpenChannel(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    if (ChannelParams(node, atom, n) && Pair(*atom, n) != nullptr) (gSimulator->*Open)(atom, n);
    return 0;
}

// Clears the open flag of channel n when it lies in range; 0.
template <TPairOf Pair, bool qchan::*Open> long double CloseChannel(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(node, atom, n)) return 0;
    if (qchan* pair = Pair(*atom, n)) pair->*Open = false;
    return 0;
}

void CloseAllOutputChannels(TAtom& atom) {
    for (int n = 1; n <= atom.OutputChannels; ++n)
        ChannelPair(&atom, n)->OutOpen = false;
}

void CloseAllInputChannels(TAtom& atom) {
    for (int n = 1; n <= atom.InputChannels; ++n)
        ChannelPair(&atom, n)->InOpen = false;
}

// --- Readiness and listening ---

// Output n of the atom is ready; the atom's CurrentOutput and the receiver's CurrentInput follow.
long double OCReady(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    return ChannelParams(node, atom, n) && CheckChannelReady(atom, n) ? 1 : 0;
}

// The sender's output connected to input n is ready.
long double ICReady(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(node, atom, n)) return 0;
    const qchan* pair = InputPair(*atom, n);
    if (pair == nullptr || pair->InAtom == nullptr) return 0;
    return CheckChannelReady(pair->InAtom, pair->InPeer) ? 1 : 0;
}

long double StartListen(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(node, atom, n)) return 0;
    const int result = SetInputListening(atom, n, true);
    if (result != 2) return result;
    gInterpreter->ReportError(kListenRefused);
    return 0;
}

long double StopListen(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    int n = 0;
    return ChannelParams(node, atom, n) ? SetInputListening(atom, n, false) : 0;
}

// --- Routes ---

// The budget of a route search, parameter 3: 0 means no limit.
double RouteBudget(TScriptNode* node) {
    std::string text;
    return static_cast<double>(DistanceOrInfinity(Num(node, 3, text)));
}

// The two atoms of parameters 1 and 2 (a ends as the second); false when one does not resolve.
bool AtomPair(TScriptNode* node, TAtom*& first, TAtom*& second) {
    return AtomParameter(node, 1, first) && AtomParameter(node, 2, second);
}

long double BestChannel(int, TScriptNode* node, std::string&) {
    TAtom* from = nullptr;
    TAtom* to = nullptr;
    if (!AtomPair(node, from, to) || from == to) return 0;
    if (from->OutputChannels == 1) return 1;
    const double budget = RouteBudget(node);
    TAtom* next = nullptr;
    return gSimulator->BestChannel(from, to, budget, gInterpreter->ParamNode(node, 4), false, next);
}

long double MinBurden(int, TScriptNode* node, std::string&) {
    TAtom* from = nullptr;
    TAtom* to = nullptr;
    if (!AtomPair(node, from, to) || from == to) return 0;
    const double budget = RouteBudget(node);
    return gSimulator->RouteCost(from, to, 0, budget, gInterpreter->ParamNode(node, 4), false, true);
}

// CurNode and NextNode: an end of the hop whose cost is being evaluated; a := it.
template <TAtom* TAtomHandler::*End> long double RouteNode(int, TScriptNode*, std::string&) {
    const TAtomHandler* handler = gInterpreter->Atoms;
    TAtom* atom = handler != nullptr ? handler->*End : nullptr;
    SetLastAtom(atom);
    return AtomValue(atom);
}

long double AtomDistance(int, TScriptNode* node, std::string&) {
    TAtom* first = nullptr;
    TAtom* second = nullptr;
    if (!AtomPair(node, first, second)) return 0;
    return gSimulator->Handler.AtomDistance(*first, *second, gSimulator->Time);
}

constexpr TFunctionTableRow kChannelRoutines[] = {
    {286, ReadChannel<InputPair, [](const qchan& p) { return p.InStyle; }>},
    {287, ReadChannel<OutputPair, [](const qchan& p) { return p.OutStyle; }>},
    {288, ChannelName<InputPair, &qchan::InName>},
    {289, ChannelName<OutputPair, &qchan::OutName>},
    {335, SetChannels},
    {336, Connect},
    {339, ReadAtom<[](const TAtom& a) { return a.InputChannels; }>},
    {340, ReadAtom<[](const TAtom& a) { return a.OutputChannels; }>},
    {341, ReadChannel<InputPair, [](const qchan& p) { return p.InOpen; }>},
    {342, ReadChannel<OutputPair, [](const qchan& p) { return p.OutOpen; }>},
    {343, ICReady},
    {344, OCReady},
    {345, OpenChannel<InputPair, &TSimulator::OpenInputChannel>},
    {346, CloseChannel<InputPair, &qchan::InOpen>},
    {347, OpenChannel<OutputPair, &TSimulator::OpenOutputChannel>},
    {348, CloseChannel<OutputPair, &qchan::OutOpen>},
    {349, ChangeAtom<[](TAtom& a) { gSimulator->OpenAllInputChannels(&a); }>},
    {350, ChangeAtom<CloseAllInputChannels>},
    {351, ChangeAtom<[](TAtom& a) { gSimulator->OpenAllOutputChannels(&a); }>},
    {352, ChangeAtom<CloseAllOutputChannels>},
    {525, ReadAtom<[](const TAtom& a) { return a.CurrentInput; }>},
    {526, ReadAtom<[](const TAtom& a) { return a.CurrentOutput; }>},
    {531, SetChannelRangesOf},
    {568, ReadChannel<InputPair, [](const qchan& p) { return p.InPeer; }>},
    {569, ReadChannel<OutputPair, [](const qchan& p) { return p.OutPeer; }>},
    {629, ChangeAtom<[](TAtom& a) { gSimulator->OpenInput(&a); }>},
    {630, ChangeAtom<[](TAtom& a) { a.InputsOpen = false; }>},
    {631, ChangeAtom<[](TAtom& a) { gSimulator->OpenOutput(&a); }>},
    {632, ChangeAtom<[](TAtom& a) { a.OutputsOpen = false; }>},
    {635, BestChannel},
    {636, MinBurden},
    {637, RouteNode<&TAtomHandler::RouteFrom>},
    {638, RouteNode<&TAtomHandler::RouteTo>},
    {639, AtomDistance},
    {644, StartListen},
    {645, StopListen},
    {961, ReadChannel<OutputPair, [](const qchan& p) { return p.OutAtom != nullptr; }>},
    {962, ReadChannel<InputPair, [](const qchan& p) { return p.InAtom != nullptr; }>},
    {963, ReadAtom<[](const TAtom& a) { return FirstUnconnected(a, a.InputChannels, &qchan::InAtom); }>},
    {964, ReadAtom<[](const TAtom& a) { return FirstUnconnected(a, a.OutputChannels, &qchan::OutAtom); }>},
    {1129, ReadAtom<[](const TAtom& a) { return a.InputsOpen; }>},
    {1130, ReadAtom<[](const TAtom& a) { return a.OutputsOpen; }>},
};

// --- Set targets: channel n = target parameter 1 of the atom of target parameter 2 ---

template <TPairOf Pair, auto Write> void WriteChannel(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    int n = 0;
    if (!ChannelParams(assignment.Target, atom, n)) return;
    if (qchan* pair = Pair(*atom, n)) Write(*pair, assignment);
}

std::uint8_t ChannelStyle(long double value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(RoundToInt(value), 0, kMaxChannelStyle));
}

constexpr TTargetRow kChannelTargets[] = {
    {286, WriteChannel<InputPair, [](qchan& p, const TAssignment& s) { p.InStyle = ChannelStyle(s.Value); }>},
    {287,
     WriteChannel<OutputPair, [](qchan& p, const TAssignment& s) { p.OutStyle = ChannelStyle(s.Value); }>},
    {288, WriteChannel<InputPair, [](qchan& p, const TAssignment& s) { p.InName = s.Text; }>},
    {289, WriteChannel<OutputPair, [](qchan& p, const TAssignment& s) { p.OutName = s.Text; }>},
};

} // namespace

void RegisterChannelBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kChannelRoutines);
    ApplyTargetRows(kChannelTargets);
}

} // namespace kq
