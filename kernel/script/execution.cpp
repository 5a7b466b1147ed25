// Entry points that run script texts and files (compile, evaluate, free, under a kind of running
// code), and the reporting of script errors and of exceptions raised under built-ins.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/character_set.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/base/same_bytes.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/atom_access.h"
#include "kernel/script/break_watch.h"
#include "kernel/script/file_site.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/kept_trees.h"
#include "kernel/script/script_prepare.h"
#include "kernel/script/script_reader.h"
#include "kernel/script/script_text_window.h"
#include "kernel/script/support_lists.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences.h"

namespace kq {

bool gModelLoading = false;
int gModelUpgradeChoice = 0;
bool gNoModelUpgrade = false;

namespace {

// Ids of the distribution built-ins Uniform .. Geometric: their exceptions are reported without
// the exception's own message.
constexpr int kFirstDistributionId = 372;
constexpr int kLastDistributionId = 390;
// "in statement:", after which a report of an inner call quotes the whole statement.
constexpr int kTextInStatement = 3010;

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Stands in for the crash reporter: the message goes to the error tracer, followed by Site.
void ReportCrash(const std::string& message, const std::string& site) {
    CountRunError();
    AddTraceLine(message + site, true);
}

// An exception that escaped a statement: aborts end the text silently, run-time faults go to the
// crash reporter, everything else to the standard handling, which shows the message. Site ends
// the report.
void HandleEscapedException(const std::exception_ptr& error, const std::string& site) {
    try {
        std::rethrow_exception(error);
    } catch (const EDebugger&) {
    } catch (const std::exception& e) {
        if (IsRuntimeException(error)) {
            ReportCrash(e.what(), site);
        } else {
            CountRunError();
            AddTraceLine(e.what() + site, true);
        }
    } catch (...) {
    }
}

// Puts back c, i and a of the atom handler at the end of its lifetime; an atom disposed meanwhile
// comes back as none.
class TAtomContextKeeper {
public:
    explicit TAtomContextKeeper(TAtomHandler* atoms) : fAtoms(atoms) {
        if (fAtoms != nullptr) fSaved = SaveAtomContext(*fAtoms);
    }
    ~TAtomContextKeeper() {
        if (fAtoms != nullptr) RestoreAtomContext(*fAtoms, fSaved);
    }
    TAtomContextKeeper(const TAtomContextKeeper&) = delete;
    TAtomContextKeeper& operator=(const TAtomContextKeeper&) = delete;

private:
    TAtomHandler* fAtoms;
    TSavedAtomContext fSaved;
};

// Run() with c, i and a of Atoms put back afterwards; out of line, as only a run that the debugger
// holds needs it.
template <typename TRun> [[gnu::noinline]] long double KeepingAtomContext(TAtomHandler* atoms, TRun&& run) {
    TAtomContextKeeper keep(atoms);
    return run();
}

class TFlagOverride {
public:
    TFlagOverride(bool& flag, bool value) : fFlag(flag), fSaved(flag) { fFlag = value; }
    ~TFlagOverride() { fFlag = fSaved; }
    TFlagOverride(const TFlagOverride&) = delete;
    TFlagOverride& operator=(const TFlagOverride&) = delete;

private:
    bool& fFlag;
    bool fSaved;
};

// Around a constant that is a whole parameter of a call; inside a constant that may replace one.
constexpr TCharacterSet kParameterStarts("(,");
constexpr TCharacterSet kParameterEnds(",)");
constexpr TCharacterSet kLiteralBreakers("[]{}\t\n");
constexpr TCharacterSet kBraces("{}");

// The end of the statement that starts at Start of Text, as ScanStatement gives it in the whole
// text: a statement that runs to the end of the window is scanned again, from where it started,
// once the window has read on (the section headers it passed are reported again; the list follows
// the last one). Text and Start then lie in the new window.
std::size_t ScanStatementInWindow(TScriptTextWindow& window, std::string_view& text, std::size_t& start,
                                  const TSectionCallback& onSection) {
    std::size_t from = start;
    std::size_t end = ScanStatement(text, start, onSection);
    while (end == text.size() && !window.Complete()) {
        window.ReadOn(from);
        text = window.Text();
        start = from = 0;
        end = ScanStatement(text, start, onSection);
    }
    return end;
}

// Trees kept for reuse are small: their walks stay short and shallow.
constexpr int kMaxKeptTreeNodes = 64;
constexpr std::size_t kMaxKeptTrees = 512;

// Visits the nodes of Tree until Visit says false, up to Budget nodes; false when it stopped early.
template <typename TVisit> bool VisitNodes(TScriptNode* tree, int& budget, TVisit&& visit) {
    if (--budget < 0 || !visit(*tree)) return false;
    for (TScriptNode* param : tree->Params)
        if (!VisitNodes(param, budget, visit)) return false;
    return true;
}

} // namespace

// A script text repeats many statements (a saved model the same dozen for every atom): the plain
// tree of each statement text is kept and run again while it would compile to the same tree: no
// name changed its meaning (NameEdits, the variables), the debug state and the nesting limit are
// as they were, and the function table is of the same edition (its calls still have the routines of
// the table). A tree that a statement holds on to (a waiting statement, the debugger) is never kept.
class TInterpreter::TStatementTrees {
public:
    ~TStatementTrees() { Clear(); }

