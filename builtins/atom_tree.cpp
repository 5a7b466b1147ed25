#include "builtins/atom_tree.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_name_table.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/builtin_routines.h"

namespace kq {

namespace {

constexpr int kNoCurrentAtomText = 3539;
const char* const kNoCurrentAtom = "No current atom";
const char* const kConvertModelQuestion = "Korvantile Velastro detected that you want to open a model\r"
                                          "made with a previous version of Korvantile Velastro.\r\r"
                                          "Do you want to convert this model?";
const char* const kKeepVersionQuestion =
    "Do you always want to use this model with the existing atom version?"
    "\r\rIf you press YES this will be saved into your model when you "
    "save the model.";

TAtomHandler* Context() {
    return gInterpreter->Atoms;
}

// a := Atom; its handle, 0 for none.
long double Yield(TAtom* atom) {
    SetLastAtom(atom);
    return AtomValue(atom);
}

// --- Context atoms and roots ---

template <TAtom* TAtomHandler::*Slot> long double ContextAtom(int, TScriptNode*, std::string&) {
    return Yield(Context() != nullptr ? Context()->*Slot : nullptr);
}

long double LastReference(int, TScriptNode*, std::string&) {
    return AtomValue(LastAtom());
}

long double BaseClass(int, TScriptNode*, std::string&) {
    return Yield(nullptr);
}

// --- Navigation ---

TAtom* ContainerOf(const TAtom& atom) {
    return atom.Parent;
}
TAtom* FirstContent(const TAtom& atom) {
    return atom.FirstChild;
}
TAtom* LastContent(const TAtom& atom) {
    return atom.LastChild;
}
TAtom* NextSibling(const TAtom& atom) {
    return atom.NextSibling;
}
TAtom* PreviousSibling(const TAtom& atom) {
    return atom.PrevSibling;
}
TAtom* MotherOf(const TAtom& atom) {
    return atom.Mother;
}

// The atom one step from atom parameter 1.
template <TAtom* (*Step)(const TAtom&)> long double Navigate(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    return Yield(Step(*atom));
}

// Atom parameter 2 is resolved first; Find then gets the atom and parameter 1. The atom's record is
// kept while parameter 1 runs, and an atom that parameter destroyed finds nothing.
template <typename TFind> long double FindFromAtom(TScriptNode* node, std::string& text, TFind find) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 2, atom)) return 0;
    const TAtomRunGuard keep(atom);
    TAtom* found = find(*atom, text);
    text.clear();
    return Yield(atom->Alive ? found : nullptr);
}

long double Rank(int, TScriptNode* node, std::string& text) {
    return FindFromAtom(node, text,
                        [node](TAtom& atom, std::string& t) { return ChildByRank(Int(node, 1, t), &atom); });
}

long double AtomByID(int, TScriptNode* node, std::string& text) {
    return FindFromAtom(node, text,
                        [node](TAtom& root, std::string& t) { return FindAtomByID(&root, Int(node, 1, t)); });
}

// The first question decides whether this load converts old library names; declining it asks
// whether the model keeps its atom versions for good. Without a screen nothing is converted.
void AskModelUpgrade() {
    if (Environment().AskInformation(kConvertModelQuestion, TQuestionButtons::YesNo) == TAnswer::Yes) {
        gModelUpgradeChoice = 2;
        return;
    }
    if (Environment().AskInformation(kKeepVersionQuestion, TQuestionButtons::YesNo) == TAnswer::Yes)
        gNoModelUpgrade = true;
    gModelUpgradeChoice = 1;
}

// FindByNameWhileLoading for a name that may be of an earlier library; out of line, so that the look-up
// of any other name needs no frame for the converted name.
[[gnu::noinline]] TAtom* FindPossiblyOldName(TAtom& root, const std::string& name) {
    const std::string current = OldAtomNameToCurrent(name);
    if (SameTextAscii(current, name)) return FindAtomByName(&root, name);
    if (gModelUpgradeChoice == 0) AskModelUpgrade();
    return FindAtomByName(&root, gModelUpgradeChoice == 2 ? current : name);
}

// While a model file loads, a name of an earlier library may be converted to the current one.
TAtom* FindByNameWhileLoading(TAtom& root, const std::string& name) {
    if (!gModelLoading || !MayBeOldAtomName(name)) return FindAtomByName(&root, name);
    return FindPossiblyOldName(root, name);
}

long double AtomByName(int, TScriptNode* node, std::string& text) {
    return FindFromAtom(node, text, [node](TAtom& root, std::string& t) {
        return FindByNameWhileLoading(root, gInterpreter->ParamText(node, 1, t));
    });
}

template <TAtom* (*Channel)(TAtom*, int)> long double ChannelAtom(int, TScriptNode* node, std::string& text) {
    return FindFromAtom(node, text,
                        [node](TAtom& atom, std::string& t) { return Channel(&atom, Int(node, 1, t)); });
}

