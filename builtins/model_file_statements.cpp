#include "builtins/model_file_statements.h"

#include <cstdint>
#include <string>
#include <utility>

#include "builtins/triggers.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr int kOnInitSlot = static_cast<int>(TAtomTrigger::OnInit);

// The last atom reference that Int011 keeps while a resource block loads.
TAtomRef gKeptLoadAtom;

TAtomHandler& Handler() {
    return *gInterpreter->Atoms;
}

// The atom of the model tree that the running file numbered LoadId; number 0 names none.
TAtom* FindLoaded(std::int32_t loadId) {
    return loadId == 0 ? nullptr : FindAtomByLoadID(Handler().MainRoot, loadId);
}

bool IsOne(TScriptNode* node, int index, std::string& text) {
    return Int(node, index, text) == 1;
}

// Empty statements kept for files of earlier versions: nothing is evaluated.
long double NoStatement(int, TScriptNode*, std::string& result) {
    result.clear();
    return 0;
}

// --- The atom's own records ---------------------------------------------------------------------

long double SetLoadId(int, TScriptNode* node, std::string&) { // int001
    const std::int32_t loadId = Int(node, 1);
    if (TAtom* atom = LastAtom()) SetLoadID(*atom, loadId);
    return 0;
}

long double SetWaitingOutput(int, TScriptNode* node, std::string&) { // int002
    std::string text;
    const auto output = static_cast<std::uint8_t>(Int(node, 1, text));
    if (TAtom* atom = LastAtom()) atom->WaitingOutput = output;
    return 0;
}

long double SetChannelPeers(int, TScriptNode* node, std::string&) { // int003
    std::string text;
    const int k = Int(node, 1, text);
    const auto inPeer = static_cast<std::uint16_t>(Int(node, 2, text));
    const auto outPeer = static_cast<std::uint16_t>(Int(node, 3, text));
    const std::int32_t outWaiting = Int(node, 4, text);
    const bool inOpen = IsOne(node, 5, text);
    const bool outOpen = IsOne(node, 6, text);
    qchan* channel = ChannelPair(LastAtom(), k);
    if (channel == nullptr) return 0;
    channel->InPeer = inPeer;
    channel->OutPeer = outPeer;
    channel->OutWaiting = outWaiting;
    channel->InOpen = inOpen;
    channel->OutOpen = outOpen;
    return 0;
}

// int004 (output, peer input) and int005 (input, peer output): side Near of channel record k of a
// names the atom numbered Id in the file, and side Far of that atom's record Peer names a.
template <TAtom* qchan::*Near, std::uint16_t qchan::*Peer, TAtom* qchan::*Far>
long double ReconnectChannel(int, TScriptNode* node, std::string&) {
    std::string text;
    const int k = Int(node, 1, text);
    TAtom* other = FindLoaded(Int(node, 2, text));
    TAtom* atom = LastAtom();
    qchan* channel = ChannelPair(atom, k);
    if (other == nullptr || channel == nullptr) return 0;
    channel->*Near = other;
    if (qchan* peer = ChannelPair(other, channel->*Peer)) peer->*Far = atom;
    return 0;
}

long double SetChannelRecord(int, TScriptNode* node, std::string&) { // Int013
    std::string text;
    const int k = Int(node, 1, text);
    const std::int32_t outWaiting = Int(node, 2, text);
    const bool inOpen = IsOne(node, 3, text);
    const bool outOpen = IsOne(node, 4, text);
    const auto inStyle = static_cast<std::uint8_t>(Int(node, 5, text));
    const auto outStyle = static_cast<std::uint8_t>(Int(node, 6, text));
    std::string inName = Text(node, 7, text);
    std::string outName = Text(node, 8, text);
    qchan* channel = ChannelPair(LastAtom(), k);
    if (channel == nullptr) return 0;
    channel->OutWaiting = outWaiting;
    channel->InOpen = inOpen;
    channel->OutOpen = outOpen;
    channel->InStyle = inStyle;
    channel->OutStyle = outStyle;
    channel->InName = std::move(inName);
    channel->OutName = std::move(outName);
    return 0;
}

long double SetTableColumn(int, TScriptNode* node, std::string&) { // Int015
    std::string text;
    const std::int32_t column = Int(node, 1, text);
    const std::int32_t width = Int(node, 2, text);
    const std::string& lines = Text(node, 3, text);
    if (TAtom* atom = LastAtom()) Handler().SetTableColumn(*atom, column, lines, width);
    return 0;
}

long double SetOpenFlags(int, TScriptNode* node, std::string&) { // Int019
    std::string text;
    const bool inputsOpen = IsOne(node, 1, text);
    const bool outputsOpen = IsOne(node, 2, text);
    TAtom* atom = LastAtom();
    if (atom == nullptr) return 0;
    atom->InputsOpen = inputsOpen;
    atom->OutputsOpen = outputsOpen;
    return 0;
}

