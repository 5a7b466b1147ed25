#pragma once
// Rich text: a small subset of the rich text format that the text editor and the presentation
// window read and write. A document is a list of paragraphs, each a list of runs of characters
// sharing one character format (font, size, bold, italic, underline, colour) and one alignment.
// Plain text comes in as one paragraph per line in the default format.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

// The colour a rich text leaves to its reader (the text colour of the control showing it).
inline constexpr std::int32_t kRichAutoColor = -1;

struct TRichFormat {
    std::string FontName;         // empty: the showing control's font
    std::int32_t HalfPoints = 0;  // font size in half points; 0: the showing control's size
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::int32_t Color = kRichAutoColor; // 0x00BBGGRR

    bool operator==(const TRichFormat&) const = default;
};

struct TRichRun {
    std::string Text; // UTF-8; tabs as tab characters, no line breaks
    TRichFormat Format;

    bool operator==(const TRichRun&) const = default;
};

enum class TRichAlignment : std::uint8_t { Left, Center, Right, Justify };

struct TRichParagraph {
    std::vector<TRichRun> Runs; // neighbouring runs differ in format; an empty paragraph has none
    TRichAlignment Alignment = TRichAlignment::Left;

    bool operator==(const TRichParagraph&) const = default;
};

struct TRichDocument {
    std::vector<TRichParagraph> Paragraphs;

    bool operator==(const TRichDocument&) const = default;
};

// True when Text starts as rich text does ("{\rtf").
bool IsRichText(std::string_view text);

// Rich text: \par and \line end paragraphs (a last paragraph without its mark still counts when it
// holds characters); \tab gives a tab, \'hh a Windows-1252 character and \uN a Unicode character;
// \b, \i, \ul, \ulnone, \plain, \fN (from the font table), \fsN, \cfN (from the colour table),
// \pard, \ql, \qc, \qr and \qj set the format; other destinations (style sheets, pictures, ...)
// are left out. Anything else is plain text, one paragraph per line (CR LF, LF or CR).
TRichDocument ReadRichText(std::string_view text);

// The document as rich text that ReadRichText reads back unchanged: a font table and a colour
// table of the fonts and colours used, then every paragraph closed by \par.
std::string WriteRichText(const TRichDocument& document);

// Appends Text to the last paragraph's runs in Format, merging it into the last run when that has
// the same format.
void AppendRichRun(TRichParagraph& paragraph, std::string_view text, const TRichFormat& format);

// Plain text as a rich-text edit control without word wrap gives it back: the characters of the
// paragraphs with a carriage return and line feed between them. Plain text keeps its lines, each
// line break (CR LF, LF or CR) becoming CR LF.
std::string PlainTextOf(std::string_view text);

} // namespace kq
