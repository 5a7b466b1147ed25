#include "kernel/atoms/builtin_routines.h"

#include <deque>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

TAtom* gTreeWalkRoot = nullptr;

namespace {

// Where a walk of FunctionId starts from Atom, and where it goes from each atom visited.
TAtom* FirstOfWalk(const TAtom& atom, int functionId) {
    switch (functionId) {
    case kForAtomsBefore:
        return atom.PrevSibling;
    case kForAtomsBehind:
        return atom.NextSibling;
    default:
        return atom.FirstChild;
    }
}

TAtom* NextOfWalk(const TAtom& atom, int functionId) {
    return functionId == kForAtomsBefore ? atom.PrevSibling : atom.NextSibling;
}

} // namespace

void ForAtomsDo(TAtom* atom, TScriptNode* node, std::string& text, bool walk, bool runForAtom,
                int functionId) {
    // An atom whose contents are being walked, held while they are, and the next atom of its set.
    struct TLevel {
        explicit TLevel(TAtom* atom) : Keep(atom) {}
        TAtomRunGuard Keep;
        TAtomRef Next;
    };
    const bool siblings = functionId == kForAtomsBefore || functionId == kForAtomsBehind;
    // On a stack of its own: a tree may nest deeper than the call stack allows.
    std::deque<TLevel> levels;
    levels.emplace_back(atom);
    const TAtomRef self(atom);
    SetLastAtom(atom);
    if (runForAtom) gInterpreter->EvalParamAsNumber(node, 2, text);
    if (!walk || self.Get() == nullptr || (atom->Content == 0 && !siblings)) levels.pop_back();
    else levels.back().Next = FirstOfWalk(*atom, functionId);
    while (!levels.empty()) {
        TAtom* q = levels.back().Next.Get();
        if (q == nullptr) {
            levels.pop_back();
            continue;
        }
        // Taken before the code runs: the code may destroy or move the atom it runs for.
        levels.back().Next = NextOfWalk(*q, functionId);
        levels.emplace_back(q);
        const TAtomRef visited(q);
        SetLastAtom(q);
        gInterpreter->EvalParamAsNumber(node, 2, text);
        if (functionId == kForAtomTreeUnder && visited.Get() != nullptr && q->Content > 0)
            levels.back().Next = q->FirstChild;
        else
            levels.pop_back();
    }
    SetLastAtom(self.Get());
}

int SetTableCellFromParams(TAtom& atom, TScriptNode* node, std::string& text, bool useGiven, double value) {
    // The texts of the row and column stay apart from the given text.
    std::string scratch;
    const std::int32_t row = gInterpreter->EvalParamAsInteger(node, 1, scratch);
    const std::int32_t col = gInterpreter->EvalParamAsInteger(node, 2, scratch);
    if (!useGiven) {
        text.clear();
        value = static_cast<double>(gInterpreter->EvalParamAsNumber(node, 3, text));
    }
    return gInterpreter->Atoms->SetCell(atom, row, text, value, col) ? 1 : 0;
}

void ConvertByValueKind(TScriptNode* node, int k, long double& number, std::string& text) {
    std::string kindText;
    const std::int32_t kind = gInterpreter->EvalParamAsInteger(node, k, kindText);
    long double value = 0;
    const bool whole = ReadNumber(text, value);
    if (!whole) ReadValue(text, value);
    switch (kind) {
    case 0:
        number = whole ? value : 0;
        if (whole) text.clear();
        break;
    case 1:
        number = value;
        text.clear();
        break;
    case 2:
        number = 0;
        break;
    default:
        number = value;
        break;
    }
}

void ConnectChannelsFromParams(TAtom* sender, TScriptNode* node) {
    TAtom* receiver = nullptr;
    if (!AtomParameter(node, 4, receiver)) return;
    std::string text;
    const std::int32_t outNo = gInterpreter->EvalParamAsInteger(node, 1, text);
    const std::int32_t inNo = gInterpreter->EvalParamAsInteger(node, 3, text);
    ConnectChannels(sender, outNo, receiver, inNo);
}

void RestoreChannelConnection(int outNo, TAtom* sender, int inNo, bool listen, TAtom* receiver) {
    if (sender == nullptr || receiver == nullptr) return;
    ConnectChannels(sender, outNo, receiver, inNo);
    if (listen) SetInputListening(receiver, inNo, true);
}

} // namespace kq
