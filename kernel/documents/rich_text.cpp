/*
 * Converts between RTF text and a TRichDocument of paragraphs and formatted runs. Text with the
 * RTF prefix is walked once by TRichTextReader; other text is split at its line breaks by
 * PlainDocument. The reader keeps a stack of groups whose top holds the current format and
 * destination, and it resolves font and colour numbers when it meets them, so the tables have to
 * come before the body. The writer collects its tables from the document, builds the body and
 * joins both in Text. Reader and writer agree that font 0 is no font and colour 0 the automatic
 * one, so neither can change that alone.
 */
#include "kernel/documents/rich_text.h"

#include "kernel/files/windows1252.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kq {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr long kMaxParameter = 1'000'000'000;
constexpr std::int32_t kMaxHalfPoints = 3276; // the largest size a rich edit control shows

// Groups whose text is not part of the document.
constexpr std::string_view kDestinations[] = {
    "stylesheet", "info",    "pict",    "header",   "footer",    "headerl",   "headerr",
    "footerl",    "footerr", "object",  "fldinst",  "listtable", "filetbl",   "revtbl",
    "rsidtbl",    "generator", "themedata", "datastore", "listoverridetable",
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // std::tolower is defined for unsigned char values, so the cast matters for bytes above 0x7F.
    // Example: 'E' gives 14.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

bool IsDestination(std::string_view word) {
    return std::find(std::begin(kDestinations), std::end(kDestinations), word) != std::end(kDestinations);
}

TRichDocument PlainDocument(std::string_view text) {
    TRichDocument document;
    if (text.empty()) return document;
    document.Paragraphs.emplace_back();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF counts as one break; without this step it would add an empty paragraph. A
            // break at the very end does start one: "a\n" gives two paragraphs, the second empty.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            document.Paragraphs.emplace_back();
            continue;
        }
        const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        AppendRichRun(document.Paragraphs.back(), text.substr(i, end - i), TRichFormat{});
        // The loop's ++i then lands on the line break itself, or on the end of the text.
        i = end - 1;
    }
    return document;
}

// What the characters of a group make.
enum class TDestination { Body, Skip, FontTable, ColorTable };

// Reads the body of a rich text: groups, control words and symbols, and the characters between.
class TRichTextReader {
public:
    explicit TRichTextReader(std::string_view text) : Text_(text) {}

    TRichDocument Read() {
        while (Pos_ < Text_.size()) {
            const char c = Text_[Pos_++];
            if (c == '{')
                Groups_.push_back(Groups_.back());
            else if (c == '}')
                CloseGroup();
            else if (c == '\\')
                ReadControl();
            else if (c != '\r' && c != '\n')
                EmitByte(c);
        }
        // A last paragraph without its mark is kept if it has text. After a final \par nothing is
        // left, so "a\par" gives one paragraph and not a second, empty one.
        if (!Paragraph_.Runs.empty()) Document_.Paragraphs.push_back(std::move(Paragraph_));
        return std::move(Document_);
    }

private:
    struct TGroup {
        TDestination Destination = TDestination::Body;
        int UnicodeSkip = 1; // characters that stand in for each \u character
        TRichFormat Format;
        TRichAlignment Alignment = TRichAlignment::Left;
    };

    TGroup& Group() { return Groups_.back(); }

    void CloseGroup() {
        // The last font name may lack its semicolon, so it is stored here, while the group still
        // says FontTable.
        if (Group().Destination == TDestination::FontTable) EndFontName();
        // The outermost group stays even when the text has too many closing braces, since Group()
        // needs an element to refer to.
        if (Groups_.size() > 1) Groups_.pop_back();
    }

    // True when the character in hand only stands in for the last \u character.
    bool StandsIn() {
        if (Pending_ == 0) return false;
        --Pending_;
        return true;
    }

    void Emit(char32_t c) {
        if (StandsIn()) return;
        std::string utf8;
        AppendUtf8(utf8, c);
        EmitText(utf8);
    }

    // A byte of the text itself: our texts are UTF-8 already.
    void EmitByte(char c) {
        if (StandsIn()) return;
        // A semicolon is plain text in the body but ends an entry in the two tables; in a skipped
        // group EndTableEntry does nothing.
        if (c == ';' && Group().Destination != TDestination::Body) return EndTableEntry();
        EmitText(std::string_view(&c, 1));
    }

