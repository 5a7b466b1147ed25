/*
 * Text helpers for searching, ASCII case, UTF-8 counting, line breaks, numbers and quoting, and
 * for label texts of the form ">name:value.>name:value.". Positions handed out count from 1, with
 * 0 for not found, while the UTF-8 and label entry helpers work with byte offsets from 0. Reading
 * and changing a label both go through LabelValueSpan, which compares names exactly, so the two
 * callers lower the name's case first. Counting labels and naming them by index rely on ".>" alone
 * as the border between entries.
 */
#include "kernel/base/text_routines.h"

#include "kernel/base/number_text.h"
#include "kernel/base/program_folder.h"

#include <algorithm>

namespace kq {

namespace {

int PositionOf(std::size_t offset) {
    return offset == std::string_view::npos ? 0 : static_cast<int>(offset) + 1;
}

// Bytes outside A to Z, among them those of multi-byte UTF-8 characters, pass unchanged.
char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Offset of the end of the entry at Entry: the "." of the next ".>", or the end of the text.
std::size_t LabelEntryEnd(std::string_view labelText, std::size_t entry) {
    std::size_t end = labelText.find(".>", entry);
    return end == std::string_view::npos ? labelText.size() : end;
}

} // namespace

int PosInBuffer(std::string_view subStr, std::string_view buffer, std::size_t bufLen) {
    std::string_view region = buffer.substr(0, std::min(bufLen, buffer.size()));
    // An empty search text would be found at offset 0 and reported as position 1, so it is
    // answered here.
    if (subStr.empty() || region.empty()) return 0;
    return PositionOf(region.find(subStr));
}

int CharPos(char ch, std::string_view text) {
    return PositionOf(text.find(ch));
}

int CharPairPos(char first, char second, std::string_view text) {
    const char pair[2] = {first, second};
    return PositionOf(text.find(std::string_view(pair, 2)));
}

// Names are mostly written as they were defined: the same bytes are checked first, at once.
bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           (a == b || std::equal(a.begin(), a.end(), b.begin(),
                                 [](char x, char y) { return LowerAscii(x) == LowerAscii(y); }));
}

bool LessTextAscii(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so that bytes above 127 sort after ASCII even where char is
        // signed.
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    });
}

void LowerCaseAsciiInPlace(std::string& text) {
    for (char& ch : text)
        ch = LowerAscii(ch);
}

std::size_t Utf8CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        // UTF-8 continuation bytes have the bits 10xxxxxx; counting the other bytes counts
        // characters.
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// Index counts characters from 0: in "aéb" index 2 gives offset 3. An index past the end gives the
// size of the text.
std::size_t Utf8Offset(std::string_view text, std::size_t index) {
    std::size_t pos = 0;
    for (; pos < text.size() && index > 0; --index)
        pos += Utf8CharacterSize(text, pos);
    return pos;
}

// The byte at Pos is counted unseen, so the size is at least 1 and Utf8Offset moves on even from a
// stray continuation byte.
std::size_t Utf8CharacterSize(std::string_view text, std::size_t pos) {
    std::size_t end = pos + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end - pos;
}

// A "\r\n" pair adds nothing. Each break counted here grows by one byte in ExpandLineBreaks, so
// the count is also the extra room to reserve.
int CountBareLineBreaks(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++count;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++count;
    }
    return count;
}

std::string ExpandLineBreaks(std::string_view text, std::size_t extra) {
    std::string out;
    out.reserve(text.size() + extra);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            // The "\n" of a pair is already written, so it is skipped rather than doubled.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool NormalizeLineBreaks(std::string& text) {
    int extra = CountBareLineBreaks(text);
    if (extra == 0) return false;
    text = ExpandLineBreaks(text, static_cast<std::size_t>(extra));
    return true;
}

// The lines are views into Text, which must outlive them. "a\r\n\r\nb" gives "a", "" and "b", but
// a break at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return lines;
}

std::string FloatToStrDot(int digits, long double value) {
    return FormatFixed(value, digits);
}

long double StrToFloatDot(std::string_view text) {
    long double value = 0;
    // The whole text must be a number, so an empty text or a blank around the digits throws too.
    if (!ReadNumber(text, value)) throw EConvertError("\"" + std::string(text) + "\" is not a valid number");
    return value;
}

std::string FloatToStrDecimals(int decimals, long double value) {
    return FormatFixed(value, decimals);
}

std::string CopyClamped(std::string_view text, std::int64_t from, std::int64_t count) {
    // From counts characters from 1. A smaller one is raised to 1 without shortening Count: from
    // -3 with count 2 still gives the first two characters.
    const std::size_t start = Utf8Offset(text, static_cast<std::size_t>(std::max<std::int64_t>(from, 1) - 1));
    if (start >= text.size() || count <= 0) return {};
    const std::string_view rest = text.substr(start);
    return std::string(rest.substr(0, Utf8Offset(rest, static_cast<std::size_t>(count))));
}

std::string QuotedStatement(std::string_view statement) {
    constexpr std::size_t kQuotedLength = 250;
    const std::size_t length = Utf8CharacterCount(statement);
    if (length <= kQuotedLength) return std::string(statement);
    // A statement of 300 characters becomes its first 250 and "... (300 characters)".
    return CopyClamped(statement, 1, kQuotedLength) + "... (" + std::to_string(length) + " characters)";
}

