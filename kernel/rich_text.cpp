#include "kernel/rich_text.h"

#include "kernel/windows1252.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace kq {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Groups whose text is not part of the document.
constexpr std::string_view kDestinations[] = {
    "fonttbl", "colortbl", "stylesheet", "info",      "pict",      "header",    "footer",
    "headerl", "headerr",  "footerl",    "footerr",   "object",    "fldinst",   "listtable",
    "filetbl", "revtbl",   "rsidtbl",    "generator", "themedata", "datastore", "listoverridetable",
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

bool IsDestination(std::string_view word) {
    for (std::string_view destination : kDestinations)
        if (word == destination) return true;
    return false;
}

std::string PlainLines(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF counts as one break; a lone CR or LF is a break too.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += kLineBreak;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads the body of a rich text: groups, control words and symbols, and the characters between.
class TRichTextReader {
public:
    explicit TRichTextReader(std::string_view text) : Text_(text) {}

    // Continues from Pos_ and appends to Out_, so a reader serves for a single call.
    std::string Read() {
        while (Pos_ < Text_.size()) {
            const char c = Text_[Pos_++];
            // A new group starts as a copy of the one around it, so groups nested in a skipped one
            // are skipped too. Raw CR and LF are only layout of the source and are passed over.
            if (c == '{')
                Groups_.push_back(Groups_.back());
            else if (c == '}')
                CloseGroup();
            else if (c == '\\')
                ReadControl();
            else if (c != '\r' && c != '\n')
                EmitByte(c);
        }
        // The final paragraph mark closes the last line; it makes no empty line after it.
        if (Out_.ends_with(kLineBreak)) Out_.resize(Out_.size() - kLineBreak.size());
        return Out_;
    }

private:
    struct TGroup {
        bool Skip = false;
        int UnicodeSkip = 1; // characters that stand in for each \u character
    };

    void CloseGroup() {
        // The bottom entry stays even when there are too many closing braces, because the other
        // methods read Groups_.back() without a check.
        if (Groups_.size() > 1) Groups_.pop_back();
    }

    // True when the character in hand only stands in for the last \u character, or lies in a
    // group that is left out.
    bool Dropped() {
        if (Pending_ > 0) {
            --Pending_;
            return true;
        }
        return Groups_.back().Skip;
    }

    void Emit(char32_t c) {
        if (!Dropped()) AppendUtf8(Out_, c);
    }

    // A byte of the text itself: our texts are UTF-8 already.
    void EmitByte(char c) {
        if (!Dropped()) Out_ += c;
    }

    void EmitBreak() {
        if (!Groups_.back().Skip) Out_ += kLineBreak;
    }

    void ReadControl() {
        if (Pos_ >= Text_.size()) return;
        const char c = Text_[Pos_];
        if (std::isalpha(static_cast<unsigned char>(c))) return ReadWord();
        ++Pos_;
        switch (c) {
        case '\'':
            return ReadHexCharacter();
        case '*':
            // Leaves out the rest of the group, whatever word follows.
            Groups_.back().Skip = true;
            return;
        case '~':
            return Emit(0xA0);
        case '_':
            return Emit('-');
        case '\r':
        case '\n':
            // Of a CR LF after the backslash only the CR is taken here; Read passes over the LF.
            return EmitBreak();
        case '\\':
        case '{':
        case '}':
            return EmitByte(c);
        default:
            return; // optional hyphen and other symbols show nothing
        }
    }

    void ReadHexCharacter() {
        const int high = Pos_ < Text_.size() ? HexDigit(Text_[Pos_]) : -1;
        const int low = Pos_ + 1 < Text_.size() ? HexDigit(Text_[Pos_ + 1]) : -1;
        // Without two hex digits nothing more is consumed, and what follows is read as ordinary
        // text.
        if (high < 0 || low < 0) return;
        Pos_ += 2;
        // \'e9 gives 14 * 16 + 9 = 233, an e with acute accent. A code that maps to 0 is dropped.
        if (const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(high * 16 + low))) Emit(c);
    }

    void ReadWord() {
        const std::size_t start = Pos_;
        while (Pos_ < Text_.size() && std::isalpha(static_cast<unsigned char>(Text_[Pos_])))
            ++Pos_;
        const std::string_view word = Text_.substr(start, Pos_ - start);
        bool hasParam = false;
        const long param = ReadParameter(hasParam);
        // One space after a control word belongs to the word; a second one is text.
        if (Pos_ < Text_.size() && Text_[Pos_] == ' ') ++Pos_;
        ApplyWord(word, hasParam, param);
    }

    long ReadParameter(bool& hasParam) {
        const bool negative = Pos_ < Text_.size() && Text_[Pos_] == '-';
        if (negative) ++Pos_;
        long value = 0;
        while (Pos_ < Text_.size() && std::isdigit(static_cast<unsigned char>(Text_[Pos_]))) {
            // Only a digit makes a parameter, so a lone "-" is consumed but leaves hasParam false.
            hasParam = true;
            if (value < 1'000'000'000) value = value * 10 + (Text_[Pos_] - '0');
            ++Pos_;
        }
        return negative ? -value : value;
    }

    void ApplyWord(std::string_view word, bool hasParam, long param) {
        if (word == "par" || word == "line") {
            EmitBreak();
        } else if (word == "tab") {
            Emit('\t');
        } else if (word == "u" && hasParam) {
            // Codes above 32767 are written as negative 16-bit numbers: -3913 stands for 61623.
            const long code = param < 0 ? param + 65536 : param;
            Emit(code > 0 && code <= 0x10FFFF ? static_cast<char32_t>(code) : U'?');
            Pending_ = Groups_.back().UnicodeSkip;
        } else if (word == "uc" && hasParam) {
            // Kept in the group, so its closing brace brings back the outer count.
            Groups_.back().UnicodeSkip = param < 0 ? 0 : static_cast<int>(param);
        } else if (word == "bin" && hasParam && param > 0) {
            // Raw bytes may contain braces or backslashes, so they are jumped over unread, at most
            // to the end of the text.
            Pos_ += std::min(static_cast<std::size_t>(param), Text_.size() - Pos_);
        } else if (IsDestination(word)) {
            Groups_.back().Skip = true;
        }
    }

    std::string_view Text_;
    std::size_t Pos_ = 0;
    std::vector<TGroup> Groups_{TGroup{}};
    int Pending_ = 0; // stand-in characters of the last \u still to pass over
    std::string Out_;
};

} // namespace

std::string PlainTextOf(std::string_view text) {
    // The match is exact and at the very start: a leading space makes the text plain.
    if (!text.starts_with("{\\rtf")) return PlainLines(text);
    return TRichTextReader(text).Read();
}

} // namespace kq