long double SetAttributeMarks(int, TScriptNode* node, std::string&) { // Int020
    std::string text;
    const std::int32_t number = Int(node, 1, text);
    const bool inherited = IsOne(node, 2, text);
    const bool shared = IsOne(node, 3, text);
    TAtom* atom = LastAtom();
    if (atom == nullptr || number < 1 || number > atom->AttributeCount()) return 0;
    TAttribute& attribute = *atom->Attributes[static_cast<std::size_t>(number - 1)];
    attribute.Inherited = inherited;
    attribute.Shared = shared;
    return 0;
}

long double ClearAttributeMarks(int, TScriptNode*, std::string&) { // Int024
    if (TAtom* atom = LastAtom())
        for (const auto& attribute : atom->Attributes)
            attribute->Inherited = attribute->Shared = false;
    return 0;
}

long double ResetDefinition(int, TScriptNode* node, std::string&) { // Int023
    std::string evaluated;
    const std::string& name = gInterpreter->ParamText(node, 1, evaluated);
    const std::int32_t color = Int(node, 2);
    const auto flags = static_cast<std::uint32_t>(Int(node, 3));
    if (TAtom* atom = LastAtom()) gSimulator->ResetAtomDefinition(atom, name, color, flags);
    return 0;
}

// --- Other atoms --------------------------------------------------------------------------------

long double ScheduleLoadedEvent(int, TScriptNode* node, std::string&) { // int006
    std::string text;
    TAtom* atom = FindLoaded(Int(node, 2, text));
    SetLastAtom(atom);
    if (atom == nullptr) {
        gInterpreter->ReportError("Error while loading, atom not found");
        return 0;
    }
    const TAtomRef target(atom);
    const long double delay = Num(node, 1, text);
    const std::int32_t code = Int(node, 3, text);
    const std::int32_t priority = Int(node, 4, text);
    const TAtomRef involved(FindLoaded(Int(node, 5, text)));
    // Parameters that are expressions may have destroyed the atom meanwhile.
    if ((atom = target.Get()) == nullptr) return 0;
    gSimulator->EventList.AddEvent(atom, code, gSimulator->Time + static_cast<double>(delay), priority,
                                   involved.Get());
    return 0;
}

long double ClearAllLoadIds(int, TScriptNode*, std::string&) { // int007
    ClearLoadIDs(Handler().MainRoot);
    return 0;
}

// Int008 and Int009, run by the destruction code of the model and the library atom.
template <TAtom* TAtomHandler::*Slot> long double ForgetRootAtom(int, TScriptNode*, std::string&) {
    TAtomHandler& handler = Handler();
    if (handler.*Slot == handler.CurrentAtom) handler.*Slot = nullptr;
    return 0;
}

long double ResolveMother(int, TScriptNode* node, std::string&) { // Int010
    TAtom* atom = nullptr;
    AtomParameter(node, 1, atom);
    return 0;
}

long double KeepLastAtom(int, TScriptNode*, std::string&) { // Int011
    gKeptLoadAtom = TAtomRef(LastAtom());
    return 0;
}

long double RestoreLastAtom(int, TScriptNode*, std::string&) { // Int012
    SetLastAtom(gKeptLoadAtom.Get());
    return 0;
}

long double RestoreConnection(int, TScriptNode* node, std::string&) { // Int014
    std::string text;
    const std::int32_t outNo = Int(node, 1, text);
    const std::int32_t fromId = Int(node, 2, text);
    const std::int32_t inNo = Int(node, 3, text);
    const std::int32_t toId = Int(node, 4, text);
    const bool listen = IsOne(node, 5, text);
    RestoreChannelConnection(outNo, FindLoaded(fromId), inNo, listen, FindLoaded(toId));
    return 0;
}

// Runs the pending LateInit code as the OnInit of a, in place of the slot's own code, which is put
// back afterwards.
void RunLateInit(TAtom& atom) {
    TAtomRunGuard keep(&atom);
    TExpression& slot = atom.EditTrigger(kOnInitSlot);
    TExpression own = std::exchange(slot, TExpression{});
    gInterpreter->CompileExpression(gLateInitCode, &atom, slot);
    // Without compiled code the mother's OnInit would run instead.
    if (slot.Code != nullptr) gSimulator->FireTrigger(&atom, nullptr, kOnInitSlot);
    if (!atom.Alive) {
        FreeExprNode(own.Code);
        return;
    }
    FreeExprNode(atom.EditTrigger(kOnInitSlot).Code);
    atom.EditTrigger(kOnInitSlot) = std::move(own);
}

long double LateInitOfAtom(int, TScriptNode*, std::string&) { // Int018
    TAtom* atom = gLateInitAtom.Get();
    if (atom == nullptr || gLateInitCode.empty() || atom != LastAtom()) return 0;
    RunLateInit(*atom);
    SetLastAtom(gLateInitAtom.Get());
    return 0;
}

// --- Experiment tables --------------------------------------------------------------------------

