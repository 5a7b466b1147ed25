/*
 * Takes a channel link apart from either end: the near record holds the other atom and its channel
 * number, which lead to the far record or, for number 0, to the far atom's count.
 */
#include "kernel/atom_channel_links.h"

#include "kernel/atom.h"

namespace kq {

namespace {

// Channels count from 1, so channel 1 is element 0; a number out of range gives nullptr.
qchan* Pair(TAtom* atom, int n) {
    if (atom == nullptr || n < 1 || n > atom->ChannelRecords()) return nullptr;
    return &atom->Channels[static_cast<std::size_t>(n - 1)];
}

} // namespace

void DisconnectInput(TAtom* atom, int inNo) {
    qchan* pair = Pair(atom, inNo);
    if (pair == nullptr || pair->InAtom == nullptr) return;
    TAtom* sender = pair->InAtom;
    pair->InAtom = nullptr;
    // The mark and the sender's Listener describe one relation, so both go together.
    if (pair->Listening) {
        pair->Listening = false;
        sender->Listener = nullptr;
    }
    if (pair->InPeer == 0) {
        --sender->ZeroChannelLinks;
    } else if (qchan* peer = Pair(sender, pair->InPeer)) {
        peer->OutAtom = nullptr;
    }
}

void DisconnectOutput(TAtom* atom, int outNo) {
    qchan* pair = Pair(atom, outNo);
    if (pair == nullptr || pair->OutAtom == nullptr) return;
    TAtom* receiver = pair->OutAtom;
    pair->OutAtom = nullptr;
    if (pair->OutPeer == 0) {
        --receiver->ZeroChannelLinks;
    } else if (qchan* peer = Pair(receiver, pair->OutPeer)) {
        peer->InAtom = nullptr;
    }
}

} // namespace kq
