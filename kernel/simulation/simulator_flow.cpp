// Flow over channels (requests to leave, opening channels, waiting atoms moving on) and the
// least-cost route search over the channel network.

#include <algorithm>
#include <unordered_set>

#include "kernel/atoms/atom_channels.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq {

namespace {

// Stands for "no route". BestChannel starts from it and takes only lower costs, so with hop costs
// of zero or more a sum containing it is never chosen.
constexpr double kNoRoute = 2e20;

constexpr int kOnOCReady = static_cast<int>(TAtomTrigger::OnOCReady);
constexpr int kOnICReady = static_cast<int>(TAtomTrigger::OnICReady);

} // namespace

// --- Flow ---------------------------------------------------------------------------------------

bool TSimulator::RequestMove(TAtom* atom, TAtom* container, int outNo, double& result) {
    // Output numbers start at 1. A refused request returns false and leaves result untouched.
    if (atom == nullptr || container == nullptr || outNo < 1 || outNo > container->OutputChannels)
        return false;
    // True means that the request was accepted, not that the atom left: result becomes 1 only
    // after an immediate move, and a waiting atom leaves it unchanged.
    if (CheckChannelReady(container, outNo)) {
        MoveAtom(atom, container, OutputAtom(container, outNo));
        result = 1;
    } else {
        WaitAtOutput(*atom, *container, outNo);
    }
    return true;
}

// Offers one output to its receiver and its owner, then lets the waiting content go. The
// receiver's OnICReady runs before the owner's OnOCReady.
void TSimulator::PushOutputChannel(TAtom* atom, int outNo) {
    if (atom == nullptr || !CheckChannelReady(atom, outNo)) return;
    TAtomRunGuard keepAtom(atom);
    TAtom* receiver = OutputAtom(atom, outNo);
    TAtomRunGuard keepReceiver(receiver);
    FireTrigger(receiver, atom, kOnICReady);
    // OnICReady code may have destroyed the atom or used up the channel, so both are tested again
    // before the owner is told.
    if (!atom->Alive || !CheckChannelReady(atom, outNo)) return;
    FireTrigger(atom, LiveOrNull(receiver), kOnOCReady);
    PushWaitingAtoms(atom, outNo);
}

// Moves the content atoms waiting at output OutNo, in content order, for as long as the channel stays
// ready. Each atom's successor is taken before the atom moves; when the move's triggers took that
// successor out of the content, the walk starts again at the first atom.
void TSimulator::PushWaitingAtoms(TAtom* atom, int outNo) {
    TAtom* part = atom->FirstChild;
    while (part != nullptr && atom->Alive) {
        const qchan* pair = ChannelPair(atom, outNo);
        // Tested on every pass, because each move and its triggers can make the channel unready or
        // remove the last waiting atom.
        if (pair == nullptr || pair->OutWaiting <= 0 || !CheckChannelReady(atom, outNo)) return;
        TAtom* next = part->NextSibling;
        TAtomRunGuard keepNext(next);
        if (part->WaitingOutput == outNo) MoveAtom(part, atom, OutputAtom(atom, outNo));
        if (next == nullptr) return;
        // With A, B and C waiting, if moving A destroys B, the walk resumes at C, now the first
        // child. Atoms already moved are no longer in the content.
        part = next->Alive && next->Parent == atom && IsListed(*next) ? next : atom->FirstChild;
    }
}

void TSimulator::OpenOutputChannel(TAtom* atom, int outNo) {
    qchan* pair = ChannelPair(atom, outNo);
    if (pair == nullptr) return;
    pair->OutOpen = true;
    PushOutputChannel(atom, outNo);
}

void TSimulator::OpenInputChannel(TAtom* atom, int inNo) {
    qchan* pair = ChannelPair(atom, inNo);
    if (pair == nullptr) return;
    pair->InOpen = true;
    // Pushing works from the sending side, so an opened input is handed to the output linked to
    // it.
    if (pair->InAtom != nullptr) PushOutputChannel(pair->InAtom, pair->InPeer);
}

void TSimulator::OpenAllOutputChannels(TAtom* atom) {
    if (atom == nullptr) return;
    // All flags are set before the first push, so trigger code run for output 1 already finds the
    // later outputs open.
    for (int n = 1; n <= atom->OutputChannels; ++n)
        ChannelPair(atom, n)->OutOpen = true;
    PushAllOutputs(atom);
}

void TSimulator::OpenAllInputChannels(TAtom* atom) {
    if (atom == nullptr) return;
    for (int n = 1; n <= atom->InputChannels; ++n)
        ChannelPair(atom, n)->InOpen = true;
    PushAllInputs(atom);
}

void TSimulator::OpenOutput(TAtom* atom) {
    if (atom == nullptr) return;
    atom->OutputsOpen = true;
    PushAllOutputs(atom);
}

void TSimulator::OpenInput(TAtom* atom) {
    if (atom == nullptr) return;
    atom->InputsOpen = true;
    PushAllInputs(atom);
}

void TSimulator::PushAllOutputs(TAtom* atom) {
    TAtomRunGuard keep(atom);
    // Triggers may destroy the atom or change its channel count, so both are read again on each
    // pass.
    for (int n = 1; atom->Alive && n <= atom->OutputChannels; ++n)
        PushOutputChannel(atom, n);
}

void TSimulator::PushAllInputs(TAtom* atom) {
    TAtomRunGuard keep(atom);
    for (int n = 1; atom->Alive && n <= atom->InputChannels; ++n) {
        // Fetched anew on each pass and not used after the push, whose triggers may change the
        // channels.
        const qchan& pair = *ChannelPair(atom, n);
        if (pair.InAtom != nullptr) PushOutputChannel(pair.InAtom, pair.InPeer);
    }
}

