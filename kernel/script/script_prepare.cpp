#include "kernel/script/script_prepare.h"

#include "kernel/base/character_set.h"
#include "kernel/base/number_text.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kq {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsIn(char ch, std::string_view set) {
    return set.find(ch) != npos;
}

// The characters that script preparation does not copy as they stand outside literals and comments.
constexpr TCharacterSet kNotCopied(" \t\n\r[{}");
constexpr TCharacterSet kTabOrLineFeed("\t\n");
// The characters at which the statement scan stops.
constexpr TCharacterSet kScanStops(";[{");

// The position of the character that closes the group opened at Open (Close at nesting level 0), or
// npos when the group stays open. With SkipLiterals, text literals inside the group are passed over.
std::size_t MatchingClose(std::string_view text, std::size_t open, char close, bool skipLiterals) {
    const char opener = text[open];
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        char ch = text[i];
        if (skipLiterals && ch == '[') {
            i = MatchingClose(text, i, ']', false);
            if (i == npos) return npos;
        } else if (ch == opener) {
            ++depth;
        } else if (ch == close && depth-- == 0) {
            return i;
        }
    }
    return npos;
}

// ---- ScanStatements

// Handles the "{" at Pos: a section header, or a comment that ends at its first "}" or at a "{{" inside
// it. Returns the position where the scan goes on; npos when the rest of the text, from Start on, is
// the last statement.
std::size_t ScanBrace(std::string_view text, std::size_t pos, std::size_t& start,
                      const TSectionCallback& onSection) {
    while (true) {
        if (pos + 1 < text.size() && text[pos + 1] == '{') {
            std::size_t nameStart = pos + 2;
            std::size_t close = text.find("}}", nameStart);
            start = close == npos ? nameStart : close + 2;
            if (close == npos) return npos;
            onSection(text.substr(nameStart, close - nameStart));
            return start;
        }
        pos = text.find_first_of("{}", pos + 1);
        if (pos == npos) return npos;
        if (text[pos] == '}') return pos + 1;
    }
}

// ---- PrepareScriptText

// Hands the literal that opens at Pos to Emit and returns the position behind it. Inside a closed
// literal a tab becomes a blank and a line feed is dropped; a literal still open at the end is
// handed on as it stands.
template <typename TEmit> std::size_t EmitLiteral(std::string_view text, std::size_t pos, TEmit& emit) {
    std::size_t close = MatchingClose(text, pos, ']', false);
    if (close == npos) {
        emit(pos, text.substr(pos));
        return text.size();
    }
    const std::string_view literal = text.substr(pos, close + 1 - pos);
    if (!kTabOrLineFeed.AnyIn(literal)) {
        emit(pos, literal);
        return close + 1;
    }
    for (std::size_t i = pos; i <= close; ++i) {
        if (text[i] == '\t')
            emit(i, std::string_view(" "));
        else if (text[i] != '\n')
            emit(i, text.substr(i, 1));
    }
    return close + 1;
}

// Walks Text as script preparation reads it and hands each piece of the prepared text to Emit, with
// the position in Text where it comes from (a blank for a tab comes from the tab), and the place of
// each comment it drops whole to OnComment (its "{" and its "}").
template <typename TEmit, typename TOnComment>
void WalkPrepared(std::string_view text, TEmit&& emit, TOnComment&& onComment) {
    bool noCloseBraceLeft = false; // once a search for "}" fails, every later one fails too
    std::size_t pos = 0;
    while (pos < text.size()) {
        char ch = text[pos];
        if (ch == '[') {
            pos = EmitLiteral(text, pos, emit);
            continue;
        }
        if (ch == '{' && !noCloseBraceLeft) {
            // A comment goes whole (the search ignores literals); an unclosed "{" goes alone.
            std::size_t close = text.find('}', pos + 1);
            noCloseBraceLeft = close == npos;
            if (!noCloseBraceLeft) onComment(pos, close);
            pos = noCloseBraceLeft ? pos + 1 : close + 1;
            continue;
        }
        // A "{" with no "}" after it and a stray "}" are dropped alone, as blanks are; a run of other
        // characters is handed on at once.
        const std::size_t end = kNotCopied.FindIn(text, pos);
        if (end == pos) {
            ++pos;
            continue;
        }
        emit(pos, text.substr(pos, end - pos));
        pos = end;
    }
}