    // The kept tree of the statement Text as scanned (its prepared text follows from it alone);
    // nullptr when none is kept for it (the statement is then prepared and made). The statements
    // of a text repeat in the same order, so the one that followed the last statement the time
    // before is tried first, without hashing.
    [[gnu::always_inline]] PScriptNode Find(TInterpreter& interpreter, std::string_view text) {
        if (!(TreeStampOf(interpreter) == fStamp)) Restamp(interpreter);
        fTaken = nullptr;
        TEntry* const previous = fLast;
        // The expected statement that the scan took for this statement (the follower of the last
        // one) is not compared again; where it came with other constants, the changes found then
        // are put in.
        TEntry* entry = std::exchange(fScanned, nullptr);
        const bool scanned = entry != nullptr;
        if (!scanned) entry = previous != nullptr ? previous->second.Next : nullptr;
        if (scanned ? fScannedChanges != 0 : entry == nullptr || entry->second.Text != text)
            entry = FindUnexpected(interpreter, entry, text, scanned);
        fLast = entry;
        if (entry == nullptr) return Unfound(previous);
        if (gProgressBarForOpen) AddOpenProgress(entry->second.PreparedSize);
        fTaken = entry;
        return entry->second.Tree;
    }

    // The plain tree of the prepared source text of the statement Text, kept when it is small.
    PScriptNode Make(TInterpreter& interpreter, std::string_view text) {
        std::vector<TPlainConstant> constants;
        TRestoreOnExit<std::vector<TPlainConstant>*> recording(interpreter.fPlainConstants, &constants);
        PScriptNode tree = interpreter.CompilePlain(interpreter.SourceText, interpreter.CompileDepth);
        if (tree == nullptr || fTrees.size() >= kMaxKeptTrees) return tree;
        std::vector<TScriptNode*> nodes;
        int budget = kMaxKeptTreeNodes;
        if (!VisitNodes(tree, budget, [&nodes](TScriptNode& node) {
                nodes.push_back(&node);
                return true;
            }))
            return tree;
        const auto [kept, made] =
            fTrees.emplace(text, TKept{text, tree, interpreter.SourceText.size(), nodes,
                                       TNodeFlags::Holds() - 1,
                                       ParameterConstants(text, interpreter.SourceText, constants),
                                       nullptr, {}});
        if (!made) return tree;
        kept->second.Text = kept->first;
        fLast = fTaken = &*kept;
        if (fPrevious != nullptr) fPrevious->second.Next = fLast;
        return tree;
    }

    // The end of the statement that starts at Start of Text, the position of its ";", when it is
    // the statement expected next (the one that followed the last statement the time before), also
    // with other constants in parameters of its calls or other comments, without scanning it; npos
    // when not. The kept statements are statements of Text: each but the last ended at a ";" that
    // its scan reached, its literals and comments closed before it, so a scan of the same
    // characters followed by ";" ends there too, wherever it stands; a constant that may replace
    // another is scanned as that one is (a literal without brackets inside, a comment without
    // braces, a number). Find then takes the expected statement without comparing it again.
    std::size_t ExpectedEnd(std::string_view text, std::size_t start) {
        fScanned = fLast != nullptr ? fLast->second.Next : nullptr;
        if (fScanned == nullptr) return std::string::npos;
        const std::string_view kept = fScanned->second.Text;
        std::size_t end = start + kept.size();
        fScannedChanges = 0;
        if (end < text.size() && text[end] == ';' &&
            SameBytes(text.data() + start, kept.data(), kept.size()))
            return end;
        if (!fScanned->second.Constants.empty()) {
            // Through a length of its own, so that End stays out of memory on the common path.
            std::size_t length = 0;
            fScannedChanges = ConstantChanges(*fScanned, text.substr(start), fChanges, length);
            end = start + length;
            if (fScannedChanges != 0 && end < text.size() && text[end] == ';') return end;
        }
        fScanned = nullptr;
        return std::string::npos;
    }

