/*
 * Works on texts, numbers, vectors and motion values without keeping state between calls.
 * Replacing and dropping go byte by byte through Replaced and Without, while trimming, cutting and
 * padding go through the Utf8 helpers so that no character is split. The splitting routines fill a
 * vector of the caller: SplitByText and SetStringsText clear it first, SplitStatements appends to
 * what is there. The motion formulas belong together, as TimeForDistance takes its end speed from
 * SpeedAfterDistance and undoes TravelDistance.
 */
#include "kernel/base/general_routines.h"

#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace kq {

namespace {

// Text with every character for which Drop holds left out.
template <typename Predicate> std::string Without(std::string_view text, Predicate drop) {
    std::string out;
    for (char ch : text)
        if (!drop(ch)) out += ch;
    return out;
}

// Text with every character for which Match holds replaced by Ch.
template <typename Predicate> std::string Replaced(std::string_view text, Predicate match, char ch) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), match, ch);
    return out;
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

} // namespace

// Names are found entry by entry (after ".>"), not after every ">": a value may hold ">" and ":",
// and lower-casing from such a ">" to its ":" would change the value.
std::string LowerCaseAfterMarker(std::string_view text) {
    std::string out(text);
    // The loop below reads out[0] at once, so an empty text has to leave here.
    if (out.empty()) return out;
    for (std::size_t entry = 0; entry != std::string::npos; entry = NextLabelEntry(out, entry)) {
        if (out[entry] != '>') continue;
        // A name without ":" ends at the next ".>", which keeps the scan out of the following
        // entry.
        for (std::size_t i = entry + 1; i < out.size() && out[i] != ':' && out.compare(i, 2, ".>") != 0; ++i)
            if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

std::string DigitsOnly(std::string_view text, char sep) {
    // Works on bytes, so a character of two bytes becomes two separators.
    return Replaced(
        text, [](char ch) { return !IsDigit(ch); }, sep);
}

std::string LocalDateTimeText(std::string_view text, char dateSeparator, char timeSeparator) {
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::string(text);
    // With the default separators "2024/01/02 10.30" becomes "2024-01-02 10:30". Any further blank
    // belongs to the time part and turns into the time separator.
    return DigitsOnly(text.substr(0, blank), dateSeparator) + " " + DigitsOnly(text.substr(blank + 1), timeSeparator);
}

std::string TrimChars(std::string_view text, std::string_view chars) {
    // Looks up the whole byte sequence of a character, as a single byte of it could also occur
    // inside another character of the set.
    const auto inSet = [chars](std::string_view character) { return chars.find(character) != std::string_view::npos; };
    std::size_t first = 0;
    while (first < text.size()) {
        const std::size_t size = Utf8CharacterSize(text, first);
        if (!inSet(text.substr(first, size))) break;
        first += size;
    }
    std::size_t last = text.size();
    while (last > first) {
        std::size_t start = last - 1;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the first byte of the last
        // character.
        while (start > first && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!inSet(text.substr(start, last - start))) break;
        last = start;
    }
    return std::string(text.substr(first, last - first));
}

std::string PadRight(std::string_view text, std::int64_t width) {
    // Must precede the cast, which would turn a negative width into a huge count.
    if (width <= 0) return {};
    const auto characters = static_cast<std::size_t>(width);
    std::string out(text.substr(0, Utf8Offset(text, characters)));
    // The text was cut to at most this many characters, so the subtraction cannot wrap below 0.
    out.append(characters - Utf8CharacterCount(out), ' ');
    return out;
}

std::string ShortenText(std::string_view text) {
    const std::size_t characters = Utf8CharacterCount(text);
    if (characters <= 50) return std::string(text);
    // 12 + 3 + 35 makes the result 50 characters long. Of 60 characters, the first 12 and those
    // from offset 25 on remain.
    return std::string(text.substr(0, Utf8Offset(text, 12))) + "..." +
           std::string(text.substr(Utf8Offset(text, characters - 35)));
}

std::string CodePreview(std::string_view text) {
    if (text.empty()) return {};
    const std::size_t cut = Utf8Offset(text, 50);
    // The cut comes before the line breaks are dropped, so they count towards the 50 and the
    // preview may be shorter.
    std::string out = "." + Without(text.substr(0, cut), [](char ch) { return ch == '\r' || ch == '\n'; });
    if (cut < text.size()) out += " ...";
    return out;
}

std::string StripControlChars(std::string_view text) {
    return Without(text, [](char ch) { return ch == 0 || (ch >= 8 && ch <= 15) || ch == ' '; });
}

std::string ReplacePathDelimiters(std::string_view text, char ch) {
    return Replaced(
        text, [](char c) { return c == '/' || c == '\\'; }, ch);
}

std::string BlanksToUnderscores(std::string_view text) {
    return Replaced(
        text, [](char ch) { return ch == ' '; }, '_');
}

bool StartsWithText(std::string_view prefix, std::string_view text) {
    return text.starts_with(prefix);
}

void SplitByText(std::string_view text, std::string_view separator, std::vector<std::string>& list) {
    list.clear();
    if (separator.empty()) {
        if (!text.empty()) list.emplace_back(text);
        return;
    }
    while (!text.empty()) {
        // Without a further separator the piece runs to the end of the text. In "a,,b" the second
        // search finds position 0, and the empty piece is skipped.
        std::size_t at = std::min(text.find(separator), text.size());
        if (at > 0) list.emplace_back(text.substr(0, at));
        // Limited to the size because removing more than the view holds is undefined.
        text.remove_prefix(std::min(at + separator.size(), text.size()));
    }
}

void SetStringsText(std::vector<std::string>& strings, std::string_view text) {
    strings.clear();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            line += text[i];
            continue;
        }
        strings.push_back(std::move(line));
        // A moved-from string has unspecified contents, so it is emptied before the next line is
        // gathered.
        line.clear();
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) strings.push_back(std::move(line));
}