// ---- SplitAtOperator

// The position of the leftmost occurrence of Op outside parentheses and literals, from From on, that is
// not at From and follows neither "(" nor ",". Npos also when a group opened before it stays open.
std::size_t FindTopLevelOperator(std::string_view t, std::string_view op, std::size_t from) {
    for (std::size_t i = from; i < t.size(); ++i) {
        char ch = t[i];
        if (ch == '(' || ch == '[') {
            i = MatchingClose(t, i, ch == '(' ? ')' : ']', ch == '(');
            if (i == npos) return npos;
        } else if (i > from && t.substr(i, op.size()) == op && t[i - 1] != '(' && t[i - 1] != ',') {
            return i;
        }
    }
    return npos;
}

// Where splitting T at Op again and again splits: the leftmost top-level Op, then the leftmost one of
// the right operand, and so on. The right operand of a split holds no top-level operator that binds
// more loosely (T held none), so it splits at Op again until it has none, or until it reads as a
// whole text literal, which is never split. Found in one pass over T, so a chain of any length costs
// its length, whatever its nesting.
std::vector<std::size_t> OperatorChain(std::string_view t, std::string_view op) {
    std::vector<std::size_t> chain;
    for (std::size_t pos = FindTopLevelOperator(t, op, 0); pos != npos;) {
        chain.push_back(pos);
        const std::size_t rest = pos + op.size();
        if (rest < t.size() && t[rest] == '[' && t.back() == ']') break;
        pos = FindTopLevelOperator(t, op, rest);
    }
    return chain;
}

// RewriteOperators on a view of the text: one operator step. Strips one pair of outer parentheses off
// T when they enclose it whole; when T is a whole text literal or splits at Op, Out gets its prefix
// form. Each operator of the chain costs one level of the limit, counted before anything is rewritten.
bool SplitView(std::string_view op, std::string_view& t, int nestingLimit, std::string& out) {
    if (t.empty()) return false;
    if (t.front() == '[' && t.back() == ']') {
        out = t;
        return true;
    }
    // Only a pair that encloses T whole: "(a=1)&(b=2)" begins and ends with parentheses too, and
    // dropping its first and last character would leave "a=1)&(b=2", which reads as nothing.
    if (EnclosedInParentheses(t)) t = t.substr(1, t.size() - 2);
    if (t.find(op) == npos) return false;
    const std::vector<std::size_t> chain = OperatorChain(t, op);
    if (chain.empty()) return false;
    if (chain.size() > static_cast<std::size_t>(nestingLimit))
        throw ENestingTooDeep("operators nested too deeply");
    out.clear();
    std::size_t start = 0;
    int inner = nestingLimit;
    for (std::size_t pos : chain) {
        --inner;
        out.append(op).append("(").append(RewriteOperators(t.substr(start, pos - start), inner)).append(",");
        start = pos + op.size();
    }
    out.append(RewriteOperators(t.substr(start), inner)).append(chain.size(), ')');
    return true;
}

// ---- RewriteArithmetic

constexpr std::string_view kOperandEnders = "%&*+-/^|";
constexpr std::string_view kNoBoundaryAfter = "&*+-/|";

// Counts Ch into the parenthesis count (outside literals) and the literal depth.
void CountNesting(char ch, int& parens, int& brackets) {
    if (ch == '[')
        ++brackets;
    else if (ch == ']')
        --brackets;
    else if (brackets == 0 && ch == '(')
        ++parens;
    else if (brackets == 0 && ch == ')')
        --parens;
}

// True when T reads whole as a number; a number in parentheses then loses them ('(-5)' gives "-5").
bool KeepAsNumber(std::string& t) {
    long double value = 0;
    if (ReadNumber(t, value)) return true;
    if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
    std::string_view inner = std::string_view(t).substr(1, t.size() - 2);
    if (!ReadNumber(inner, value)) return false;
    t = std::string(inner);
    return true;
}