// --- Routes -------------------------------------------------------------------------------------

int TSimulator::RouteNeighbourCount(const TAtom* atom, bool withInputs) {
    // Links are numbered outputs first, then inputs: with 3 outputs and 2 inputs, link 5 is input
    // 2, at index 5 - 3 - 1 = 1.
    return atom->OutputChannels + (withInputs ? atom->InputChannels : 0);
}

TAtom* TSimulator::RouteNeighbour(const TAtom* atom, int link, bool& continueSearch) {
    if (link <= atom->OutputChannels) {
        const qchan& pair = atom->Channels[static_cast<std::size_t>(link - 1)];
        // Without a peer channel the neighbour can still be the target, but an outputs-only search
        // does not go beyond it.
        continueSearch = pair.OutPeer != 0;
        return pair.OutAtom;
    }
    continueSearch = true;
    return atom->Channels[static_cast<std::size_t>(link - atom->OutputChannels - 1)].InAtom;
}

// Moves the target upstream while its only entrance is one input, since every route must pass that
// sender. If A feeds B and B feeds T, each through a single input, a search from A for T looks for
// B instead.
TAtom* TSimulator::ResolveRouteTarget(TAtom* atom, TAtom* target) {
    // A ring of single-input atoms that holds neither end would never end the walk: it stops before an
    // atom it has met already.
    std::unordered_set<const TAtom*> met;
    TAtom* current = target;
    while (current != nullptr && current->InputChannels == 1 && current->ZeroChannelLinks == 0) {
        TAtom* sender = current->Channels.front().InAtom;
        // An unlinked sole input means that the target cannot be reached.
        if (sender == nullptr) return nullptr;
        if (sender == atom || sender == target || !met.insert(sender).second) break;
        current = sender;
    }
    return current;
}

double TSimulator::EvalHopCost(PScriptNode costExpr, TAtom* from, TAtom* to) {
    if (costExpr == nullptr) return Handler.AtomDistance(*from, *to, Time);
    // Both are saved before they are overwritten, since the expression may start a route search of
    // its own.
    TWatchedAtomSave routeFrom(Handler, Handler.RouteFrom);
    TWatchedAtomSave routeTo(Handler, Handler.RouteTo);
    Handler.RouteFrom = from;
    Handler.RouteTo = to;
    return EvalCode(costExpr);
}

// The cost of the route from Atom through link Link to Target; no route for a missing neighbour or one
// that the cost expression destroyed.
double TSimulator::NeighbourCost(TAtom* atom, int link, TAtom* target, double budget, PScriptNode costExpr,
                                 bool searchInputs) {
    bool continueSearch = false;
    TAtom* neighbour = RouteNeighbour(atom, link, continueSearch);
    if (neighbour == nullptr) return kNoRoute;
    TAtomRunGuard keep(neighbour);
    const double hop = EvalHopCost(costExpr, atom, neighbour);
    if (!neighbour->Alive) return kNoRoute;
    return RouteCost(neighbour, target, hop, budget, costExpr, searchInputs, searchInputs || continueSearch);
}

// Returns the link with the lowest cost, or 0 for none; equal costs keep the lower link number.
// The early returns leave nextAtom unchanged.
std::int32_t TSimulator::BestChannel(TAtom* atom, TAtom* target, double budget, PScriptNode costExpr,
                                     bool searchInputs, TAtom*& nextAtom) {
    if (atom == nullptr) return 0;
    // Valid for outputs only: when inputs are searched too, an atom can also be reached from its
    // output side.
    if (!searchInputs) target = ResolveRouteTarget(atom, target);
    if (target == nullptr) return 0;
    TAtomRunGuard keep(atom);
    TAtomRunGuard keepTarget(target);
    double best = kNoRoute;
    std::int32_t result = 0;
    for (int link = 1; atom->Alive && link <= RouteNeighbourCount(atom, searchInputs); ++link) {
        // The best cost so far caps the budget, which cuts off later links that are already
        // dearer.
        const double cost = NeighbourCost(atom, link, target, std::min(best, budget), costExpr, searchInputs);
        if (cost < best) {
            best = cost;
            result = link;
        }
    }
    bool continueSearch = false;
    // The cost expression may have destroyed the atom or removed channels, so the link is checked
    // before it is read.
    const bool linkExists = atom->Alive && result > 0 && result <= RouteNeighbourCount(atom, searchInputs);
    nextAtom = linkExists ? RouteNeighbour(atom, result, continueSearch) : nullptr;
    return result;
}

double TSimulator::RouteCost(TAtom* atom, TAtom* target, double hopCost, double budget, PScriptNode costExpr,
                             bool searchInputs, bool expand) {
    // An atom already on the present path would close a loop.
    if (!atom->RouteUnvisited) return hopCost + kNoRoute;
    TAtomRunGuard keep(atom);
    // Marks the atom only while its branch is searched, so other paths may still use it. The guard
    // above is declared first and so outlives this restore, which writes to the atom.
    TRestoreOnExit<bool> onPath(atom->RouteUnvisited, false);
    if (atom == target) return hopCost;
    // For hop costs of zero or more, the sum cannot fall below the budget: with a best of 10, a
    // hop of 12 gives 22 and loses.
    if (hopCost > budget) return hopCost + budget;
    if (!expand) return hopCost + kNoRoute;
    double least = kNoRoute;
    // Each onward link gets what this hop leaves: a budget of 10 after a hop of 3 passes on 7.
    for (int link = 1; atom->Alive && link <= RouteNeighbourCount(atom, searchInputs); ++link)
        least = std::min(least, NeighbourCost(atom, link, target, budget - hopCost, costExpr, searchInputs));
    return hopCost + least;
}

} // namespace kq