    void EmitText(std::string_view text) {
        switch (Group().Destination) {
        case TDestination::Body:
            // A last paragraph without its mark keeps the alignment its characters had.
            Paragraph_.Alignment = Group().Alignment;
            return AppendRichRun(Paragraph_, text, Group().Format);
        case TDestination::FontTable:
            FontName_ += text;
            return;
        default:
            return;
        }
    }

    void EndTableEntry() {
        if (Group().Destination == TDestination::FontTable) return EndFontName();
        if (Group().Destination != TDestination::ColorTable) return;
        // An entry without colour parts means the automatic colour. From ";\red255\green0\blue0;"
        // index 0 becomes automatic and index 1 becomes 255, red being the low byte.
        Colors_.push_back(ColorSet_ ? Color_ : kRichAutoColor);
        Color_ = 0;
        ColorSet_ = false;
    }

    void EndFontName() {
        // emplace keeps the first name given to a number. An empty name is passed over, so the
        // calls at a semicolon, at the next \f and at the closing brace do not disturb one
        // another.
        if (!FontName_.empty()) Fonts_.emplace(FontNumber_, FontName_);
        FontName_.clear();
    }

    void EndParagraph() {
        if (Group().Destination != TDestination::Body) return;
        Paragraph_.Alignment = Group().Alignment;
        Document_.Paragraphs.push_back(std::move(Paragraph_));
        // A moved-from paragraph has no dependable content, so it is set back to empty before the
        // next run.
        Paragraph_ = {};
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
            Group().Destination = TDestination::Skip;
            return;
        case '~':
            return Emit(0xA0);
        case '_':
            return Emit('-');
        case '\r':
        case '\n':
            return EndParagraph();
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
        // Nothing is consumed unless both digits are valid. \'e9 gives 14 * 16 + 9 = 233, which
        // Windows-1252 maps to U+00E9.
        if (high < 0 || low < 0) return;
        Pos_ += 2;
        if (const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(high * 16 + low))) Emit(c);
    }

    void ReadWord() {
        const std::size_t start = Pos_;
        while (Pos_ < Text_.size() && std::isalpha(static_cast<unsigned char>(Text_[Pos_])))
            ++Pos_;
        const std::string_view word = Text_.substr(start, Pos_ - start);
        bool hasParam = false;
        const long param = ReadParameter(hasParam);
        // One space after a word is its delimiter and not text; a second one is kept as text.
        if (Pos_ < Text_.size() && Text_[Pos_] == ' ') ++Pos_;
        if (!ApplyFormatWord(word, hasParam, param)) ApplyWord(word, hasParam, param);
    }

    long ReadParameter(bool& hasParam) {
        const bool negative = Pos_ < Text_.size() && Text_[Pos_] == '-';
        if (negative) ++Pos_;
        long value = 0;
        while (Pos_ < Text_.size() && std::isdigit(static_cast<unsigned char>(Text_[Pos_]))) {
            hasParam = true;
            if (value < kMaxParameter) value = value * 10 + (Text_[Pos_] - '0');
            ++Pos_;
        }
        return negative ? -value : value;
    }

    // The words of the character and paragraph format and of the two tables; false for others.
    bool ApplyFormatWord(std::string_view word, bool hasParam, long param) {
        TRichFormat& format = Group().Format;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        if (word == "b") format.Bold = on;
        else if (word == "i") format.Italic = on;
        else if (word == "ul") format.Underline = on;
        else if (word == "ulnone") format.Underline = false;
        else if (word == "plain") format = TRichFormat{};
        else if (word == "fs") format.HalfPoints = std::clamp<long>(param, 0, kMaxHalfPoints);
        else if (word == "f") SelectFont(param);
        else if (word == "cf") format.Color = ColorOf(param);
        else if (word == "red") SetColorPart(param, 0);
        else if (word == "green") SetColorPart(param, 8);
        else if (word == "blue") SetColorPart(param, 16);
        else if (word == "pard") Group().Alignment = TRichAlignment::Left;
        else if (word == "ql") Group().Alignment = TRichAlignment::Left;
        else if (word == "qc") Group().Alignment = TRichAlignment::Center;
        else if (word == "qr") Group().Alignment = TRichAlignment::Right;
        else if (word == "qj") Group().Alignment = TRichAlignment::Justify;
        else if (word == "fonttbl") Group().Destination = TDestination::FontTable;
        else if (word == "colortbl") Group().Destination = TDestination::ColorTable;
        else return false;
        return true;
    }

    void SelectFont(long number) {
        // Inside the font table \f opens an entry, elsewhere it selects one. The name is copied
        // into the format at once, so a font defined later is not picked up, and an unknown number
        // gives an empty name.
        if (Group().Destination == TDestination::FontTable) {
            EndFontName();
            FontNumber_ = number;
            return;
        }
        const auto font = Fonts_.find(number);
        Group().Format.FontName = font == Fonts_.end() ? std::string() : font->second;
    }

    std::int32_t ColorOf(long index) const {
        return index >= 0 && static_cast<std::size_t>(index) < Colors_.size() ? Colors_[index] : kRichAutoColor;
    }

    void SetColorPart(long value, int shift) {
        if (Group().Destination != TDestination::ColorTable) return;
        // Replaces one byte and leaves the other two: red 255 followed by green 128 gives 0x80FF.
        // ColorSet_ tells an explicit black, whose value is 0 too, from an entry without parts.
        Color_ = (Color_ & ~(0xFF << shift)) | (static_cast<std::int32_t>(std::clamp<long>(value, 0, 255)) << shift);
        ColorSet_ = true;
    }

    void ApplyWord(std::string_view word, bool hasParam, long param) {
        if (word == "par" || word == "line") {
            EndParagraph();
        } else if (word == "tab") {
            Emit('\t');
        } else if (word == "u" && hasParam) {
            EmitUnicode(param < 0 ? param + 65536 : param);
            Pending_ = Group().UnicodeSkip;
        } else if (word == "uc" && hasParam) {
            Group().UnicodeSkip = param < 0 ? 0 : static_cast<int>(std::min<long>(param, 16));
        } else if (word == "bin" && hasParam && param > 0) {
            // The raw bytes may contain braces and backslashes, so they are jumped over unread;
            // the count is cut to what is left of the text.
            Pos_ += std::min(static_cast<std::size_t>(param), Text_.size() - Pos_);
        } else if (IsDestination(word)) {
            Group().Destination = TDestination::Skip;
        }
    }

    // A pair of UTF-16 surrogates in two \u words gives one character.
    void EmitUnicode(long code) {
        if (code >= 0xD800 && code < 0xDC00) {
            HighSurrogate_ = code;
            return;
        }
        if (code >= 0xDC00 && code < 0xE000 && HighSurrogate_ != 0)
            code = 0x10000 + ((HighSurrogate_ - 0xD800) << 10) + (code - 0xDC00);
        HighSurrogate_ = 0;
        Emit(code > 0 && code <= 0x10FFFF ? static_cast<char32_t>(code) : U'?');
    }

    std::string_view Text_;
    std::size_t Pos_ = 0;
    std::vector<TGroup> Groups_{TGroup{}};
    long HighSurrogate_ = 0;
    int Pending_ = 0; // stand-in characters of the last \u still to pass over
    std::map<long, std::string> Fonts_;
    long FontNumber_ = 0;
    std::string FontName_;
    std::vector<std::int32_t> Colors_;
    std::int32_t Color_ = 0;
    bool ColorSet_ = false;
    TRichParagraph Paragraph_;
    TRichDocument Document_;
};