// --- Atoms the windows select ---

long double TreeAtom(int, TScriptNode*, std::string&) {
    const std::int32_t id = Environment().ModelTree().SelectedAtom();
    TAtom* root = Context() != nullptr ? Context()->MainRoot : nullptr;
    return Yield(id != 0 ? FindAtomByID(root, id) : nullptr);
}

T2DEngine* Active2DEngine() {
    return dynamic_cast<T2DEngine*>(Views().Engines().Active2D);
}

long double AnimAtom(int, TScriptNode*, std::string&) {
    const T2DEngine* engine = Active2DEngine();
    if (engine == nullptr || engine->Selection().empty()) return Yield(nullptr);
    return Yield(engine->Selection().front());
}

long double DispAtom(int, TScriptNode*, std::string&) {
    const IDrawEngine* engine = Views().Engines().LastActive;
    return Yield(engine != nullptr ? engine->DisplayAtom() : nullptr);
}

long double SetDispAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    if (IDrawEngine* engine = Views().Engines().LastActive) engine->SetDisplayAtom(atom);
    return 0;
}

// --- Kept atoms ---

long double Sets(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (AtomParameter(node, 1, atom)) Context()->GlobalKeptAtom = atom;
    return AtomValue(Context() != nullptr ? Context()->GlobalKeptAtom : nullptr);
}

TAtom* CurrentAtomOrReport() {
    TAtom* current = Context() != nullptr ? Context()->CurrentAtom : nullptr;
    if (current == nullptr) gInterpreter->ReportError(kNoCurrentAtom);
    return current;
}

long double CurrentKeptAtom(int, TScriptNode*, std::string&) {
    const TAtom* current = CurrentAtomOrReport();
    return current != nullptr ? Yield(current->KeptAtom.Get()) : 0;
}

// The expression may destroy c; the kept atom is then stored nowhere.
long double SetCurrentKeptAtom(int, TScriptNode* node, std::string&) {
    if (CurrentAtomOrReport() == nullptr) return 0;
    gInterpreter->EvalParam(node, 1);
    if (TAtom* current = Context()->CurrentAtom) current->KeptAtom = LastAtom();
    return AtomValue(LastAtom());
}

// --- Handles ---

long double AtomToValue(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    return AtomParameter(node, 1, atom) ? AtomValue(atom) : 0;
}

// A number that names no live atom leaves no reference and gives 0, as 0 itself does.
long double ValueToAtom(int, TScriptNode* node, std::string& text) {
    const long double value = Num(node, 1, text);
    text.clear();
    if (value == 0) return 0;
    TAtom* atom = AtomOfValue(value);
    SetLastAtom(atom);
    return atom != nullptr ? value : 0;
}

long double AtomExists(int paramCount, TScriptNode* node, std::string&) {
    gInterpreter->EvalParam(node, 1);
    if (paramCount < 2) return LastAtom() != nullptr ? 1 : 0;
    const TAtomRef tested(LastAtom());
    TAtom* root = nullptr;
    if (!AtomParameter(node, 2, root)) return 0;
    return IsSameOrInTree(root, tested.Get()) ? 1 : 0;
}

long double Scan(int, TScriptNode*, std::string&) {
    return 0;
}

// --- Walks ---

template <int Walk> long double ForAtoms(int, TScriptNode* node, std::string& text) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TAtomRunGuard keep(atom);
    const bool includeSelf = Int(node, 3, text) == 1;
    const TTreeWalkRootScope root(Walk == kForAtomTreeUnder ? atom : gTreeWalkRoot);
    if (atom->Alive) ForAtomsDo(atom, node, text, true, includeSelf, Walk);
    text.clear();
    return 0;
}

// Navigate on a short-cut as an atom parameter (the Up(s) of every atom a model file loads).
template <TAtom* (*Step)(const TAtom&)> bool AnswerStep(const TScriptNode& call, TAtom*& answer) {
    const TAtom* atom = call.ParamCount == 1 ? ShortCutAtom(*call.Params[0]) : nullptr;
    if (atom == nullptr) return false; // the run reports it
    answer = Step(*atom);
    return true;
}

template <TAtom* (*Step)(const TAtom&)> constexpr TAtomAnswerRow StepRow(int id) {
    return {id, Navigate<Step>, AnswerStep<Step>};
}

// AtomByName of a text constant on a short-cut (the mother of every atom a model file loads).
bool AnswerAtomByName(const TScriptNode& call, TAtom*& answer) {
    if (call.ParamCount != 2 || (call.Params[0]->Flags & kNodeText) == 0) return false;
    TAtom* root = ShortCutAtom(*call.Params[1]);
    if (root == nullptr) return false;
    const TAtomRunGuard keep(root);
    TAtom* found = FindByNameWhileLoading(*root, call.Params[0]->Text);
    answer = root->Alive ? found : nullptr;
    return true;
}

