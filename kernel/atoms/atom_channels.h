#pragma once
// The channel records of atoms and their links. Pair n of an atom holds input n and output n. A link
// is recorded on both sides: output k of a sender S linked to input m of a receiver R gives S's pair k
// OutAtom = R, OutPeer = m and R's pair m InAtom = S, InPeer = k. A side given as channel 0 has no
// record: the link is recorded on the other side only (peer number 0) and the atom of the 0 side
// counts it in ZeroChannelLinks. A contained atom waiting for output k of its container has
// WaitingOutput = k and is counted in the container's pair k OutWaiting. The flow over the channels
// (opening, waiting atoms moving) belongs to the simulator.

#include <cstdint>

namespace kq {

struct TAtom;
struct qchan;

// Pair N (1-based) of Atom; nullptr when Atom is nullptr or has no such pair.
qchan* ChannelPair(TAtom* atom, int n);

// Changes the channel counts: waits at vanishing outputs end, links of vanishing channels are taken
// apart at both ends, surviving pairs keep links, flags, names, styles and counts.
void SetChannelCount(TAtom& atom, std::uint16_t inputs, std::uint16_t outputs);
// Widens the allowed ranges so that the present counts lie inside them.
void SetChannelRanges(TAtom& atom, std::uint16_t minInputs, std::uint16_t maxInputs, std::uint16_t minOutputs,
                      std::uint16_t maxOutputs);

// Links output OutNo of Sender to input InNo of Receiver, after taking apart what those channels were
// linked to. Nothing for a missing atom or a number outside 0..count.
void ConnectChannels(TAtom* sender, int outNo, TAtom* receiver, int inNo);
// Clears input InNo of Atom and the sender's side of the link, with a listening mark on it.
void DisconnectInput(TAtom* atom, int inNo);
// Clears output OutNo of Atom and the receiver's side of the link (the receiver's listening mark and
// Atom's listener stay).
void DisconnectOutput(TAtom* atom, int outNo);
// In Root and every atom below it, every input and output linked to Atom is taken apart.
void DisconnectFromTree(TAtom* atom, TAtom* root);

// The sender on input InNo and the receiver on output OutNo; nullptr when none.
TAtom* InputAtom(TAtom* atom, int inNo);
TAtom* OutputAtom(TAtom* atom, int outNo);

// Atom listens to the sender of its input InNo (On) or stops listening. 0 when InNo is not an input of
// Atom or, switching on, the input has no sender, or, switching off, the input was not listening;
// 2 when the sender already has a listener; 1 when done.
int SetInputListening(TAtom* atom, int inNo, bool on);

// Output OutNo of Atom, its link and the receiver's input are all open. When true, Atom's
// CurrentOutput and the receiver's CurrentInput are set to the two channel numbers.
bool CheckChannelReady(TAtom* atom, int outNo);

// Atom waits for output OutNo of Container (ending any earlier wait).
void WaitAtOutput(TAtom& atom, TAtom& container, int outNo);
// Atom no longer waits for an output of Container.
void ClearOutputWait(TAtom& atom, TAtom& container);
// Content atoms of Container waiting at outputs From..To stop waiting; the counts are left alone.
void ClearOutputWaits(TAtom& container, int from, int to);

} // namespace kq
