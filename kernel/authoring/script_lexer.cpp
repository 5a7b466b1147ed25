/*
 * Cuts script text into words and states for colouring, and finds bracket pairs and edited lines.
 * Two independent paths exist: ParseRow works on one line, taking words from GetWordAt and their
 * slots from ClassifyWord, while ClassifyText runs over characters and carries comment and text
 * state from piece to piece. ParseRow knows nothing of comments or texts in brackets, so a caller
 * that needs both must combine the two results. FindMatchingBrackets requires the states that
 * ClassifyText produced for the same data.
 */
#include "kernel/authoring/script_lexer.h"

#include <algorithm>

#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

// The length is given because the list begins with a zero character, at which a plain literal
// would end; it must be adjusted with the list. The full stop is absent, so "3.14" stays one word.
constexpr std::string_view kDelimiters{"\0\t\n\r ()*+,-/:<=>[]{}", 20};
constexpr std::string_view kPunctuation{"(),.[]{}"};
constexpr std::string_view kBlanks{"\0\t\n\r ", 5};

bool IsCodeLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

std::int32_t SlotColor(const TEditorSettings& settings, TColorSlot slot) {
    // Indexed by the slot value, so the order must follow TColorSlot.
    static constexpr std::int32_t TEditorSettings::*kColors[kColorSlotCount] = {
        &TEditorSettings::BackgroundColor, &TEditorSettings::SelectionColor1, &TEditorSettings::WhitespaceColor1,
        &TEditorSettings::CommentColor1,   &TEditorSettings::StringColor1,    &TEditorSettings::ScriptColor1,
        &TEditorSettings::NumberColor1,    &TEditorSettings::ConstantColor1,  &TEditorSettings::BracketColor1,
        &TEditorSettings::SymbolColor1,
    };
    return slot < kColorSlotCount ? settings.*kColors[slot] : 0;
}

bool IsScriptDelimiter(char c) {
    return kDelimiters.find(c) != std::string_view::npos;
}

bool IsScriptPunctuation(char c) {
    return kPunctuation.find(c) != std::string_view::npos;
}

bool IsScriptBlank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

// Grows the word in both directions from pos until a delimiter, while a delimiter is a word by
// itself. Only ":=" is joined: in "a:=5" positions 1 and 2 both give start 1 and ":=", whereas
// "<=" comes out as two words.
TWordAt GetWordAt(int pos, std::string_view line) {
    const int length = static_cast<int>(line.size());
    if (pos < 0 || length == 0 || pos >= length) return {};
    if (IsCodeLineBreak(line[pos]) && pos > 1) --pos;
    const char c = line[pos];
    if (IsScriptDelimiter(c)) {
        if (c == ':' && pos + 1 < length && line[pos + 1] == '=') return {pos, ":="};
        if (c == '=' && pos > 0 && line[pos - 1] == ':') return {pos - 1, ":="};
        return {pos, std::string(1, c)};
    }
    int start = pos;
    while (start > 0 && !IsScriptDelimiter(line[start - 1]))
        --start;
    int end = pos;
    while (end < length && !IsScriptDelimiter(line[end]))
        ++end;
    return {start, std::string(line.substr(start, end - start))};
}

// Signs are not accepted: "12", "1.5" and "3." are numbers, "-5", ".5" and "1.2.3" are not.
bool IsNumberText(std::string_view text) {
    if (text.empty() || text.front() == '.') return false;
    int stops = 0;
    for (char c : text) {
        if (c == '.')
            ++stops;
        else if (c < '0' || c > '9')
            return false;
    }
    return stops <= 1;
}

bool IsVisibleFunctionName(const TInterpreter* interpreter, std::string_view word) {
    if (interpreter == nullptr || word.empty()) return false;
    const TSyntax* syntax = interpreter->Syntax(interpreter->FunctionId(word));
    return syntax != nullptr && syntax->Visible;
}

bool IsScriptVariableName(const TInterpreter* interpreter, std::string_view word) {
    if (interpreter == nullptr || word.empty()) return false;
    return std::any_of(interpreter->Variables.begin(), interpreter->Variables.end(),
                       [word](const auto& variable) { return NamesEqualIgnoringCase(variable->Name, word); });
}

// The order of the tests decides: a variable hides a function of the same name. Punctuation comes
// last, so a single character that names a visible function gets the function's slot.
TColorSlot ClassifyWord(const TInterpreter* interpreter, std::string_view word) {
    if (IsNumberText(word)) return kSlotNumber;
    if (IsScriptVariableName(interpreter, word)) return kSlotConstant;
    if (IsVisibleFunctionName(interpreter, word)) return kSlotScript;
    return word.size() == 1 && IsScriptPunctuation(word.front()) ? kSlotSymbol : kSlotWhitespace;
}