// The lowest byte is written first and bits above the 24th are ignored: 0x123456 gives "563412".
std::string ColorToHex(std::int64_t color) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 0; shift < 24; shift += 8) {
        auto byte = static_cast<unsigned>((color >> shift) & 0xFF);
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

long double DistanceOrInfinity(long double x) {
    return x == 0 ? 2e20L : x;
}

std::string PathToScriptText(std::string_view path) {
    const std::string& folder = ProgramFolder();
    // The folder ends in "/", so with "/opt/app/" a path in "/opt/app2/" does not match, while
    // "/opt/app/a.txt" gives "pdir([a.txt])".
    if (path.size() >= folder.size() && SameTextAscii(path.substr(0, folder.size()), folder))
        return "pdir([" + std::string(path.substr(folder.size())) + "])";
    return "[" + std::string(path) + "]";
}

// In ">SP1>ab>SP2>" number 1 gives "ab". A value with no further ">SP" behind it reads as empty.
std::string GetStringPar(std::string_view text, std::int64_t n) {
    std::string marker = ">SP" + std::to_string(n) + ">";
    std::size_t start = text.find(marker);
    if (start == std::string_view::npos) return {};
    start += marker.size();
    std::size_t end = text.find(">SP", start);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(start, end - start));
}

std::size_t NextLabelEntry(std::string_view labelText, std::size_t entry) {
    std::size_t end = LabelEntryEnd(labelText, entry);
    // The end is the offset of the closing ".", so one further on stands the ">" of the next
    // entry.
    return end == labelText.size() ? std::string_view::npos : end + 1;
}

// Only entry beginnings are looked at: a ">" inside a value starts no label.
TLabelSpan LabelValueSpan(std::string_view name, std::string_view labelText) {
    if (labelText.empty()) return {};
    for (std::size_t entry = 0; entry != std::string_view::npos; entry = NextLabelEntry(labelText, entry)) {
        std::string_view rest = labelText.substr(entry);
        // The size is tested first, since the later tests index up to the character behind the
        // name.
        if (rest.size() < name.size() + 2 || rest[0] != '>' || rest.substr(1, name.size()) != name ||
            rest[name.size() + 1] != ':')
            continue;
        std::size_t valueStart = entry + name.size() + 2;
        std::size_t end = labelText.find(".>", valueStart);
        // The last entry has no ".>" behind it, so the final character is taken as its closing
        // dot: ">a:12." gives start 4 and length 2.
        if (end == std::string_view::npos) end = labelText.size() - 1;
        return {valueStart + 1, end > valueStart ? end - valueStart : 0};
    }
    return {};
}

std::string LabelTextGet(std::string_view labelText, std::string name) {
    LowerCaseAsciiInPlace(name);
    TLabelSpan span = LabelValueSpan(name, labelText);
    if (span.Start == 0) return {};
    return std::string(labelText.substr(span.Start - 1, span.Length));
}

void LabelTextSet(std::string& labelText, std::string name, std::string value, long double number) {
    if (name.empty()) return;
    LowerCaseAsciiInPlace(name);
    // Inside a value ".>" would read back as the end of the entry, so the call leaves the labels
    // as they were.
    if (value.find(".>") != std::string::npos) return;
    // Number counts only when Value is empty. With a number of 0 the value stays empty, which
    // removes the label below.
    if (value.empty() && number != 0) value = FormatShortest(number);
    if (name.find(".>") != std::string::npos || name.find(':') != std::string::npos) return;

    TLabelSpan span = LabelValueSpan(name, labelText);
    if (span.Start != 0) {
        std::size_t valueStart = span.Start - 1;
        if (!value.empty()) {
            labelText.replace(valueStart, span.Length, value);
        } else {
            // Steps back over the name, ":" and ">", then erases through the closing dot. Removing
            // b from ">a:1.>b:2." erases 5 characters from offset 5 and leaves ">a:1.".
            std::size_t entry = valueStart - name.size() - 2;
            labelText.erase(entry, valueStart + span.Length + 1 - entry);
        }
    } else if (!value.empty()) {
        // A new label goes in front, so it becomes index 1 in LabelTextNameAt and the others move
        // up by one.
        labelText.insert(0, ">" + name + ":" + value + ".");
    }
}

// Counts the borders plus one: ">a:1.>b:2." has one ".>" and so two labels.
int LabelTextCount(std::string_view labelText) {
    if (labelText.empty()) return 0;
    int count = 1;
    for (std::size_t at = labelText.find(".>"); at != std::string_view::npos;
         at = labelText.find(".>", at + 2))
        ++count;
    return count;
}

std::string LabelTextNameAt(std::string_view labelText, std::int64_t index) {
    if (index < 1 || labelText.empty()) return {};
    std::size_t entry = 0;
    for (std::int64_t i = 1; i < index && entry != std::string_view::npos; ++i)
        entry = NextLabelEntry(labelText, entry);
    if (entry == std::string_view::npos) return {};
    std::size_t begin = labelText[entry] == '>' ? entry + 1 : entry;
    // An entry without ":" gives its text up to the entry's end; the minimum also keeps a ":" of a
    // later entry out.
    std::size_t end = std::min(labelText.find(':', begin), LabelEntryEnd(labelText, entry));
    return std::string(labelText.substr(begin, end - begin));
}

} // namespace kq
