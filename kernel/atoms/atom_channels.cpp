/*
 * Maintains the links between atoms' channels, the channel counts and the waits of contained atoms
 * at their container's outputs. A link lives in two records that point at each other, so linking
 * and unlinking go through ConnectChannels, DisconnectInput and DisconnectOutput, which update
 * both ends. An end at channel 0 has no record and is only counted in ZeroChannelLinks. Functions
 * that alter links or counts call NoteModelChange before they test anything, so even a call that
 * ends up doing nothing reports a change.
 */
#include "kernel/atoms/atom_channels.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

// An atom has as many records as the larger of its two counts, so with 3 inputs and 1 output pair
// 3 exists though output 3 does not. Callers that need a real input or output check the count
// themselves.
qchan* ChannelPair(TAtom* atom, int n) {
    if (atom == nullptr || n < 1 || n > atom->ChannelRecords()) return nullptr;
    return &atom->Channels[static_cast<std::size_t>(n - 1)];
}

void DisconnectInput(TAtom* atom, int inNo) {
    NoteModelChange();
    qchan* pair = ChannelPair(atom, inNo);
    if (pair == nullptr || pair->InAtom == nullptr) return;
    TAtom* sender = pair->InAtom;
    // InPeer keeps its old number, which is still read below; it has a meaning only while InAtom
    // is set.
    pair->InAtom = nullptr;
    // The mark and the sender's Listener are two halves of one fact. Left set, Listener would make
    // SetInputListening answer 2 for a sender nobody hears.
    if (pair->Listening) {
        pair->Listening = false;
        sender->Listener = nullptr;
    }
    if (pair->InPeer == 0) {
        --sender->ZeroChannelLinks;
    } else if (qchan* peer = ChannelPair(sender, pair->InPeer)) {
        peer->OutAtom = nullptr;
    }
}

void DisconnectOutput(TAtom* atom, int outNo) {
    NoteModelChange();
    qchan* pair = ChannelPair(atom, outNo);
    if (pair == nullptr || pair->OutAtom == nullptr) return;
    TAtom* receiver = pair->OutAtom;
    pair->OutAtom = nullptr;
    if (pair->OutPeer == 0) {
        --receiver->ZeroChannelLinks;
    } else if (qchan* peer = ChannelPair(receiver, pair->OutPeer)) {
        peer->InAtom = nullptr;
    }
}

namespace {

// SetChannelCount when the counts or the records change; out of line, so that the frequent call
// that changes nothing (each new atom, each loaded atom) saves no registers.
[[gnu::noinline]] void ChangeChannelCount(TAtom& atom, std::uint16_t inputs, std::uint16_t outputs) {
    // Going from 5 outputs to 3 ends the waits at 4 and 5. Otherwise an atom would keep a
    // WaitingOutput that its container no longer has.
    if (outputs < atom.OutputChannels) ClearOutputWaits(atom, outputs + 1, atom.OutputChannels);
    // Vanishing channels are taken apart through the old records, so that the peers are updated.
    for (int n = inputs + 1; n <= atom.InputChannels; ++n)
        DisconnectInput(&atom, n);
    for (int n = outputs + 1; n <= atom.OutputChannels; ++n)
        DisconnectOutput(&atom, n);
    // One record serves input n and output n, so 2 inputs and 3 outputs need 3 records.
    const std::size_t records = std::max(inputs, outputs);
    std::vector<qchan> channels(records);
    const std::size_t kept = std::min(records, atom.Channels.size());
    std::move(atom.Channels.begin(), atom.Channels.begin() + static_cast<std::ptrdiff_t>(kept),
              channels.begin());
    // A pair that was only an output keeps no input link, and the other way round.
    for (std::size_t n = atom.InputChannels; n < std::min<std::size_t>(inputs, kept); ++n)
        channels[n].InAtom = nullptr;
    // Going from 3 inputs and 1 output to 3 and 2 turns pair 2, until now only an input, into an
    // output as well, and that output has to start unlinked.
    for (std::size_t n = atom.OutputChannels; n < std::min<std::size_t>(outputs, kept); ++n)
        channels[n].OutAtom = nullptr;
    atom.Channels = std::move(channels);
    atom.InputChannels = inputs;
    atom.OutputChannels = outputs;
}

} // namespace

void SetChannelCount(TAtom& atom, std::uint16_t inputs, std::uint16_t outputs) {
    NoteModelChange();
    // The same counts over records of the right number leave everything as it is.
    if (inputs == atom.InputChannels && outputs == atom.OutputChannels &&
        atom.Channels.size() == std::max(inputs, outputs))
        return;
    ChangeChannelCount(atom, inputs, outputs);
}

void SetChannelRanges(TAtom& atom, std::uint16_t minInputs, std::uint16_t maxInputs, std::uint16_t minOutputs,
                      std::uint16_t maxOutputs) {
    NoteModelChange();
    // The present count wins over the range asked for: with 3 inputs, a range of 4 to 6 becomes 3
    // to 6.
    atom.MinInputs = std::min(atom.InputChannels, minInputs);
    atom.MaxInputs = std::max(atom.InputChannels, maxInputs);
    atom.MinOutputs = std::min(atom.OutputChannels, minOutputs);
    atom.MaxOutputs = std::max(atom.OutputChannels, maxOutputs);
}