// True when the first ")" outside literals comes before any "(": stripping outer parentheses leaves
// one without its "(" in '(a+b)*(x+y)'.
bool ClosesFirst(std::string_view t) {
    int parens = 0;
    int brackets = 0;
    for (char ch : t) {
        CountNesting(ch, parens, brackets);
        if (brackets == 0 && parens != 0) return parens < 0;
    }
    return false;
}

// A ")" without its "(" is mended by putting the whole text back in parentheses.
void RepairBalance(std::string& t) {
    if (ClosesFirst(t)) t = "(" + t + ")";
}

// The arithmetic operator characters outside parentheses and literals.
int TopLevelOperators(std::string_view t) {
    int parens = 0;
    int brackets = 0;
    int count = 0;
    for (char ch : t) {
        CountNesting(ch, parens, brackets);
        if (parens == 0 && brackets == 0 && IsIn(ch, kOperandEnders)) ++count;
    }
    return count;
}

// The operators of the arithmetic layer in the order they are split, each with its boundary set.
constexpr std::array<std::pair<char, std::string_view>, 4> kArithmeticLayers = {
    {{'*', "+-"}, {'/', "+-"}, {'-', "*/"}, {'+', "*/"}}};

// One split of the arithmetic layer: T[Start, End) becomes 'Op(left,right)', split at At, Op being
// the operator of Layer; Layer -1 when no layer splits T.
struct TArithmeticSplit {
    int Layer = -1;
    std::size_t Start = 0;
    std::size_t At = 0;
    std::size_t End = 0;
    int LeftOperators = 0; // the operator characters at the top level of T[Start, At)
};

// What one pass over T tells: whether T is well nested (no ")" outside literals and no "]" closes
// more than was opened before it, and T closes all it opens) and where the first layer that has a
// split point splits it. A layer splits at its first top-level operator that is not preceded by
// "(", "," or one of its boundary operators; the left operand starts behind the last boundary
// operator before it (one that does not follow "&*+-/|"), and the right operand ends at the next
// top-level operator character that does not follow another one.
struct TArithmeticScan {
    bool WellNested = true;
    TArithmeticSplit Split;
};

// The characters that change the nesting or are operators: the scan passes over all others.
constexpr TCharacterSet kArithmeticMarks("()[]%&*+-/^|");

TArithmeticScan ScanArithmetic(std::string_view t) {
    struct TLayerState {
        std::size_t Start = 0;
        int OperatorsBefore = 0; // the top-level operator characters before Start
        bool Found = false;
        bool Ended = false;
        TArithmeticSplit Split;
    };
    std::array<TLayerState, kArithmeticLayers.size()> layers;
    TArithmeticScan scan;
    int parens = 0;
    int brackets = 0;
    int operators = 0;
    for (std::size_t i = kArithmeticMarks.FindIn(t, 0); i < t.size(); i = kArithmeticMarks.FindIn(t, i + 1)) {
        const char ch = t[i];
        // Only the nesting matters until it is back at the top level.
        if (parens != 0 && brackets == 0 && (ch == '(' || ch == ')')) {
            parens += ch == '(' ? 1 : -1;
            if (parens < 0) scan.WellNested = false;
            continue;
        }
        CountNesting(ch, parens, brackets);
        if (brackets < 0 || (brackets == 0 && parens < 0)) scan.WellNested = false;
        if (parens != 0 || brackets != 0 || !IsIn(ch, kOperandEnders)) continue;
        if (i > 0) {
            const char before = t[i - 1];
            for (std::size_t layer = 0; layer < layers.size(); ++layer) {
                TLayerState& state = layers[layer];
                const auto& [op, boundary] = kArithmeticLayers[layer];
                if (state.Found) {
                    if (!state.Ended && !IsIn(before, kOperandEnders)) {
                        state.Split.End = i;
                        state.Ended = true;
                    }
                } else if (IsIn(ch, boundary)) {
                    if (!IsIn(before, kNoBoundaryAfter)) {
                        state.Start = i + 1;
                        state.OperatorsBefore = operators + 1;
                    }
                } else if (ch == op && before != '(' && before != ',' && !IsIn(before, boundary)) {
                    state.Found = true;
                    state.Split = {static_cast<int>(layer), state.Start, i, t.size(),
                                   operators - state.OperatorsBefore};
                }
            }
        }
        ++operators;
    }
    scan.WellNested = scan.WellNested && parens == 0 && brackets == 0;
    for (const TLayerState& state : layers) {
        if (!state.Found) continue;
        scan.Split = state.Split;
        break;
    }
    return scan;
}