// Writes a document; the tables list the fonts and colours in the order of first use.
class TRichTextWriter {
public:
    explicit TRichTextWriter(const TRichDocument& document) {
        for (const TRichParagraph& paragraph : document.Paragraphs)
            for (const TRichRun& run : paragraph.Runs) {
                if (!run.Format.FontName.empty()) IndexOf(Fonts_, run.Format.FontName);
                if (run.Format.Color != kRichAutoColor) IndexOf(Colors_, run.Format.Color);
            }
        for (const TRichParagraph& paragraph : document.Paragraphs)
            WriteParagraph(paragraph);
    }

    std::string Text() const {
        std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < Fonts_.size(); ++i) {
            // Numbers start at 1, since \f0 stands for no font. The colour table below likewise
            // opens with an empty entry, so Colors_[0] is \cf1.
            out += "{\\f" + std::to_string(i + 1) + ' ';
            AppendEscaped(out, Fonts_[i]);
            out += ";}";
        }
        out += "}{\\colortbl;";
        for (const std::int32_t color : Colors_)
            out += "\\red" + std::to_string(color & 0xFF) + "\\green" + std::to_string((color >> 8) & 0xFF) +
                   "\\blue" + std::to_string((color >> 16) & 0xFF) + ';';
        return out + "}\n" + Body_ + "}\n";
    }