std::string StringsToCRText(const std::vector<std::string>& strings) {
    std::string text;
    for (const std::string& line : strings) {
        text += line;
        // An empty line after a CR adds nothing: "a", "", "b" gives a, CR, b, CR.
        if (!text.empty() && text.back() != '\r') text += '\r';
    }
    return text;
}

// The scan follows the bracket depth and the comment flag. A "{{" at depth 0 opens a section
// header whose text, up to the closing "}}", is kept apart (as "{" + name + "}") and never joins the
// statement; only a statement's first header is taken so.
void SplitStatements(std::vector<std::string>& list, std::string_view text, std::string_view filter) {
    // Has the form in which the scan gathers a header, "{" + name + "}". Without a filter both
    // stay empty and every statement matches.
    const std::string wanted = filter.empty() ? "" : "{" + std::string(filter) + "}";
    // The added ";" ends the last statement. A text that already ends in ";" therefore yields one
    // more, empty statement when there is no filter.
    const std::string source = std::string(text) + ";";
    auto next = [&](std::size_t i) { return i + 1 < source.size() ? source[i + 1] : '\0'; };
    int depth = 0;
    bool comment = false, inHeader = false, headerTaken = false;
    std::string statement, header;
    for (std::size_t i = 0; i < source.size(); ++i) {
        char ch = source[i];
        if (inHeader) {
            if (!filter.empty()) header += ch;
            if (ch == '}' && next(i) == '}') {
                // Skips the second "}", so that "{{A}}" is gathered as "{A}".
                ++i;
                inHeader = comment = false;
            }
            continue;
        }
        if (ch == '[') ++depth;
        if (ch == ']') --depth;
        if (depth == 0 && ch == '{') {
            comment = true;
            if (!headerTaken && next(i) == '{') {
                inHeader = headerTaken = true;
                // Leaves out the first "{"; the second one is the first character the header
                // branch gathers.
                continue;
            }
        }
        if (depth == 0 && ch == '}') comment = false;
        if (depth == 0 && ch == ';' && !comment) {
            if (header == wanted) list.push_back(statement);
            statement.clear();
            header.clear();
            // The next statement may have a header of its own. Depth and comment need no reset, as
            // a statement ends only with both clear.
            headerTaken = false;
            continue;
        }
        statement += ch;
    }
}

