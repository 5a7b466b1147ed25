#include "builtins/text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/files/windows1252.h"
#include "kernel/script/builtin_support.h"

namespace kq {

namespace {

// What StripString removes when it is given no set of characters.
constexpr std::string_view kBlankChars = " \r\n\t";

// Texts are UTF-8: lengths, positions and widths count characters; searches run on the bytes, where a
// character can only match a whole character.

// Position (from 1, in bytes of Text) of the first Sub at or after the byte offset From; 0 when none.
int PosFrom(std::string_view sub, std::string_view text, std::size_t from) {
    if (from >= text.size()) return 0;
    const int hit = PosInBuffer(sub, text.substr(from), text.size() - from);
    return hit == 0 ? 0 : hit + static_cast<int>(from);
}

// Piece N of Text between occurrences of Sep: a number beyond the pieces gives the last one, a
// number below 2 the first; an empty Sep splits nothing.
std::string_view PieceOf(std::string_view text, std::string_view sep, std::int32_t n) {
    std::size_t start = 0;
    for (std::int32_t piece = 1; piece < n; ++piece) {
        const int hit = PosFrom(sep, text, start);
        if (hit == 0) break;
        start = static_cast<std::size_t>(hit) - 1 + sep.size();
    }
    const int next = PosFrom(sep, text, start);
    return next == 0 ? text.substr(start) : text.substr(start, static_cast<std::size_t>(next) - 1 - start);
}

// The character position (from 1) of the byte position BytePos of Text; 0 stays 0.
long double CharacterPosition(std::string_view text, int bytePos) {
    if (bytePos == 0) return 0;
    return static_cast<long double>(Utf8CharacterCount(text.substr(0, static_cast<std::size_t>(bytePos) - 1)) + 1);
}

// Upper case for a-z only, as the case-insensitive comparison folds letters.
char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Below 0, 0 or above 0 as A sorts before, with or after B by byte codes, A-Z and a-z folded
// together unless CaseSensitive.
int CompareBytes(std::string_view a, std::string_view b, bool caseSensitive) {
    if (caseSensitive) return a.compare(b);
    const auto [endA, endB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
    if (endA == a.end()) return endB == b.end() ? 0 : -1;
    if (endB == b.end()) return 1;
    const auto x = static_cast<unsigned char>(UpperAscii(*endA));
    const auto y = static_cast<unsigned char>(UpperAscii(*endB));
    return x < y ? -1 : 1;
}

long double Concat(int paramCount, TScriptNode* node, std::string& result) {
    std::string piece;
    result.clear();
    for (int index = 1; index <= paramCount; ++index) {
        Text(node, index, piece);
        if (!TextSizeFits(node, static_cast<long double>(result.size() + piece.size()))) {
            result.clear();
            return 0;
        }
        result += piece;
    }
    return static_cast<long double>(Utf8CharacterCount(result));
}

long double StringLength(int, TScriptNode* node, std::string& result) {
    return static_cast<long double>(Utf8CharacterCount(Text(node, 1, result)));
}

long double StringCopy(int, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    const std::int32_t from = Int(node, 2, result);
    const std::int32_t count = Int(node, 3, result);
    result = CopyClamped(text, from, count);
    return 0;
}

// With a start, the search begins there; with an occurrence number, it is repeated that many times,
// each next search one character after the start of the previous hit, so that hits may overlap.
long double StringPos(int paramCount, TScriptNode* node, std::string& result) {
    const std::string sub = Text(node, 1, result);
    const std::string text = Text(node, 2, result);
    if (paramCount < 3) return CharacterPosition(text, PosInBuffer(sub, text, text.size()));
    const std::int32_t start = Int(node, 3, result);
    std::size_t from = Utf8Offset(text, start <= 0 ? 0 : static_cast<std::size_t>(start) - 1);
    if (from >= text.size()) return 0;
    if (paramCount < 4) return CharacterPosition(text, PosFrom(sub, text, from));
    const std::int32_t occurrence = Int(node, 4, result);
    int hit = 0;
    for (std::int32_t round = 0; round < occurrence; ++round) {
        hit = PosFrom(sub, text, from);
        if (hit == 0) return 0;
        from = static_cast<std::size_t>(hit) - 1 + Utf8CharacterSize(text, static_cast<std::size_t>(hit) - 1);
    }
    return CharacterPosition(text, hit);
}

// With a fourth parameter above 0 the piece, trimmed, is the number result and the text is empty.
long double StrSeparate(int paramCount, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    const std::string sep = Text(node, 2, result);
    const std::int32_t n = Int(node, 3, result);
    const bool asNumber = paramCount >= 4 && Num(node, 4, result) > 0;
    const std::string_view piece = PieceOf(text, sep, n);
    if (!asNumber) {
        result = piece;
        return 0;
    }
    result.clear();
    return StrToFloatOrZero(TrimChars(piece, kBlankChars));
}

// Non-overlapping occurrences, found from the left.
long double SubstrCount(int, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    const std::string& sub = Text(node, 2, result);
    if (sub.empty()) return 0;
    long double count = 0;
    for (std::size_t at = text.find(sub); at != std::string::npos; at = text.find(sub, at + sub.size()))
        ++count;
    return count;
}

long double StripString(int paramCount, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    const std::string chars = paramCount < 2 ? std::string(kBlankChars) : Text(node, 2, result);
    result = TrimChars(text, chars);
    return 0;
}

long double CompareText(int, TScriptNode* node, std::string& result) {
    const std::string first = Text(node, 1, result);
    return SameTextAscii(first, Text(node, 2, result)) ? 1 : 0;
}

// 1 when text 1 sorts first, 2 when equal, 3 when it sorts last; case-insensitive unless parameter 3
// is given and not 0.
long double StringDiff(int paramCount, TScriptNode* node, std::string& result) {
    const std::string first = Text(node, 1, result);
    const std::string second = Text(node, 2, result);
    const bool caseSensitive = paramCount >= 3 && Num(node, 3, result) != 0;
    const int order = CompareBytes(first, second, caseSensitive);
    return order < 0 ? 1 : order == 0 ? 2 : 3;
}

// Codes are those of Windows-1252, the character set of the files the program reads and writes: Char
// gives the character of a code as UTF-8, Ord the code of a character. A code that names no character
// gives an empty text; a character that the set lacks gives the code of "?".
long double Char(int, TScriptNode* node, std::string& result) {
    const std::int32_t code = Int(node, 1, result);
    result.clear();
    if (code == 0) result.assign(1, '\0');
    if (code > 0 && code <= 255)
        if (const char32_t character = Cp1252ToUnicode(static_cast<std::uint8_t>(code))) AppendUtf8(result, character);
    return 0;
}

// The text of the parameter stays the call's text. A byte that begins no UTF-8 character is its own
// code, as a text made of bytes (a packed integer, a received message) reads.
long double Ord(int, TScriptNode* node, std::string& result) {
    const std::string& text = Text(node, 1, result);
    if (text.empty()) return 0;
    std::size_t pos = 0;
    const char32_t character = NextUtf8Character(text, pos);
    if (character == 0xFFFD && pos != 3) return static_cast<unsigned char>(text.front());
    return Cp1252Code(character);
}

// CR, LF, Tab, sbo and sbc: a text of the one character Ch.
template <char Ch>
long double CharacterText(int, TScriptNode*, std::string& result) {
    result.assign(1, Ch);
    return 0;
}

long double FixedString(int, TScriptNode* node, std::string& result) {
    const std::string text = Text(node, 1, result);
    const std::int32_t width = Int(node, 2, result);
    result.clear();
    if (TextSizeFits(node, width)) result = PadRight(text, width);
    return 0;
}

long double LocalStr(int, TScriptNode* node, std::string& result) {
    result = GetLangText(Int(node, 1, result));
    return 0;
}

const TFunctionTableRow kTextRoutines[] = {
    {156, Concat},
    {354, FixedString},
    {445, CharacterText<'\r'>},
    {446, CharacterText<'\n'>},
    {447, CharacterText<'\t'>},
    {523, CompareText},
    {544, StringLength},
    {545, StringCopy},
    {579, CharacterText<'['>},
    {580, CharacterText<']'>},
    {774, StrSeparate},
    {776, StringPos},
    {946, Char},
    {947, Ord},
    {948, StringDiff},
    {958, SubstrCount},
    {959, StrSeparate}, // StrSeperate
    {960, StripString},
    {1063, LocalStr},
};

} // namespace

void RegisterTextBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTextRoutines);
}

} // namespace kq