void ConnectChannels(TAtom* sender, int outNo, TAtom* receiver, int inNo) {
    NoteModelChange();
    if (sender == nullptr || receiver == nullptr) return;
    if (inNo < 0 || inNo > receiver->InputChannels || outNo < 0 || outNo > sender->OutputChannels) return;
    // Old links go first, while the records still name their peers; overwriting them would leave
    // the former partners pointing here. If the two channels were already linked to each other,
    // the first call clears both ends and the second finds nothing.
    if (inNo > 0) DisconnectInput(receiver, inNo);
    if (outNo > 0) DisconnectOutput(sender, outNo);
    // Tested after the disconnects, so joining output 2 of an atom to channel 0 of the same atom
    // just unlinks output 2.
    if (outNo + inNo == 0 || (sender == receiver && (outNo == 0 || inNo == 0))) return;
    if (inNo > 0) {
        qchan* pair = ChannelPair(receiver, inNo);
        pair->InAtom = sender;
        pair->InPeer = static_cast<std::uint16_t>(outNo);
    } else {
        // Disposal reads this count to decide whether it must search the trees for links that only
        // the other side records.
        ++receiver->ZeroChannelLinks;
    }
    if (outNo > 0) {
        qchan* pair = ChannelPair(sender, outNo);
        pair->OutAtom = receiver;
        pair->OutPeer = static_cast<std::uint16_t>(inNo);
    } else {
        ++sender->ZeroChannelLinks;
    }
}

void DisconnectFromTree(TAtom* atom, TAtom* root) {
    if (atom == nullptr) return;
    // Unlinking changes records but not the tree, so the walk can go on from the same atom.
    for (TAtom* a = root; a != nullptr; a = NextInPreOrder(root, a)) {
        for (int n = 1; n <= a->InputChannels; ++n) {
            if (a->Channels[static_cast<std::size_t>(n - 1)].InAtom == atom) DisconnectInput(a, n);
        }
        for (int n = 1; n <= a->OutputChannels; ++n) {
            if (a->Channels[static_cast<std::size_t>(n - 1)].OutAtom == atom) DisconnectOutput(a, n);
        }
    }
}

TAtom* InputAtom(TAtom* atom, int inNo) {
    if (atom == nullptr || inNo < 1 || inNo > atom->InputChannels) return nullptr;
    return ChannelPair(atom, inNo)->InAtom;
}

TAtom* OutputAtom(TAtom* atom, int outNo) {
    if (atom == nullptr || outNo < 1 || outNo > atom->OutputChannels) return nullptr;
    return ChannelPair(atom, outNo)->OutAtom;
}

int SetInputListening(TAtom* atom, int inNo, bool on) {
    if (atom == nullptr || inNo < 1 || inNo > atom->InputChannels) return 0;
    qchan& pair = *ChannelPair(atom, inNo);
    TAtom* sender = pair.InAtom;
    if (on) {
        if (sender == nullptr) return 0; // nobody to listen to
        // A sender has room for one listener. The answer is also 2 when that listener is this very
        // atom.
        if (sender->Listener != nullptr) return 2;
        pair.Listening = true;
        sender->Listener = atom;
        return 1;
    }
    if (!pair.Listening) return 0;
    pair.Listening = false;
    if (sender != nullptr) sender->Listener = nullptr;
    return 1;
}

bool CheckChannelReady(TAtom* atom, int outNo) {
    if (atom == nullptr || !atom->OutputsOpen || outNo < 1 || outNo > atom->OutputChannels) return false;
    const qchan& pair = *ChannelPair(atom, outNo);
    TAtom* receiver = pair.OutAtom;
    if (!pair.OutOpen || receiver == nullptr || !receiver->InputsOpen) return false;
    // A link into channel 0 has OutPeer 0 and so is never ready here. The upper bound also makes
    // sure that the receiver's pair used next exists.
    if (pair.OutPeer < 1 || pair.OutPeer > receiver->InputChannels) return false;
    if (!ChannelPair(receiver, pair.OutPeer)->InOpen) return false;
    // Written only after every test has passed, so a false result leaves both current channel
    // numbers as they were.
    atom->CurrentOutput = static_cast<std::uint16_t>(outNo);
    receiver->CurrentInput = pair.OutPeer;
    return true;
}

void WaitAtOutput(TAtom& atom, TAtom& container, int outNo) {
    ClearOutputWait(atom, container);
    // WaitingOutput holds an output number of up to 255; a wait it cannot name is not recorded, so
    // that the counts stay those of the atoms that wait.
    qchan* pair = ChannelPair(&container, outNo);
    if (pair == nullptr || outNo > std::numeric_limits<std::uint8_t>::max()) return;
    atom.WaitingOutput = static_cast<std::uint8_t>(outNo);
    ++pair->OutWaiting;
}

// The container must be the one the wait was recorded at, since WaitingOutput holds only a number;
// with another, the wrong pair's count would drop.
void ClearOutputWait(TAtom& atom, TAtom& container) {
    if (atom.WaitingOutput == 0) return;
    if (qchan* pair = ChannelPair(&container, atom.WaitingOutput)) --pair->OutWaiting;
    atom.WaitingOutput = 0;
}

void ClearOutputWaits(TAtom& container, int from, int to) {
    for (TAtom* a = container.FirstChild; a != nullptr; a = a->NextSibling) {
        if (a->WaitingOutput >= from && a->WaitingOutput <= to) a->WaitingOutput = 0;
    }
}

} // namespace kq