long double StrToFloatOrZero(std::string_view text) {
    return StrToFloatDef(text, 0);
}

long double StrToFloatDef(std::string_view text, long double defaultValue) {
    long double value = 0;
    return ReadValue(text, value) ? value : defaultValue;
}

std::string FormatFloatWP(std::int64_t width, int precision, long double value) {
    std::string text = FormatFixed(value, precision);
    // Compared as signed numbers, so a negative width pads nothing. A number wider than the width
    // is kept whole.
    if (width > static_cast<std::int64_t>(text.size()))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

bool InRangeInt(std::int64_t value, std::int64_t min, std::int64_t max) {
    // Both bounds belong to the range; with min above max nothing is in it.
    return min <= value && value <= max;
}

long double StdDevFromSums(long double n, long double sumOfSquares, long double sum) {
    if (n < 2) return 0;
    // For 1, 2, 3 the sums are 14 and 6, which gives (14 - 36 / 3) / 2 = 1.
    long double variance = (sumOfSquares - sum * sum / n) / (n - 1);
    return variance > 0 ? std::sqrt(variance) : 0;
}

Vector3d AddVectors(const Vector3d& a, const Vector3d& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

Vector3d OffsetPoint(const Vector3d& base, double dx, double dy, double dz) {
    return {base.X + dx, base.Y + dy, base.Z + dz};
}

Vector3d RotatePointXY(const Vector3d& origin, const Vector3d& point, double sinA, double cosA) {
    // Without a turn the coordinates are added as they are, and sinA is not looked at.
    if (cosA == 1) return AddVectors(point, origin);
    // A positive angle turns X towards Y: with sine 1 and cosine 0 the point (1, 0) goes to (0, 1)
    // before the origin is added.
    return {cosA * point.X - sinA * point.Y + origin.X, cosA * point.Y + sinA * point.X + origin.Y,
            point.Z + origin.Z};
}

bool IsNonZeroVector(const Vector3d& v) {
    return v.X != 0 || v.Y != 0 || v.Z != 0;
}

double AddAngle(double& sinOut, double& cosOut, double angle, double delta) {
    double sum = angle + delta;
    // With a delta of 0 the caller's sine and cosine must already be those of the angle.
    if (delta != 0) {
        sinOut = std::sin(sum);
        cosOut = std::cos(sum);
    }
    return sum;
}

double TravelDistance(double t, double acceleration, double speed) {
    // Speed 4 and acceleration 3 over time 2 give 2 * (2 * 3 * 0.5 + 4) = 14.
    return t * (t * acceleration * kMotionConstant + speed);
}

double SpeedAfterDistance(double distance, double acceleration, double speed) {
    // Speed 4 and acceleration 3 over distance 14 give 16 + 84 = 100, thus an end speed of 10. A
    // negative radicand means that the motion never reaches the distance.
    double radicand = speed * speed + 2 * acceleration * distance;
    return radicand > 0 ? std::sqrt(radicand) : 0;
}

double TimeForDistance(double distance, double acceleration, double speed) {
    // Under constant acceleration the mean speed is the average of start and end speed: (4 + 10) /
    // 2 = 7, and 14 / 7 gives back the time 2.
    double meanSpeed = (speed + SpeedAfterDistance(distance, acceleration, speed)) / 2;
    return meanSpeed == 0 ? 0 : distance / meanSpeed;
}

} // namespace kq