    // True when Tree is the one taken and stays kept; a kept tree that a statement now holds is
    // given up to its caller. Its nodes are looked at only when some node took a hold since they
    // were last found without one.
    [[gnu::always_inline]] bool Keep(PScriptNode tree) {
        TEntry* taken = std::exchange(fTaken, nullptr);
        if (tree == nullptr || taken == nullptr || tree != taken->second.Tree) return false;
        return taken->second.HoldsSeen == TNodeFlags::Holds() || KeepUnheld(*taken);
    }

private:
    using TPlainConstant = TInterpreter::TPlainConstant;
    struct TKept;
    // Kept trees by the statement they were made for.
    using TEntry = std::pair<const std::string, TKept>;
    struct TKept {
        // The statement as scanned that the tree is now of: the one it was made for (the key of
        // the entry) or OtherConstants. The text being run moves on in its window.
        std::string_view Text;
        PScriptNode Tree;
        std::size_t PreparedSize; // what the statement adds to the progress of an opening file
        std::vector<TScriptNode*> Nodes; // the nodes of the tree, root first
        // The count of holds when no node of the tree was last seen held; one before the count when
        // the tree was made, so that its nodes are looked at after its first run.
        std::uint64_t HoldsSeen;
        // The constants that stand as a whole parameter of a call and the comments (without a node),
        // by their place in the statement as scanned, in the order of the text.
        std::vector<TPlainConstant> Constants;
        TEntry* Next = nullptr; // the statement that followed this one last time
        std::string OtherConstants; // the statement that took the tree last with other constants
    };

    // Of the constants the fast compiler made for the prepared Source of the statement Text, those
    // that stand in Text as they stand in Source, between "(" or "," and "," or ")": each is a whole
    // parameter of a call, which another constant may replace without changing the rest of the tree.
    // With them the comments of Text, which preparation drops whole, in the order of the text.
    static std::vector<TPlainConstant> ParameterConstants(std::string_view text, std::string_view source,
                                                          const std::vector<TPlainConstant>& constants) {
        std::vector<TPlainConstant> found;
        if (constants.empty() && text.find('{') == std::string_view::npos) return found;
        const TPreparedOrigins prepared = PreparedOrigins(text);
        const std::vector<std::size_t>& origins = prepared.Characters;
        for (const auto& [open, close] : prepared.Comments)
            found.push_back({open, close + 1 - open, nullptr});
        for (const TPlainConstant& constant : constants) {
            if (constant.Length == 0) continue;
            const std::size_t start = origins[constant.Start];
            const std::size_t end = start + constant.Length;
            if (origins[constant.Start + constant.Length - 1] != end - 1 || start == 0 ||
                end >= text.size() ||
                text.substr(start, constant.Length) != source.substr(constant.Start, constant.Length) ||
                !kParameterStarts.Contains(text[start - 1]) || !kParameterEnds.Contains(text[end]))
                continue;
            found.push_back({start, constant.Length, constant.Node});
        }
        std::ranges::sort(found, {}, &TPlainConstant::Start);
        return found;
    }

    // The text of the constant that starts at Pos of Text: a literal to its first "]", a comment to
    // its first "}", else up to the next "," or ")"; empty when nothing ends it.
    static std::string_view ConstantAt(std::string_view text, std::size_t pos) {
        if (pos < text.size() && (text[pos] == '[' || text[pos] == '{')) {
            const std::size_t close = text.find(text[pos] == '[' ? ']' : '}', pos + 1);
            return close == std::string_view::npos ? std::string_view() : text.substr(pos, close + 1 - pos);
        }
        const std::size_t end = kParameterEnds.FindIn(text, pos);
        return end == text.size() ? std::string_view() : text.substr(pos, end - pos);
    }

    // The length of the constant at Pos of Text when it is a sign and up to 18 digits that a "," or ")"
    // ends, with its number (as ReadNumber gives it) at Number; 0 when it is not.
    static std::size_t WholeNumberAt(std::string_view text, std::size_t pos, long double& number) {
        const char* const last = text.data() + text.size();
        const char* const end = ReadShortWholeNumber(text.data() + pos, last, number);
        return end != nullptr && end != last && kParameterEnds.Contains(*end)
                   ? static_cast<std::size_t>(end - (text.data() + pos))
                   : 0;
    }