// The characters that the split-at-a-time loop for unpaired text below may scan in one rewrite: a
// few passes over the text, more for a short one. Every split rescans the text, and the operands
// it makes are copied and scanned again, so a text that exposes a new split in each operand would
// otherwise cost its length times its splits, in time and in the copies on the stack of operands.
class TUnpairedScanBudget {
public:
    explicit TUnpairedScanBudget(std::size_t length) : fLeft(16 * length + 65536) {}

    void Spend(std::size_t characters) {
        if (characters > fLeft) throw ENestingTooDeep("unpaired parentheses split too often");
        fLeft -= characters;
    }

private:
    std::size_t fLeft;
};

// Where an operand of an unpaired split stands: its splits nest inside the split that made it.
enum class TArithmeticPlace { Whole, Operand };

void RewriteCountedArithmetic(std::string& t, int nestingLimit, int topLevelOperators,
                              TUnpairedScanBudget& budget, TArithmeticPlace place);

// Splits T as Split says; both operands are rewritten first. The right operand holds top-level
// operator characters only at its start: any other one would have ended it.
void SplitArithmetic(std::string& t, const TArithmeticSplit& split, int nestingLimit, TUnpairedScanBudget& budget) {
    const std::size_t start = split.Start;
    const std::size_t at = split.At;
    const std::size_t end = split.End;
    std::string left = t.substr(start, at - start);
    std::string right = t.substr(at + 1, end - at - 1);
    const int rightOperators = static_cast<int>(std::min(right.find_first_not_of(kOperandEnders), right.size()));
    RewriteCountedArithmetic(left, nestingLimit, split.LeftOperators, budget, TArithmeticPlace::Operand);
    RewriteCountedArithmetic(right, nestingLimit, rightOperators, budget, TArithmeticPlace::Operand);
    const char op = kArithmeticLayers[static_cast<std::size_t>(split.Layer)].first;
    std::string out;
    out.reserve(t.size() - (end - start) + left.size() + right.size() + 4);
    out.append(t, 0, start).append(1, op).append("(").append(left).append(",").append(right).append(")");
    t = std::move(out.append(t, end));
}

// Each level of operator nesting costs one unit of the limit, so a chain of thousands of operators is
// refused before it exhausts the stack (or, in the arithmetic layer, the time of the loop below).
int NextLevel(int nestingLimit) {
    if (nestingLimit <= 0) throw ENestingTooDeep("operators nested too deeply");
    return nestingLimit - 1;
}

// The arithmetic layer of a well-nested text in about one pass. Each split of the layer, as
// SplitArithmetic makes it, replaces a stretch of the text by 'op(left,right)': the operator
// characters of the stretch leave the top level, the new operator never splits, bounds or ends an
// operand (a boundary or nothing stands before it), and the character after the stretch now follows
// ")". So the places where each layer splits, where operands are bounded and where right operands
// end are kept in ordered sets of text positions, from which a split takes what it swallows, and the
// replaced stretches are kept as pieces that the result is written from at the end.
class TArithmeticRewriter {
public:
    explicit TArithmeticRewriter(std::string_view text) : fText(text), fCounts(text.size() + 1, 0) {
        int parens = 0;
        int brackets = 0;
        for (std::size_t k = 0; k < text.size(); ++k) {
            CountNesting(text[k], parens, brackets);
            if (parens != 0 || brackets != 0 || !IsIn(text[k], kOperandEnders)) continue;
            AddOperator(k);
            if (k > 0) Classify(k, text[k - 1]);
        }
    }

    // Splits the whole text as often as it splits; every split costs one level of NestingLimit.
    void SplitAll(int nestingLimit) { SplitRange(0, fText.size(), nestingLimit); }