// "x := 10" gives tokens at 0, at 2 and 3, and at 5 and 6. Line breaks count as blanks and are
// skipped first, so GetWordAt is not asked about one here.
std::vector<TToken> ParseRow(const TInterpreter* interpreter, std::string_view line) {
    std::vector<TToken> tokens;
    const int length = static_cast<int>(line.size());
    int i = 0;
    while (i < length) {
        while (i < length && IsScriptBlank(line[i]))
            ++i;
        if (i >= length) break;
        const TWordAt word = GetWordAt(i, line);
        const TColorSlot kind = ClassifyWord(interpreter, word.Word);
        // The word at i may start before i (the "=" of ":=" never does, as the colon comes first).
        const int end = word.Start + static_cast<int>(word.Word.size());
        for (int j = i; j < end; ++j)
            tokens.push_back({j, kind});
        // Advances by at least one character, which guarantees that the loop ends.
        i = std::max(end, i + 1);
    }
    return tokens;
}

// Opening characters change the state before it is stored and closing ones after, so both ends
// belong to what they enclose: "a[b]{c}" gives 0, 1, 1, 1, -1, -1, -1. A brace inside a text and a
// square bracket inside a comment have no effect. Texts nest, but comments do not: the first "}"
// ends one.
void ClassifyText(std::string_view data, TLexState& state, std::vector<int>& states) {
    states.reserve(states.size() + data.size());
    for (char c : data) {
        if (c == '{' && state.Depth <= 0) state.Comment = true;
        if (c == '[' && !state.Comment) ++state.Depth;
        states.push_back(state.Comment ? kStateComment : state.Depth);
        if (c == ']' && state.Depth > 0) --state.Depth;
        if (c == '}') state.Comment = false;
    }
}

std::vector<int> ClassifyText(std::string_view data) {
    TLexState state;
    std::vector<int> states;
    ClassifyText(data, state, states);
    return states;
}

// The caret stands between pos - 1 and pos, so the forward scan begins at pos and the backward
// scan just before it. Each starts with a count of 1 for the pair sought, and inner pairs cancel
// out: in "f(a(b)c)" position 6 gives 1 and 7.
std::optional<TBracketPair> FindMatchingBrackets(std::string_view data, const std::vector<int>& states, int pos) {
    const int length = static_cast<int>(std::min(data.size(), states.size()));
    if (pos <= 0 || pos >= length) return std::nullopt;
    TBracketPair pair;
    for (int i = pos, count = 1; i < length && pair.Close < 0; ++i) {
        if (states[i] != 0) continue;
        count += data[i] == '(' ? 1 : data[i] == ')' ? -1 : 0;
        if (count == 0) pair.Close = i;
    }
    for (int i = pos - 1, count = 1; i >= 0 && pair.Open < 0; --i) {
        if (states[i] != 0) continue;
        count += data[i] == ')' ? 1 : data[i] == '(' ? -1 : 0;
        if (count == 0) pair.Open = i;
    }
    if (pair.Open < 0 || pair.Close < 0) return std::nullopt;
    return pair;
}

TTextChange CompareTexts(std::string_view before, std::string_view after) {
    const int shorter = static_cast<int>(std::min(before.size(), after.size()));
    int p = 0;
    while (p < shorter && before[p] == after[p])
        ++p;
    int e1 = static_cast<int>(after.size()) - 1;
    int e0 = static_cast<int>(before.size()) - 1;
    // Stopping at p keeps the common end from overlapping the common beginning when text repeats.
    while (e1 > p && e0 > p && after[e1] == before[e0]) {
        --e1;
        --e0;
    }
    TTextChange change;
    change.FirstLine = std::max(0, CountLineBreaks(after, 0, p - 1));
    change.Added = CountLineBreaks(after, p, e1);
    change.Removed = CountLineBreaks(before, p, e0);
    return change;
}

std::string RepeatText(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

int CountLineBreaks(std::string_view data, int from, int to) {
    // Both ends are inclusive and clamped to the data. CompareTexts depends on this: it passes -1
    // as the end when the first characters differ, and a start beyond the end when the texts are
    // equal.
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(data.size()) - 1);
    if (from > to) return 0;
    return static_cast<int>(std::count(data.begin() + from, data.begin() + to + 1, '\n'));
}

} // namespace kq