    // The kind of node (kNodeNumber, kNodeText) that the constant Value makes where it may take the
    // place of another constant node without changing how the statement is scanned, prepared or
    // split: a literal without brackets, braces, tabs or line feeds, or a number (which ReadNumber
    // takes written with digits, signs, a point and an exponent only); 0 where it may not.
    static std::uint8_t ReplacingKind(std::string_view value, double& number) {
        if (value.empty() || (value.front() == '[' && (value.size() < 2 || value.back() != ']' ||
                                                       kLiteralBreakers.AnyIn(value.substr(1, value.size() - 2)))))
            return 0;
        return TInterpreter::ConstantKind(value, number);
    }

    // A comment takes the place of another when it holds no brace (preparation drops it whole as it
    // dropped the other).
    static bool IsReplacingComment(std::string_view value) {
        return value.size() >= 2 && value.front() == '{' && value.back() == '}' &&
               !kBraces.AnyIn(value.substr(1, value.size() - 2));
    }

    // Whether Value may take the place of Constant: the kind of node it makes (0 for a comment) comes
    // at Kind, a number at Number.
    static bool Replaces(const TPlainConstant& constant, std::string_view value, std::uint8_t& kind,
                         double& number) {
        if (constant.Node == nullptr) {
            kind = 0;
            return IsReplacingComment(value);
        }
        kind = ReplacingKind(value, number);
        return kind != 0;
    }

    // A constant of a kept statement that another statement has in other words.
    struct TChange {
        TPlainConstant* Constant;
        std::size_t Start; // in the other statement
        std::size_t Length;
        std::uint8_t Kind;
        double Number;
    };
    static constexpr std::size_t kMaxChanges = 8;
    using TChanges = std::array<TChange, kMaxChanges>;

    // The changes that make the kept statement of Kept the start of Text, up to End, when that
    // differs from it only in constants that stand whole for its parameter constants (or comments
    // for its comments) and may replace them; 0 when none or when it differs otherwise.
    static std::size_t ConstantChanges(TEntry& kept, std::string_view text, TChanges& changes,
                                       std::size_t& end) {
        const char* const keptText = kept.second.Text.data();
        std::size_t count = 0;
        std::size_t pos = 0;
        std::size_t keptPos = 0;
        for (TPlainConstant& constant : kept.second.Constants) {
            if (!SameAt(text, pos, keptText + keptPos, constant.Start - keptPos)) return 0;
            pos += constant.Start - keptPos;
            // Most changed constants are whole numbers (the number of each saved atom): read at
            // once, without finding the end first.
            long double whole = 0;
            const std::size_t numberLength = constant.Node != nullptr ? WholeNumberAt(text, pos, whole) : 0;
            double number = static_cast<double>(whole);
            const std::string_view value =
                numberLength != 0 ? text.substr(pos, numberLength) : ConstantAt(text, pos);
            if (value.size() != constant.Length ||
                !SameBytes(value.data(), keptText + constant.Start, value.size())) {
                std::uint8_t kind = kNodeNumber;
                if (count == changes.size() ||
                    (numberLength == 0 && !Replaces(constant, value, kind, number)))
                    return 0;
                changes[count++] = {&constant, pos, value.size(), kind, number};
            }
            pos += value.size();
            keptPos = constant.Start + constant.Length;
        }
        const std::size_t rest = kept.second.Text.size() - keptPos;
        if (!SameAt(text, pos, keptText + keptPos, rest)) return 0;
        end = pos + rest;
        return count;
    }

    // Text holds the Count characters at Expected from Pos on (Pos lies within Text).
    static bool SameAt(std::string_view text, std::size_t pos, const char* expected, std::size_t count) {
        return text.size() - pos >= count && SameBytes(text.data() + pos, expected, count);
    }

    // The entry Expected, turned into the kept tree of the statement Text when Text is its statement
    // with other constants in parameters of its calls (or other comments), where a fresh compile
    // gives the same tree with those constants; nullptr, leaving it as it was, when not. A variable
    // named with a "(" might be one of the texts around the constants, which the compiler would take
    // as that variable, so none may exist.
    TEntry* TakeWithOtherConstants(const TInterpreter& interpreter, TEntry& expected, std::string_view text) {
        if (expected.second.Constants.empty() || VariableNamedAsCall(interpreter)) return nullptr;
        TChanges changes;
        std::size_t end = 0;
        const std::size_t count = ConstantChanges(expected, text, changes, end);
        if (count == 0 || end != text.size()) return nullptr;
        return TakeChanges(expected, text, std::span(changes.data(), count));
    }

