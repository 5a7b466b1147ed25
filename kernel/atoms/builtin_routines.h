#pragma once
// Routines that several built-ins share: walks over parts of the atom tree running a code
// parameter, table-cell writes from parameters, value-kind conversion of stored texts and channel
// connections. Messages between atoms are the simulator's (SendAtomMessage, simulator.h).

#include <string>

namespace kq {

struct TAtom;
struct TScriptNode;

// The function ids of the atom walks; each names the set of atoms that ForAtomsDo visits.
enum : int {
    kForAtomTreeUnder = 214,  // the whole sub-tree below the atom, depth first, an atom before its contents
    kForAtomLayerUnder = 215, // the atom's direct contents
    kForAtomsBefore = 216,    // the siblings before the atom, nearest first
    kForAtomsBehind = 217,    // the siblings after the atom, nearest first
};

// The atom whose sub-tree the running ForAtomTreeUnder walks (the model atom while a model is
// written); nullptr outside such a walk. The model file writer stops its "Up;" lines at it.
extern TAtom* gTreeWalkRoot;

// Sets gTreeWalkRoot for its lifetime and puts the previous root back afterwards.
class TTreeWalkRootScope {
public:
    explicit TTreeWalkRootScope(TAtom* root) : fSaved(gTreeWalkRoot) { gTreeWalkRoot = root; }
    ~TTreeWalkRootScope() { gTreeWalkRoot = fSaved; }
    TTreeWalkRootScope(const TTreeWalkRootScope&) = delete;
    TTreeWalkRootScope& operator=(const TTreeWalkRootScope&) = delete;

private:
    TAtom* fSaved;
};

// Runs parameter 2 of Node (its result discarded) with a set to each atom of the set FunctionId
// names; for Atom itself first when RunForAtom. The next atom is taken before the code runs, so the
// code may destroy or move the atom it runs for; a next atom destroyed by the code ends the walk.
// a is Atom again at the end (nullptr when the code destroyed it).
void ForAtomsDo(TAtom* atom, TScriptNode* node, std::string& text, bool walk, bool runForAtom,
                int functionId);

// Writes cell (parameter 1, parameter 2) of Atom's table: Value and Text when UseGiven, else
// parameter 3's number and text. 1 when the cell lies in the table, else 0.
int SetTableCellFromParams(TAtom& atom, TScriptNode* node, std::string& text, bool useGiven, double value);

// Parameter K of Node as an integer selects how the stored text Text is returned: 0 automatic (a
// whole number becomes Number with Text cleared, any other text stays with Number 0), 1 number
// (Number := the text's value, Text cleared), 2 text (Number := 0), other (Number := the text's
// value, Text kept). A text that is not wholly a number has the value of its leading digits.
void ConvertByValueKind(TScriptNode* node, int k, long double& number, std::string& text);

// Connect: the receiver is atom parameter 4 of Node; when it resolves, output parameter 1 of Sender
// is linked to input parameter 3 of the receiver.
void ConnectChannelsFromParams(TAtom* sender, TScriptNode* node);

// A connection read back from a model file: when both atoms are given, output OutNo of Sender is
// linked to input InNo of Receiver, and with Listen the receiver listens to that input.
void RestoreChannelConnection(int outNo, TAtom* sender, int inNo, bool listen, TAtom* receiver);

} // namespace kq