    std::string Result() const {
        std::vector<int> top;
        for (const auto& [from, piece] : fTop)
            top.push_back(piece);
        std::string out;
        WriteRange(0, fText.size(), top, out);
        return out;
    }

private:
    // A replaced stretch [From, To): 'Op(left,right)' split at At, holding the pieces replaced
    // before inside it; or, with Op 0, a number that lost its parentheses.
    struct TPiece {
        std::size_t From;
        std::size_t To;
        char Op;
        std::size_t At;
        std::vector<int> Inner;
        std::string_view Number;
    };
    static constexpr int kLayerCount = static_cast<int>(kArithmeticLayers.size());
    static constexpr std::array<std::string_view, 2> kBoundarySets = {"+-", "*/"};
    static int BoundaryClass(int layer) { return layer < 2 ? 0 : 1; }

    // RewriteArithmetic of the range [A, B) as the text stands now.
    void RewriteRange(std::size_t a, std::size_t b, int nestingLimit) {
        if (CountOperators(a, b) > nestingLimit) throw ENestingTooDeep("operator chain too long");
        if (Pristine(a, b) && KeepNumber(a, b)) return;
        SplitRange(a, b, nestingLimit);
    }

    void SplitRange(std::size_t a, std::size_t b, int nestingLimit) {
        int layer = 0;
        std::size_t at = 0;
        while (FindSplit(a, b, layer, at)) {
            // The split would nest one level too deep, whatever its operands hold.
            if (nestingLimit <= 0) throw ENestingTooDeep("operators nested too deeply");
            const std::size_t start = OperandStart(a, at, layer);
            const std::size_t end = OperandEnd(at, b);
            RewriteRange(start, at, nestingLimit);
            RewriteRange(at + 1, end, nestingLimit);
            Group(start, at, end, kArithmeticLayers[static_cast<std::size_t>(layer)].first);
            --nestingLimit;
        }
    }

    bool FindSplit(std::size_t a, std::size_t b, int& layer, std::size_t& at) const {
        for (layer = 0; layer < kLayerCount; ++layer) {
            const auto found = fSplits[layer].upper_bound(a);
            if (found != fSplits[layer].end() && *found < b) {
                at = *found;
                return true;
            }
        }
        return false;
    }

    std::size_t OperandStart(std::size_t a, std::size_t at, int layer) const {
        const std::set<std::size_t>& bounds = fBounds[BoundaryClass(layer)];
        auto found = bounds.lower_bound(at);
        if (found == bounds.begin()) return a;
        --found;
        return *found > a ? *found + 1 : a;
    }

    std::size_t OperandEnd(std::size_t at, std::size_t b) const {
        const auto found = fEnds.upper_bound(at);
        return found != fEnds.end() && *found < b ? *found : b;
    }

    // Replaces [Start, End) by 'Op(left,right)' split at At.
    void Group(std::size_t start, std::size_t at, std::size_t end, char op) {
        TPiece piece{start, end, op, at, {}, {}};
        for (auto it = fTop.lower_bound(start); it != fTop.end() && it->first < end; it = fTop.erase(it))
            piece.Inner.push_back(it->second);
        for (auto& positions : fSplits)
            EraseRange(positions, start, end);
        for (auto& positions : fBounds)
            EraseRange(positions, start, end);
        EraseRange(fEnds, start, end);
        for (auto it = fOperators.lower_bound(start); it != fOperators.end() && *it < end;
             it = fOperators.erase(it))
            AddCount(*it, -1);
        AddOperator(start);
        fPieces.push_back(std::move(piece));
        fTop.emplace(start, static_cast<int>(fPieces.size() - 1));
        if (fOperators.contains(end)) Classify(end, ')');
    }

    // Whether the operator at K splits, bounds or ends an operand, with Before in front of it.
    void Classify(std::size_t k, char before) {
        const char ch = fText[k];
        for (int layer = 0; layer < kLayerCount; ++layer) {
            const auto& [op, boundary] = kArithmeticLayers[static_cast<std::size_t>(layer)];
            if (ch == op && before != '(' && before != ',' && !IsIn(before, boundary)) fSplits[layer].insert(k);
        }
        for (std::size_t set = 0; set < kBoundarySets.size(); ++set)
            if (IsIn(ch, kBoundarySets[set]) && !IsIn(before, kNoBoundaryAfter)) fBounds[set].insert(k);
        if (!IsIn(before, kOperandEnders)) fEnds.insert(k);
    }