    // The entry Expected turned into the kept tree of the statement Text by Changes.
    static TEntry* TakeChanges(TEntry& expected, std::string_view text, std::span<const TChange> changes) {
        // The entry stays under the statement it was made for, which a look-up then no longer finds.
        PutConstants(expected.second, text, changes);
        // Constants that change from statement to statement (the number of each saved atom) mostly
        // keep their length: the text is then copied over the last one in place.
        std::string& other = expected.second.OtherConstants;
        if (other.size() == text.size())
            std::memmove(other.data(), text.data(), text.size());
        else
            other.assign(text);
        expected.second.Text = other;
        return &expected;
    }

    // Puts the changed constants of the statement Text into the tree of Kept, and moves the places of
    // the constants after each by its change in length.
    static void PutConstants(TKept& kept, std::string_view text, std::span<const TChange> changes) {
        std::ptrdiff_t shift = 0;
        auto change = changes.begin();
        for (TPlainConstant& constant : kept.Constants) {
            if (change == changes.end() || change->Constant != &constant) {
                constant.Start =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(constant.Start) + shift);
                continue;
            }
            shift +=
                static_cast<std::ptrdiff_t>(change->Length) - static_cast<std::ptrdiff_t>(constant.Length);
            if (constant.Node != nullptr) {
                TInterpreter::SetConstant(*constant.Node, change->Kind, change->Number,
                                          std::string_view(text.data() + change->Start, change->Length));
                kept.PreparedSize = kept.PreparedSize + change->Length - constant.Length;
            }
            constant.Start = change->Start;
            constant.Length = change->Length;
            ++change;
        }
    }

    // The ways out of Find that are not the expected statement, out of line.
    [[gnu::noinline]] void Restamp(const TInterpreter& interpreter) {
        Clear();
        fStamp = TreeStampOf(interpreter);
    }

    // The entry of the statement Text where it is not Expected as it stands: Expected with other
    // constants, or the entry kept for Text; learnt as the follower of the last statement.
    // Scanned: Text is Expected with the changes the scan found.
    [[gnu::noinline]] TEntry* FindUnexpected(const TInterpreter& interpreter, TEntry* expected,
                                             std::string_view text, bool scanned) {
        // Expected, which the scan took with other constants, already follows the last statement.
        if (scanned && !VariableNamedAsCall(interpreter))
            return TakeChanges(*expected, text, std::span(fChanges.data(), fScannedChanges));
        TEntry* entry = nullptr;
        if (!scanned && expected != nullptr) entry = TakeWithOtherConstants(interpreter, *expected, text);
        if (entry == nullptr) {
            const auto found = fTrees.find(text);
            entry = found != fTrees.end() && found->second.Text == text ? &*found : nullptr;
        }
        if (fLast != nullptr) fLast->second.Next = entry;
        return entry;
    }

    // No kept tree for the statement that follows Previous: a tree made for the statement then
    // follows Previous.
    [[gnu::noinline]] PScriptNode Unfound(TEntry* previous) {
        fPrevious = previous;
        return nullptr;
    }

    // Keep's way when some node took a hold since the nodes of Taken were last looked at. The
    // debugger's record of a node comes with its flag.
    [[gnu::noinline]] bool KeepUnheld(TEntry& taken) {
        if (AnyNodeHeld(taken.second.Nodes)) {
            Erase(&taken);
            return false;
        }
        taken.second.HoldsSeen = TNodeFlags::Holds();
        return true;
    }

    bool VariableNamedAsCall(const TInterpreter& interpreter) {
        if (fVariableNamedAsCall < 0)
            fVariableNamedAsCall = std::ranges::any_of(interpreter.Variables, [](const auto& variable) {
                return variable->Name.find('(') != std::string::npos;
            });
        return fVariableNamedAsCall > 0;
    }

    // Drops the entry (its tree freed or given up already) and every link to it.
    void Erase(TEntry* entry) {
        for (auto& other : fTrees)
            if (other.second.Next == entry) other.second.Next = nullptr;
        if (fLast == entry) fLast = nullptr;
        if (fPrevious == entry) fPrevious = nullptr;
        if (fScanned == entry) fScanned = nullptr;
        fTrees.erase(fTrees.find(entry->first));
    }