// The experiment atom, or with Which 2 its first content atom; nullptr when missing.
TAtom* ExperimentTableAtom(std::int32_t which) {
    TAtom* experiment = gExperimentAtom.Get();
    if (experiment == nullptr || which != 2) return experiment;
    return experiment->FirstChild;
}

long double SizeExperimentTable(int, TScriptNode* node, std::string&) { // int032
    std::string text;
    const std::int32_t which = Int(node, 1, text);
    const std::int32_t rows = Int(node, 2, text);
    const std::int32_t columns = Int(node, 3, text);
    if (TAtom* atom = ExperimentTableAtom(which)) Handler().SetTableSize(*atom, rows, columns);
    return 0;
}

long double SetExperimentCell(int, TScriptNode* node, std::string&) { // int033
    std::string text;
    const std::int32_t which = Int(node, 1, text);
    const std::int32_t row = Int(node, 2, text);
    const std::int32_t column = Int(node, 3, text);
    const std::string& cell = Text(node, 4, text);
    TAtom* atom = ExperimentTableAtom(which);
    if (atom != nullptr && atom->Table) atom->Table->SetCell(column, row, cell);
    return 0;
}

long double SelectExperimentAtom(int, TScriptNode*, std::string&) { // int034
    SetLastAtom(gExperimentAtom.Get());
    return 0;
}

// The times that an atom made by a file saved in the middle of a run had when it was saved: its
// creation, its entry into its container and the summed stay of the atoms that left it.
long double SetAtomTimes(int, TScriptNode* node, std::string&) { // int035
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TAtomRef target(atom);
    std::string text;
    const auto creation = static_cast<double>(Num(node, 2, text));
    const auto entry = static_cast<double>(Num(node, 3, text));
    const auto totalStay = static_cast<double>(Num(node, 4, text));
    // Parameters that are expressions may have destroyed the atom meanwhile.
    if ((atom = target.Get()) == nullptr) return 0;
    atom->CreationTime = creation;
    atom->EntryTime = entry;
    atom->TotalStay = totalStay;
    return 0;
}

// --- Various ------------------------------------------------------------------------------------

long double PassText(int, TScriptNode* node, std::string& result) { // Int027
    Text(node, 1, result);
    return 0;
}

long double SocketMessageText(int, TScriptNode*, std::string& result) { // Int031
    result = Links().SocketMessageText();
    return 0;
}

long double Silent(int, TScriptNode* node, std::string&) {
    std::string text;
    gSilentMode = Int(node, 1, text);
    return 0;
}

// What the compiler writes for an attribute name in an atom's code: read as Att reads it.
long double NamedAtt(int paramCount, TScriptNode* node, std::string& result) {
    return gInterpreter->FunctionTable[kAttFunctionId](paramCount, node, result);
}

const TFunctionTableRow kModelFileStatementRoutines[] = {
    {363, SetWaitingOutput},                                                   // int002
    {364, SetChannelPeers},                                                    // int003
    {365, ReconnectChannel<&qchan::OutAtom, &qchan::OutPeer, &qchan::InAtom>}, // int004
    {366, ReconnectChannel<&qchan::InAtom, &qchan::InPeer, &qchan::OutAtom>},  // int005
    {367, SetLoadId},                                                          // int001
    {368, ScheduleLoadedEvent},                                                // int006
    {448, ClearAllLoadIds},                                                    // int007
    {535, ForgetRootAtom<&TAtomHandler::ModelAtom>},                           // Int008
    {536, ForgetRootAtom<&TAtomHandler::LibraryRoot>},                         // Int009
    {548, ResolveMother},                                                      // Int010
    {549, KeepLastAtom},                                                       // Int011
    {550, RestoreLastAtom},                                                    // Int012
    {552, SetChannelRecord},                                                   // Int013
    {553, RestoreConnection},                                                  // Int014
    {575, SetTableColumn},                                                     // Int015
    {586, NoStatement},                                                        // Int016
    {593, NoStatement},                                                        // Int017
    {594, LateInitOfAtom},                                                     // Int018
    {634, SetOpenFlags},                                                       // Int019
    {647, SetAttributeMarks},                                                  // Int020
    {648, NamedAtt},
    {652, NoStatement},         // Int021
    {693, ResetDefinition},     // Int023
    {697, ClearAttributeMarks}, // Int024
    {711, NoStatement},         // Int022
    {735, NoStatement},         // Int025
    {745, NoStatement},         // Int026
    {751, PassText},            // Int027
    {765, NoStatement},         // Int029
    {770, NoStatement},         // Int030
    {796, SocketMessageText},   // Int031
    {831, Silent},
    {838, NoStatement},           // Int016a
    {1087, SizeExperimentTable},  // int032
    {1088, SetExperimentCell},    // int033
    {1089, SelectExperimentAtom}, // int034
    {888, SetAtomTimes},          // int035
};

} // namespace

void RegisterModelFileStatementBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kModelFileStatementRoutines);
}

} // namespace kq
