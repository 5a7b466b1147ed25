#pragma once
// The lexical model of the script editor: how a line is cut into words, how a word is classified
// into a colour slot, the comment and text state of every character, the bracket pair around the
// caret and the lines an edit touched. Qt-free, so that every editor and its tests share it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

class TInterpreter;
struct TEditorSettings;

// Colour slots of the editor settings, in the order of the "Editor" appearance items.
enum TColorSlot : std::uint8_t {
    kSlotBackground = 0,
    kSlotSelection = 1,
    kSlotWhitespace = 2, // plain words
    kSlotComment = 3,
    kSlotString = 4,
    kSlotScript = 5, // visible built-in or user functions
    kSlotNumber = 6,
    kSlotConstant = 7, // script variables and named constants
    kSlotBrackets = 8,
    kSlotSymbol = 9, // a single punctuation character
    kColorSlotCount = 10,
};

// The text colour (0x00BBGGRR) of a slot; the background colour for slot 0.
std::int32_t SlotColor(const TEditorSettings& settings, TColorSlot slot);

bool IsScriptDelimiter(char c);
bool IsScriptPunctuation(char c);
bool IsScriptBlank(char c);

// The word of a line at a 0-based position; Word is empty when the position lies outside the line.
struct TWordAt {
    int Start = 0;
    std::string Word;
};
TWordAt GetWordAt(int pos, std::string_view line);

// Digits with at most one full stop, the full stop not first; false for an empty text.
bool IsNumberText(std::string_view text);

// The interpreter's view of a word: a visible function, a script variable or named constant. No
// interpreter knows neither.
bool IsVisibleFunctionName(const TInterpreter* interpreter, std::string_view word);
bool IsScriptVariableName(const TInterpreter* interpreter, std::string_view word);

// The colour slot of a word: number, symbol or plain, then variable, then visible function.
TColorSlot ClassifyWord(const TInterpreter* interpreter, std::string_view word);

// One coloured character of a line.
struct TToken {
    int Position = 0; // index within the line
    TColorSlot Kind = kSlotWhitespace;
};

// The tokens of one line: every character of every word, blanks left out.
std::vector<TToken> ParseRow(const TInterpreter* interpreter, std::string_view line);

// Character states: 0 code, -1 inside a comment (between braces), n > 0 inside a text in square
// brackets at nesting depth n. The closing "]" and "}" carry the state of what they close.
inline constexpr int kStateComment = -1;

// The state that follows the text: the state to start the next piece with.
struct TLexState {
    int Depth = 0;
    bool Comment = false;
};
// Appends the state of every character of Data to States, starting from (and updating) State.
void ClassifyText(std::string_view data, TLexState& state, std::vector<int>& states);
std::vector<int> ClassifyText(std::string_view data);

// The parentheses enclosing index Pos, characters whose state is not code left out.
struct TBracketPair {
    int Open = -1;
    int Close = -1;
};
std::optional<TBracketPair> FindMatchingBrackets(std::string_view data, const std::vector<int>& states, int pos);

// What an edit changed, from the texts before and after it: the first changed line and how many
// line breaks were added and removed. Line breaks are '\n'.
struct TTextChange {
    int FirstLine = 0;
    int Added = 0;
    int Removed = 0;
};
TTextChange CompareTexts(std::string_view before, std::string_view after);

std::string RepeatText(std::string_view text, int count);
// Number of line breaks ('\n') in Data[From..To].
int CountLineBreaks(std::string_view data, int from, int to);

} // namespace kq