    void Clear() {
        for (auto& entry : fTrees)
            FreeExprNode(entry.second.Tree);
        fTrees.clear();
        fLast = fPrevious = fScanned = nullptr;
        fVariableNamedAsCall = -1;
    }

    // Looked up by a view of the statement, without making a string of it.
    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, TKept, TTextHash, std::equal_to<>> fTrees;
    TTreeStamp fStamp;
    TEntry* fTaken = nullptr;
    TEntry* fLast = nullptr;       // the entry of the statement found or made last
    TEntry* fPrevious = nullptr;   // the entry before the statement not found last, which its tree follows
    // The entry whose statement the scan met next (the follower of fLast), until Find takes it;
    // every statement of the loop sets it anew before it runs.
    TEntry* fScanned = nullptr;
    TChanges fChanges;             // the changes of the constants of that statement
    // How many, 0 when it came as it stands.
    std::size_t fScannedChanges = 0;
    int fVariableNamedAsCall = -1; // whether a variable's name holds a "(", -1 not yet known
};

// A kept tree is found by the statement as scanned, before it is prepared: the prepared text follows
// from the scanned one alone (the source text itself, prepared in place, is never kept). Inline into
// the running of a statement, which takes it for every statement of a text.
[[gnu::always_inline]] inline PScriptNode TInterpreter::CompileStatement(std::string_view text) {
    CompileError = false;
    const bool inSource = std::less_equal<>()(SourceText.data(), text.data()) &&
                          std::less_equal<>()(text.data(), SourceText.data() + SourceText.size());
    const bool keepTree = fStatementTrees != nullptr && !LocalSyntax.HasLocalNames() && !inSource;
    if (keepTree) {
        if (PScriptNode node = fStatementTrees->Find(*this, text)) return node;
    }
    return CompilePrepared(text, keepTree, inSource);
}

PScriptNode TInterpreter::CompileText(std::string_view text) {
    return CompileStatement(text);
}

PScriptNode TInterpreter::MakeStatementTree(std::string_view text) {
    return fStatementTrees->Make(*this, text);
}

std::string TInterpreter::EventPrefix() const {
    TAtom* current = Atoms != nullptr ? RunningAtom(*Atoms) : nullptr;
    // Inside a user function the interpreter's own number is that of the function; the trigger that
    // the simulator fires is the one the report names.
    const std::int32_t trigger = SimulationTrigger != nullptr ? *SimulationTrigger : CurrentTrigger;
    if (trigger == 0 || current == nullptr) return {};
    try {
        if (!AtomAlive(*current)) throw std::runtime_error("stale atom");
        return GetLangText(3026) + " " + FormatShortest(SimulatedTime()) + " " + GetLangText(3027) + " " +
               AtomName(*current) + " (" + GetLangText(3028) + std::to_string(AtomNumber(*current)) + "), " +
               std::string(TriggerName(trigger)) + ">";
    } catch (const std::exception&) {
        return GetLangText(3029) + ",";
    }
}

void TInterpreter::ReportError(const std::string& text) {
    if (gSilentMode == 2 || text.empty()) return;
    std::string line = EventPrefix() + text;
    if (!RunningFunction.empty()) line += " (" + RunningFunction + ")";
    if (!ReportContext.empty()) line += " (" + ReportContext + ")";
    CountRunError();
    AddTraceLine(line + FileSiteSuffix(), true);
}

std::string TInterpreter::FileSiteSuffix() const {
    constexpr std::uint8_t kOtherCode = kCodeSimulation | kCodeAnimation | kCodeUserEvents;
    if (FileSite == nullptr || (CodeKind & kOtherCode) != 0) return {};
    return FileSiteText(*FileSite);
}

std::string TInterpreter::BuiltinFaultText(int id, const std::string& message) const {
    return GetLangText(3023) + " \"" + FunctionName(id) + "\":" + message;
}

void TInterpreter::NoteFaultingCall(const TScriptNode* node) {
    std::exception_ptr error = std::current_exception();
    if (error == fFaultError) return;
    fFaultError = std::move(error);
    fFaultCall = node;
}