private:
    template <class T> static std::size_t IndexOf(std::vector<T>& list, const T& item) {
        const auto found = std::find(list.begin(), list.end(), item);
        if (found != list.end()) return found - list.begin();
        list.push_back(item);
        return list.size() - 1;
    }

    void WriteParagraph(const TRichParagraph& paragraph) {
        static constexpr const char* kAlignments[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        Body_ += "\\pard";
        // Indexed by the enumeration's value, so the order of kAlignments must follow
        // TRichAlignment.
        Body_ += kAlignments[static_cast<int>(paragraph.Alignment)];
        for (const TRichRun& run : paragraph.Runs) {
            // Each run is its own group starting from \plain, so its format cannot leak into the
            // next.
            Body_ += "{\\plain";
            WriteFormat(run.Format);
            // Ends the last control word. Without it a run "12" after \f1 would read back as font
            // 112; the reader drops just this one space, so the run's own leading spaces survive.
            Body_ += ' ';
            AppendEscaped(Body_, run.Text);
            Body_ += '}';
        }
        Body_ += "\\par\n";
    }

    void WriteFormat(const TRichFormat& format) {
        // Font 0 is no font at all: a run without a font name reads back without one.
        Body_ += "\\f" + std::to_string(format.FontName.empty() ? 0 : IndexOf(Fonts_, format.FontName) + 1);
        if (format.HalfPoints > 0) Body_ += "\\fs" + std::to_string(format.HalfPoints);
        if (format.Bold) Body_ += "\\b";
        if (format.Italic) Body_ += "\\i";
        if (format.Underline) Body_ += "\\ul";
        if (format.Color != kRichAutoColor) Body_ += "\\cf" + std::to_string(IndexOf(Colors_, format.Color) + 1);
    }

    // Characters outside ASCII as \'hh where Windows-1252 has them, else as \uN with "?" standing in.
    static void AppendEscaped(std::string& out, std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        // NextUtf8Character moves pos on. Control characters below 0x20 other than the tab match
        // no branch and are left out.
        for (std::size_t pos = 0; pos < text.size();) {
            const char32_t c = NextUtf8Character(text, pos);
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (c >= 0x20 && c < 0x80) {
                out += static_cast<char>(c);
            } else if (const std::string byte = Utf8ToCp1252(Utf8Of(c)); c >= 0x80 && byte != "?") {
                // Utf8ToCp1252 gives "?" where Windows-1252 has no such character, so byte is a
                // real one here: U+00E9 becomes \'e9.
                out += "\\'";
                out += kHex[static_cast<std::uint8_t>(byte[0]) >> 4];
                out += kHex[static_cast<std::uint8_t>(byte[0]) & 0xF];
            } else if (c >= 0x20) {
                AppendUnicode(out, c);
            }
        }
    }

    static std::string Utf8Of(char32_t c) {
        std::string utf8;
        AppendUtf8(utf8, c);
        return utf8;
    }

    // \u takes a signed 16-bit number; characters beyond take two, as UTF-16 surrogates.
    static void AppendUnicode(std::string& out, char32_t c) {
        if (c >= 0x10000) {
            AppendUnicode(out, 0xD800 + ((c - 0x10000) >> 10));
            AppendUnicode(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            return;
        }
        out += "\\u" + std::to_string(c >= 0x8000 ? static_cast<long>(c) - 65536 : static_cast<long>(c)) + '?';
    }

    std::vector<std::string> Fonts_;
    std::vector<std::int32_t> Colors_;
    std::string Body_;
};

} // namespace

bool IsRichText(std::string_view text) {
    return text.starts_with("{\\rtf");
}

TRichDocument ReadRichText(std::string_view text) {
    return IsRichText(text) ? TRichTextReader(text).Read() : PlainDocument(text);
}

std::string WriteRichText(const TRichDocument& document) {
    return TRichTextWriter(document).Text();
}

void AppendRichRun(TRichParagraph& paragraph, std::string_view text, const TRichFormat& format) {
    if (text.empty()) return;
    // The reader adds body text byte by byte; joining equal formats keeps a run whole, and with it
    // the bytes of a UTF-8 character.
    if (paragraph.Runs.empty() || !(paragraph.Runs.back().Format == format))
        paragraph.Runs.push_back(TRichRun{std::string(), format});
    paragraph.Runs.back().Text += text;
}

std::string PlainTextOf(std::string_view text) {
    std::string out;
    const TRichDocument document = ReadRichText(text);
    for (std::size_t i = 0; i < document.Paragraphs.size(); ++i) {
        // Breaks go between paragraphs, with none after the last: "a" and "b" give "a\r\nb".
        if (i > 0) out += kLineBreak;
        for (const TRichRun& run : document.Paragraphs[i].Runs)
            out += run.Text;
    }
    return out;
}

} // namespace kq
