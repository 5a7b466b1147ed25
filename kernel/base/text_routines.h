#pragma once
// Small routines on texts and numbers shared across the core: searches, ASCII case-insensitive
// comparison, line-break normalisation, number texts with "." as the decimal separator, the label
// text of an atom and the parameter-list text of ParString and StringPar.
// Texts are byte strings of UTF-8; positions are counted from 1 and 0 means "not found".
//
// Label text: all labels of one atom in one text, entries ">" + name + ":" + value + ".", newest
// first. Names are lower case and hold neither ".>" nor ":"; values do not hold ".>".
// Parameter-list text: ">SP" n ">" value ... for n = 1, 2, ..., closed by a final ">SP".

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// A text that should have been a number was not one.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Position of SubStr in the first BufLen characters of Buffer; 0 when absent or either is empty.
int PosInBuffer(std::string_view subStr, std::string_view buffer, std::size_t bufLen);

// Position of the first Ch in Text.
int CharPos(char ch, std::string_view text);

// Position of the first occurrence of First followed by Second in Text.
int CharPairPos(char first, char second, std::string_view text);

// Equal length and equal characters, the letters A-Z and a-z being equal to each other.
bool SameTextAscii(std::string_view a, std::string_view b);
// A before B in the order of their characters, the letters A-Z and a-z being equal to each other.
bool LessTextAscii(std::string_view a, std::string_view b);

// A-Z to a-z inside Text itself.
void LowerCaseAsciiInPlace(std::string& text);

// The characters of a UTF-8 text: every byte that does not continue a character starts one.
std::size_t Utf8CharacterCount(std::string_view text);
// The byte offset at which character Index (from 0) of a UTF-8 text begins; the size of the text
// for an Index at or past its end.
std::size_t Utf8Offset(std::string_view text, std::size_t index);
// The length in bytes of the UTF-8 character that begins at byte Pos (below the size).
std::size_t Utf8CharacterSize(std::string_view text, std::size_t pos);

// The characters to add so that every line break is CR LF: one for each CR without a following
// LF and each LF without a CR before it.
int CountBareLineBreaks(std::string_view text);

// Text with each LF and each CR not followed by LF written as CR LF; Extra is the growth
// CountBareLineBreaks gave.
std::string ExpandLineBreaks(std::string_view text, std::size_t extra);

// Makes every line break of Text CR LF; true when it changed.
bool NormalizeLineBreaks(std::string& text);

// The lines of Text, broken at CR LF, LF or CR; a break at the very end starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Fixed notation with Digits decimals and at most 18 significant digits, "." as the separator.
std::string FloatToStrDot(int digits, long double value);

// Text as a number with "." as the separator; EConvertError when Text is not a number.
long double StrToFloatDot(std::string_view text);

// Value in fixed notation with Decimals decimals and no padding ("3.14" for 3.14159 and 2).
std::string FloatToStrDecimals(int decimals, long double value);

// Count characters of the UTF-8 Text from character From; From below 1 counts as 1, Count below 0
// as 0. A character is never cut.
std::string CopyClamped(std::string_view text, std::int64_t from, std::int64_t count);
// A statement as an error message quotes it: its first 250 characters and its length after a longer
// one. A text that is no script (a drawing opened as a model) can be one statement of megabytes,
// and each of its unknown words would quote it whole.
std::string QuotedStatement(std::string_view statement);

// A colour (red in the low byte) as six upper-case hexadecimal digits, red, green, blue.
std::string ColorToHex(std::int64_t color);

// X, or 2e20 when X is 0 (a route without a connection).
long double DistanceOrInfinity(long double x);

// "pdir([" + the rest + "])" when Path begins with the program folder, else "[" + Path + "]".
std::string PathToScriptText(std::string_view path);

// The text between the marker ">SP" + N + ">" and the next ">SP" after it; empty when the marker
// is absent or no ">SP" follows it.
std::string GetStringPar(std::string_view text, std::int64_t n);

struct TLabelSpan {
    std::size_t Start = 0; // position of the value's first character, 0 when the label is absent
    std::size_t Length = 0;
};

// The value of the entry named exactly Name.
TLabelSpan LabelValueSpan(std::string_view name, std::string_view labelText);

// The value of label Name (taken in lower case); empty when the label is absent.
std::string LabelTextGet(std::string_view labelText, std::string name);

// Sets, replaces or (with an empty Value) deletes label Name (taken in lower case). An empty Value
// with a non-zero Number stores Number in shortest form. A Value holding ".>", or a Name that is
// empty or holds ".>" or ":", changes nothing. A new label goes in front.
void LabelTextSet(std::string& labelText, std::string name, std::string value, long double number);

// The number of entries.
int LabelTextCount(std::string_view labelText);

// The name of entry Index (from 1) in stored order; empty when there is no such entry.
std::string LabelTextNameAt(std::string_view labelText, std::int64_t index);

// Entries of a label text begin at offset 0 (when the text is not empty) and at the ">" of each
// ".>". The offset of the entry after the one at Entry; npos after the last.
std::size_t NextLabelEntry(std::string_view labelText, std::size_t entry);

} // namespace kq