void TInterpreter::ReportEvaluationException(const TScriptNode* node, const std::exception_ptr& error) {
    const TScriptNode* call = fFaultCall != nullptr && fFaultError == error ? fFaultCall : node;
    fFaultError = nullptr;
    fFaultCall = nullptr;
    try {
        std::string statement;
        if (call != node) {
            NodeToText(node, 0, 0, false, 0, statement);
            statement = " " + GetLangText(kTextInStatement) + " " + QuotedStatement(statement);
        }
        if (IsRuntimeException(error))
            ReportCrash(BuiltinFaultText(call->FunctionId, ExceptionMessage(error)) + statement, FileSiteSuffix());
        else if (call->FunctionId >= kFirstDistributionId && call->FunctionId <= kLastDistributionId)
            ReportError(GetLangText(3021) + " \"" + FunctionName(call->FunctionId) + "\": " + GetLangText(3022) +
                        statement);
        else
            ReportError(BuiltinFaultText(call->FunctionId, ExceptionMessage(error)) + statement);
    } catch (const std::exception& e) {
        ReportError(GetLangText(3024) + "\r" + e.what());
    }
}

long double TInterpreter::ExecuteText(const std::string& text, std::string& resultText) {
    return RunText(text, resultText, nullptr);
}

long double TInterpreter::ExecuteText(const std::string& text, std::string& resultText,
                                      const std::function<void(PScriptNode)>& prepare) {
    return RunText(text, resultText, prepare ? &prepare : nullptr);
}

long double TInterpreter::RunText(const std::string& text, std::string& resultText,
                                  const std::function<void(PScriptNode)>* prepare) {
    TInterruptWatch interrupt(BreakCounter);
    return RunStatement(text, resultText, nullptr, prepare);
}

// Trees are kept for the statements of a script text only (Trees), never for code that the
// statement runs in turn, nor for a tree that Prepare changes: the kept trees are offered to the
// compiler while it compiles the statement alone (a statement run meanwhile, say by a report of
// the compiler, leaves them as they were).
[[gnu::always_inline]] inline long double
TInterpreter::RunStatement(std::string_view text, std::string& resultText, TStatementTrees* trees,
                           const std::function<void(PScriptNode)>* prepare) {
    TRestoreOnExit<TStatementTrees*> outerTrees(fStatementTrees, trees);
    PScriptNode node = nullptr;
    long double result = 0;
    try {
        LocalSyntax.Atom = nullptr;
        node = CompileStatement(text);
        fStatementTrees = nullptr;
        if (node == nullptr) return 0;
        if (prepare != nullptr) (*prepare)(node);
        try {
            result = EvaluateGuarded(node, resultText);
        } catch (...) {
            HandleEscapedException(std::current_exception(), FileSiteSuffix());
        }
        ReleaseStatementTree(node, trees);
    } catch (...) {
        fStatementTrees = nullptr;
        ReleaseStatementTree(node, trees);
        HandleEscapedException(std::current_exception(), FileSiteSuffix());
        return 0;
    }
    return result;
}

[[gnu::always_inline]] inline void TInterpreter::ReleaseStatementTree(PScriptNode& node,
                                                                      TStatementTrees* trees) {
    // Freed through a copy, so that the caller's node stays out of memory on the common path.
    PScriptNode tree = std::exchange(node, nullptr);
    if (trees == nullptr || !trees->Keep(tree)) FreeExprNode(tree);
}

long double TInterpreter::ExecuteUserEvent(const std::string& text, std::string& resultText) {
    return ExecuteUserEvent(text, resultText, {});
}

long double TInterpreter::ExecuteUserEvent(const std::string& text, std::string& resultText,
                                           const std::function<void(PScriptNode)>& prepare) {
    const std::uint8_t savedKind = CodeKind;
    const std::uint8_t savedState = DebugState;
    CodeKind = kCodeUserEvents;
    long double result = 0;
    if (!IsPositiveDebugState(savedState)) {
        result = ExecuteText(text, resultText, prepare);
        CodeKind = savedKind;
    } else if (savedKind == 0) {
        result = ExecuteText(text, resultText, prepare);
        CodeKind = 0;
    } else {
        // A user event while the debugger holds a run: it must neither stop nor change the held atoms.
        DebugState |= kDebugNotDebuggable;
        TAtomContextKeeper keep(Atoms);
        result = ExecuteText(text, resultText, prepare);
        CodeKind = savedKind;
        DebugState = savedState;
    }
    return result;
}

long double TInterpreter::RunAsCommand(const std::string& text, std::string& resultText, bool keepHeldAtoms,
                                      const std::function<void(PScriptNode)>* prepare) {
    TInterruptWatch interrupt(BreakCounter);
    return RunCommandStatement(text, resultText, keepHeldAtoms, nullptr, prepare);
}