// Registered as routines and as answers, so that an atom parameter reads them in place.
const TAtomAnswerRow kAtomAnswerRoutines[] = {
    StepRow<NextSibling>(59),            // Next
    StepRow<PreviousSibling>(60),        // Prev
    StepRow<ContainerOf>(61),            // Up
    StepRow<FirstContent>(63),           // First
    StepRow<LastContent>(64),            // Last
    {239, AtomByName, AnswerAtomByName}, // AtomByName
    StepRow<MotherOf>(328),              // m
};

const TFunctionTableRow kAtomTreeRoutines[] = {
    {46, TreeAtom},
    {57, ContextAtom<&TAtomHandler::ModelAtom>},   // Model
    {58, ContextAtom<&TAtomHandler::CurrentAtom>}, // c
    {65, Rank},
    {66, AtomByID},
    {67, Scan},
    {68, ContextAtom<&TAtomHandler::Involved>},     // i
    {150, ContextAtom<&TAtomHandler::LibraryRoot>}, // Library
    {151, ContextAtom<&TAtomHandler::MainRoot>},    // Main
    {152, BaseClass},
    {162, AnimAtom},
    {214, ForAtoms<kForAtomTreeUnder>},  // ForAtomTreeUnder
    {215, ForAtoms<kForAtomLayerUnder>}, // ForAtomLayerUnder
    {216, ForAtoms<kForAtomsBefore>},    // ForAtomsBefore
    {217, ForAtoms<kForAtomsBehind>},    // ForAtomsBehind
    {240, Sets},
    {241, ContextAtom<&TAtomHandler::GlobalKeptAtom>}, // s
    {278, SetCurrentKeptAtom},                         // Setcs
    {279, CurrentKeptAtom},                            // cs
    {329, AtomExists},
    {337, ChannelAtom<InputAtom>},  // In
    {338, ChannelAtom<OutputAtom>}, // Out
    {406, DispAtom},
    {407, SetDispAtom},
    {430, LastReference}, // a
    {554, AtomToValue},   // ptv
    {555, ValueToAtom},   // vtp
};

// --- Set targets ---

// Value without its fraction, within the range of an integer.
std::int32_t Truncated(long double value) {
    const long double whole = std::trunc(value);
    if (!(whole >= INT32_MIN)) return INT32_MIN;
    return whole > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(whole);
}

// Rank(atom): the atom moves to that position among its siblings.
void SetRank(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) SetAtomRank(Truncated(assignment.Value), atom);
}

void SelectInModelTree(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) Environment().ModelTree().SelectAtomNode(atom);
}

void SelectInActive2DView(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (!AtomParameter(assignment.Target, 1, atom)) return;
    if (T2DEngine* engine = Active2DEngine()) engine->SelectAtom(atom);
}

void SetDisplayAtom(const TAssignment&) {
    IDrawEngine* engine = Views().Engines().LastActive;
    if (engine != nullptr && CheckLastAtom()) engine->SetDisplayAtom(LastAtom());
}

// a := the atom; the value expression has set it already, so only a missing one is reported.
void SetLastReference(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    AtomParameter(assignment.Target, 1, atom);
}

void SetGlobalKeptAtom(const TAssignment& assignment) {
    TAtom* atom = nullptr;
    if (AtomParameter(assignment.Target, 1, atom)) Context()->GlobalKeptAtom = atom;
}

void SetKeptAtomOfCurrent(const TAssignment& assignment) {
    TAtom* current = Context() != nullptr ? Context()->CurrentAtom : nullptr;
    if (current == nullptr) {
        ReportBuiltinError(assignment.Call, GetLangText(kNoCurrentAtomText));
        return;
    }
    current->KeptAtom = LastAtom();
}

const TTargetRow kAtomTreeTargets[] = {
    {46, SelectInModelTree},     // TreeAtom
    {65, SetRank},               // Rank
    {162, SelectInActive2DView}, // AnimAtom
    {241, SetGlobalKeptAtom},    // s
    {279, SetKeptAtomOfCurrent}, // cs
    {406, SetDisplayAtom},       // DispAtom
    {430, SetLastReference},     // a
};

} // namespace

void RegisterAtomTreeBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kAtomTreeRoutines);
    for (const TAtomAnswerRow& row : kAtomAnswerRoutines) {
        const TFunctionTableRow routine[] = {{row.Id, row.Routine}};
        ApplyRoutineRows(table, routine);
    }
    RegisterAtomAnswers(kAtomAnswerRoutines);
    ApplyTargetRows(kAtomTreeTargets);
}

} // namespace kq