    static void EraseRange(std::set<std::size_t>& positions, std::size_t from, std::size_t to) {
        positions.erase(positions.lower_bound(from), positions.lower_bound(to));
    }

    bool Pristine(std::size_t a, std::size_t b) const {
        const auto found = fTop.lower_bound(a);
        return found == fTop.end() || found->first >= b;
    }

    // KeepAsNumber of the untouched range [A, B).
    bool KeepNumber(std::size_t a, std::size_t b) {
        const std::string_view t = fText.substr(a, b - a);
        long double value = 0;
        if (ReadNumber(t, value)) return true;
        if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
        const std::string_view inner = t.substr(1, t.size() - 2);
        if (!ReadNumber(inner, value)) return false;
        fPieces.push_back(TPiece{a, b, 0, 0, {}, inner});
        fTop.emplace(a, static_cast<int>(fPieces.size() - 1));
        return true;
    }

    // The operator characters at the top level of [A, B): a Fenwick tree over the positions.
    void AddOperator(std::size_t k) {
        fOperators.insert(k);
        AddCount(k, 1);
    }
    void AddCount(std::size_t k, int delta) {
        for (std::size_t i = k + 1; i < fCounts.size(); i += i & (~i + 1))
            fCounts[i] += delta;
    }
    long long CountBefore(std::size_t k) const {
        long long sum = 0;
        for (std::size_t i = k; i > 0; i -= i & (~i + 1))
            sum += fCounts[i];
        return sum;
    }
    long long CountOperators(std::size_t a, std::size_t b) const { return CountBefore(b) - CountBefore(a); }

    // Writes [From, To) with the pieces Pieces (in text order) in place of their stretches, without
    // recursion: a chain of thousands of splits nests its pieces as deep.
    void WriteRange(std::size_t from, std::size_t to, const std::vector<int>& pieces, std::string& out) const {
        struct TTask {
            std::size_t From;
            std::size_t To;
            const std::vector<int>* Pieces; // nullptr: write the character To
            std::size_t Next;               // the first of Pieces not written yet
            std::size_t Last;               // behind the last of Pieces that lies in the range
        };
        std::vector<TTask> tasks{{from, to, &pieces, 0, pieces.size()}};
        while (!tasks.empty()) {
            TTask task = tasks.back();
            tasks.pop_back();
            if (task.Pieces == nullptr) {
                out += static_cast<char>(task.To);
                continue;
            }
            if (task.Next == task.Last) {
                out.append(fText.substr(task.From, task.To - task.From));
                continue;
            }
            const TPiece& piece = fPieces[static_cast<std::size_t>((*task.Pieces)[task.Next])];
            out.append(fText.substr(task.From, piece.From - task.From));
            tasks.push_back({piece.To, task.To, task.Pieces, task.Next + 1, task.Last});
            if (piece.Op == 0) {
                out.append(piece.Number);
                continue;
            }
            std::size_t split = 0;
            while (split < piece.Inner.size() && fPieces[static_cast<std::size_t>(piece.Inner[split])].From < piece.At)
                ++split;
            out += piece.Op;
            out += '(';
            tasks.push_back({0, ')', nullptr, 0, 0});
            tasks.push_back({piece.At + 1, piece.To, &piece.Inner, split, piece.Inner.size()});
            tasks.push_back({0, ',', nullptr, 0, 0});
            tasks.push_back({piece.From, piece.At, &piece.Inner, 0, split});
        }
    }

    std::string_view fText;
    std::array<std::set<std::size_t>, kLayerCount> fSplits;
    std::array<std::set<std::size_t>, kBoundarySets.size()> fBounds;
    std::set<std::size_t> fEnds;
    std::set<std::size_t> fOperators;
    std::vector<long long> fCounts;
    std::vector<TPiece> fPieces;
    std::map<std::size_t, int> fTop; // the pieces at the top level, by where they start
};