[[gnu::always_inline]] inline long double TInterpreter::RunCommandStatement(std::string_view text,
                                                                            std::string& resultText,
                                                                            bool keepHeldAtoms,
                                                                            TStatementTrees* trees,
                                                                            const std::function<void(PScriptNode)>* prepare) {
    const std::uint8_t savedKind = CodeKind;
    const std::uint8_t savedState = DebugState;
    CodeKind = kCodeCommands;
    DebugState |= kDebugNotDebuggable;
    const long double result =
        keepHeldAtoms && IsPositiveDebugState(savedState) && savedKind != 0
            ? KeepingAtomContext(Atoms, [this, text, &resultText, trees, prepare] {
                  return RunStatement(text, resultText, trees, prepare);
              })
            : RunStatement(text, resultText, trees, prepare);
    CodeKind = savedKind;
    // Other changes of the debug state made meanwhile (debugging switched on or off) stay.
    if (!(savedState & kDebugNotDebuggable)) DebugState &= static_cast<std::uint8_t>(~kDebugNotDebuggable);
    return result;
}

long double TInterpreter::ExecuteCommand(const std::string& text, std::string& resultText) {
    return RunAsCommand(text, resultText, true);
}

long double TInterpreter::ExecuteCommand(const std::string& text, std::string& resultText,
                                         const std::function<void(PScriptNode)>& prepare) {
    return RunAsCommand(text, resultText, true, prepare ? &prepare : nullptr);
}

// Immediate statements of the debugger may change the current atoms of the held run.
long double TInterpreter::ExecuteImmediate(const std::string& text, std::string& resultText) {
    return RunAsCommand(text, resultText, false);
}

long double TInterpreter::ExecuteTextSection(std::string_view text, const std::string& sectionName) {
    TScriptTextWindow window(text);
    return ExecuteTextSection(window, sectionName);
}

// Counts the statements at the start of a file that do not compile (Failing, -1 once one has
// compiled); false, after one report, when the first kNoScriptStatements all failed:
// a file that is no script (a picture, a document) would otherwise report each of its words. A model
// whose statements compile from the start runs on whatever errors come later.
bool TInterpreter::NoScriptAtStart(int& failing) {
    constexpr int kNoScriptStatements = 20;
    if (failing < 0 || FileSite == nullptr) return true;
    if (!CompileError) {
        failing = -1;
        return true;
    }
    if (++failing < kNoScriptStatements) return true;
    // The report ends with the file's name and line, as every report from a file does.
    ReportError("Not a script or model file: its first " + std::to_string(kNoScriptStatements) +
                " statements do not compile");
    return false;
}

long double TInterpreter::ExecuteTextSection(TScriptTextWindow& window, const std::string& sectionName) {
    // Each statement of the section runs as a command as soon as the scan reaches it, in place in
    // the window. One interrupt watch serves them all.
    TCompileList list(sectionName);
    const TSectionCallback onSection = std::bind_front(&TCompileList::OnSection, &list);
    TStatementTrees trees;
    TInterruptWatch interrupt(BreakCounter);
    std::string resultText;
    long double result = 0;
    std::string_view text = window.Text();
    int failingAtStart = 0;
    for (std::size_t start = 0;; ++start) {
        std::size_t end = trees.ExpectedEnd(text, start);
        if (end == std::string::npos) {
            // Through copies, so that the text and the place of the loop stay out of memory.
            std::string_view scanned = text;
            std::size_t from = start;
            end = ScanStatementInWindow(window, scanned, from, onSection);
            text = scanned;
            start = from;
        }
        if (list.Collecting() && end != start) {
            const std::string_view statement(text.data() + start, end - start);
            window.SetRunning(start);
            resultText.clear();
            result = RunCommandStatement(statement, resultText, true, &trees);
            if (!NoScriptAtStart(failingAtStart)) return 0;
        }
        if (end == text.size() || gScriptFilesEnding) return result;
        start = end;
    }
}

long double TInterpreter::ExecuteFile(const std::string& fileName, const std::string& sectionName) {
    TFlagOverride loading(gModelLoading, true);
    TKQScriptReader reader(*this);
    std::string resultText;
    return reader.ExecuteFile(ResolvePath(fileName), sectionName, resultText);
}

long double TInterpreter::ExecuteModelFile(const std::string& fileName, const std::string& sectionName) {
    if (RunHeld()) {
        ReportError(GetLangText(9091));
        return 0;
    }
    gModelUpgradeChoice = 0;
    gNoModelUpgrade = false;
    return ExecuteFile(fileName, sectionName);
}

} // namespace kq
