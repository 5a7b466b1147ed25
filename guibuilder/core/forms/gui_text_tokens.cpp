/*
 * Turns a definition text into tokens by moving one position forward through a view it does not
 * own, so the characters must outlive the tokenizer. Next skips blanks, chooses the kind from the
 * first character and leaves the result in fields that hold until the next call. ReadNumber and
 * ReadString append to a token text that Next has just cleared. ReadHex moves the same position
 * but leaves the current token alone, so it must be called when the position stands before the
 * digits.
 */
#include "guibuilder/core/forms/gui_text_tokens.h"

#include "guibuilder/core/kinds/property_types.h"

namespace kq::gui {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c);
}
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool TGuiTokenizer::IsIdentifier(std::string_view name) const {
    return Kind_ == TTokenKind::Identifier && SameTextAscii(Token_, name);
}

// Counts again from the start of the text on each call, so the cost grows with the position. CR LF
// is counted at its LF.
int TGuiTokenizer::Line() const {
    int lines = 0;
    for (std::size_t i = 0; i < Position_ && i < Text_.size(); ++i)
        if (Text_[i] == '\n' || (Text_[i] == '\r' && (i + 1 >= Text_.size() || Text_[i + 1] != '\n')))
            ++lines;
    return lines;
}

// A tab is not a blank here: Next returns it as a Control token.
void TGuiTokenizer::SkipBlanks() {
    while (Position_ < Text_.size() && (Text_[Position_] == ' ' || IsLineBreak(Text_[Position_])))
        ++Position_;
}

TTokenKind TGuiTokenizer::Next() {
    SkipBlanks();
    Token_.clear();
    Punctuation_ = 0;
    TokenStart_ = Position_;
    if (Position_ >= Text_.size()) return Kind_ = TTokenKind::End;
    const char c = Text_[Position_];
    // The '\0' stands for the end of the text, so a '-' as the last character becomes punctuation.
    const char after = Position_ + 1 < Text_.size() ? Text_[Position_ + 1] : '\0';
    if (c == '\'' || c == '#') return Kind_ = ReadString() ? TTokenKind::String : TTokenKind::Error;
    // A minus belongs to the number only when a digit or point follows directly: "-5" is one
    // token, "- 5" is two.
    if (IsDigit(c) || c == '.' || (c == '-' && (IsDigit(after) || after == '.')))
        return Kind_ = ReadNumber() ? TTokenKind::Number : TTokenKind::Error;
    if (IsIdentStart(c)) {
        while (Position_ < Text_.size() && IsIdentChar(Text_[Position_]))
            Token_ += Text_[Position_++];
        return Kind_ = TTokenKind::Identifier;
    }
    ++Position_;
    // The cast keeps bytes above 127 out of the control range where char is signed; they come out
    // as punctuation.
    if (static_cast<unsigned char>(c) < 32) return Kind_ = TTokenKind::Control;
    Punctuation_ = c;
    return Kind_ = TTokenKind::Punctuation;
}

// Accepts "5." and ".5", but fails on a second point or when no digit was seen, as in "-.".
bool TGuiTokenizer::ReadNumber() {
    if (Text_[Position_] == '-') Token_ += Text_[Position_++];
    bool point = false, digits = false;
    while (Position_ < Text_.size() && (IsDigit(Text_[Position_]) || Text_[Position_] == '.')) {
        if (Text_[Position_] == '.') {
            if (point) return false;
            point = true;
        } else {
            digits = true;
        }
        Token_ += Text_[Position_++];
    }
    return digits;
}

// Joins quoted parts and character codes into one value: 'a'#13'b' gives a, CR, b. Next calls it
// with the position on a quote or '#', and each further round starts on one too.
bool TGuiTokenizer::ReadString() {
    bool lastWasQuoted = false;
    bool adjacent = false; // the next part stands directly after the last one
    for (;;) {
        const char c = Text_[Position_];
        if (c == '\'') {
            // A doubled quote reads as two touching parts, so 'it''s' gives "it", then a quote,
            // then "s".
            if (lastWasQuoted && adjacent) Token_ += '\'';
            const std::size_t close = Text_.find('\'', Position_ + 1);
            if (close == std::string_view::npos) return false;
            Token_.append(Text_.substr(Position_ + 1, close - Position_ - 1));
            Position_ = close + 1;
            lastWasQuoted = true;
        } else {
            std::size_t end = Position_ + 1;
            int code = 0;
            // Stopping once the code passes 255 keeps a long run of digits from overflowing: #2560
            // ends at 256 and is refused.
            while (end < Text_.size() && IsDigit(Text_[end]) && code <= 255)
                code = code * 10 + (Text_[end++] - '0');
            if (end == Position_ + 1 || code > 255) return false;
            Token_ += static_cast<char>(code);
            Position_ = end;
            lastWasQuoted = false;
        }
        // What may stand between two parts.
        const std::size_t partEnd = Position_;
        std::size_t q = Position_;
        bool blank = false, plus = false;
        adjacent = true;
        for (;;) {
            while (q < Text_.size() && Text_[q] == ' ') {
                ++q;
                blank = true;
                adjacent = false;
            }
            if (q < Text_.size() && Text_[q] == '+') {
                if (plus) return false;
                plus = true;
                adjacent = false;
                ++q;
                continue;
            }
            if (q < Text_.size() && IsLineBreak(Text_[q])) {
                // A blank before the line break with no plus ends the string, while 'a' + may go
                // on with a part on the next line.
                if (blank && !plus) break; // the string ends at the last part
                while (q < Text_.size() && (Text_[q] == ' ' || IsLineBreak(Text_[q])))
                    ++q;
                if (q >= Text_.size()) return false;
                blank = false;
                continue;
            }
            break;
        }
        if (q < Text_.size() && (Text_[q] == '\'' || Text_[q] == '#')) {
            Position_ = q;
            continue;
        }
        if (plus) return false;
        // Gives back the blanks looked over in search of another part, so the position stands
        // right after the last one.
        Position_ = partEnd;
        return true;
    }
}

// Stops right behind the last digit needed, and a count of 0 succeeds without moving. On failure
// Bytes holds what was read so far.
bool TGuiTokenizer::ReadHex(std::size_t count, std::string& bytes) {
    bytes.clear();
    int high = -1;
    while (bytes.size() < count) {
        SkipBlanks();
        if (Position_ >= Text_.size()) return false;
        const int digit = HexDigit(Text_[Position_]);
        if (digit < 0) return false;
        ++Position_;
        // The first digit of a pair waits here across blanks, so "4 1" gives 4 * 16 + 1 = 65.
        if (high < 0) {
            high = digit;
            continue;
        }
        bytes.push_back(static_cast<char>(high << 4 | digit));
        high = -1;
    }
    return true;
}

} // namespace kq::gui
