#pragma once
// Taking channel links apart. A link is recorded on both sides: output k of a sender S linked to
// input m of a receiver R gives S's pair k OutAtom = R, OutPeer = m and R's pair m InAtom = S,
// InPeer = k; a side given as channel 0 has no record and counts the link in ZeroChannelLinks.

namespace kq {

struct TAtom;

// Clears input InNo of Atom and the sender's side of the link, with a listening mark on it.
// Nothing when Atom is nullptr, InNo is not one of its pairs or the input is not connected.
void DisconnectInput(TAtom* atom, int inNo);

// Clears output OutNo of Atom and the receiver's side of the link (the receiver's listening mark
// and Atom's listener stay). Nothing when Atom is nullptr, OutNo is not one of its pairs or the
// output is not connected.
void DisconnectOutput(TAtom* atom, int outNo);

} // namespace kq