// RewriteArithmetic of T, which holds TopLevelOperators arithmetic operator characters outside
// parentheses and literals. Counting them first refuses a chain too long for the limit before any
// split; every split may nest the result one level deeper. An operand's first split also costs the
// level of the split that made the operand, inside which it nests.
void RewriteCountedArithmetic(std::string& t, int nestingLimit, int topLevelOperators,
                              TUnpairedScanBudget& budget, TArithmeticPlace place) {
    if (topLevelOperators > nestingLimit) throw ENestingTooDeep("operator chain too long");
    if (KeepAsNumber(t)) return;
    // Without a top-level operator nothing splits, unless mending the balance exposes one.
    if (topLevelOperators == 0 && !ClosesFirst(t)) return;
    RepairBalance(t);
    // A text whose parentheses do not pair is split one split at a time over the whole text, until
    // it pairs; a well-nested text (any text a modeller writes) is split in about one pass.
    for (TArithmeticScan scan = ScanArithmetic(t); !scan.WellNested; scan = ScanArithmetic(t)) {
        if (scan.Split.Layer < 0) return;
        if (std::exchange(place, TArithmeticPlace::Whole) == TArithmeticPlace::Operand)
            nestingLimit = NextLevel(nestingLimit);
        budget.Spend(t.size());
        SplitArithmetic(t, scan.Split, nestingLimit, budget);
        nestingLimit = NextLevel(nestingLimit);
        if (KeepAsNumber(t)) return;
        RepairBalance(t);
    }
    TArithmeticRewriter rewriter(t);
    rewriter.SplitAll(nestingLimit);
    t = rewriter.Result();
}

} // namespace

std::size_t ScanStatement(std::string_view text, std::size_t& start, const TSectionCallback& onSection) {
    std::size_t pos = start;
    while (pos < text.size()) {
        char ch = text[pos];
        if (ch == ';') {
            return pos;
        } else if (ch == '[') {
            // The closing "]" is an ordinary character, so the scan goes on behind it.
            pos = MatchingClose(text, pos, ']', false);
            if (pos != npos) ++pos;
        } else if (ch == '{') {
            pos = ScanBrace(text, pos, start, onSection);
        } else {
            pos = kScanStops.FindIn(text, pos + 1);
        }
    }
    return text.size();
}

void ScanStatements(std::string_view text, const TSectionCallback& onSection,
                    const TStatementCallback& onStatement) {
    if (text.empty()) return;
    for (std::size_t start = 0;; ++start) {
        const std::size_t end = ScanStatement(text, start, onSection);
        onStatement(text.substr(start, end - start));
        if (end == text.size()) return;
        start = end;
    }
}

void PrepareScriptText(std::string& text) {
    std::string out;
    PrepareScriptText(text, out);
    text = std::move(out);
}

void PrepareScriptText(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    WalkPrepared(
        text, [&out](std::size_t, std::string_view piece) { out.append(piece); },
        [](std::size_t, std::size_t) {});
}

TPreparedOrigins PreparedOrigins(std::string_view text) {
    TPreparedOrigins origins;
    WalkPrepared(
        text,
        [&origins](std::size_t from, std::string_view piece) {
            for (std::size_t i = 0; i < piece.size(); ++i)
                origins.Characters.push_back(from + i);
        },
        [&origins](std::size_t open, std::size_t close) {
            origins.Comments.push_back({open, close});
        });
    return origins;
}

bool EnclosedInParentheses(std::string_view t) {
    return !t.empty() && t.front() == '(' && MatchingClose(t, 0, ')', true) == t.size() - 1;
}

std::string RewriteOperators(std::string_view text, int nestingLimit) {
    static constexpr std::array<std::string_view, 11> kOperators = {":=", ">=", "<=", "<>", ">", "<",
                                                                    "=",  "&",  "|",  "^",  "%"};
    if (text.empty() || text == ")") return std::string(text);
    std::string result;
    for (std::string_view op : kOperators)
        if (SplitView(op, text, nestingLimit, result)) return result;
    result = text;
    RewriteArithmetic(result, nestingLimit);
    return result;
}

bool SplitAtOperator(std::string_view op, std::string& t, int nestingLimit) {
    std::string_view view = t;
    std::string out;
    const bool split = SplitView(op, view, nestingLimit, out);
    t = split ? std::move(out) : std::string(view);
    return split;
}

void RewriteArithmetic(std::string& t, int nestingLimit) {
    TUnpairedScanBudget budget(t.size());
    RewriteCountedArithmetic(t, nestingLimit, TopLevelOperators(t), budget, TArithmeticPlace::Whole);
}

} // namespace kq
