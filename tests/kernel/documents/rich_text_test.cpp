/*
 * Checks the rich text reader and writer against tables of input and expected output. PlainTextOf
 * is compared as a string, ReadRichText as a document of paragraphs, each a list of runs with one
 * format. WriteRichText is tested by a round trip: a document is written, read back and compared.
 * The cases with literal rich text are therefore what pins the reader on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/documents/rich_text.h"

namespace kq {
namespace {

struct TPlainCase {
    const char* Text;
    const char* Plain;
};

// A "\r\n" pair counts as one break and so does a lone "\r": "a\r\nb\rc\n" holds three breaks and
// gives three.
TEST(RichTextTest, PlainTextGetsCarriageReturnLineFeeds) {
    const TPlainCase cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"{rtf}", "{rtf}"}, // not rich text
    };
    for (const TPlainCase& c : cases)
        EXPECT_EQ(PlainTextOf(c.Text), c.Plain) << c.Text;
}

TEST(RichTextTest, RichTextGivesTheCharactersOfItsBody) {
    const TPlainCase cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "\\f0\\fs20 If(=(1,1),\\cf1 Trace(1)\\cf0 )\\par\n}",
         "If(=(1,1),Trace(1))"},
        {"{\\rtf1 a\\par b\\line c\\tab d}", "a\r\nb\r\nc\td"},
        {"{\\rtf1 \\{x\\} \\\\ y}", "{x} \\ y"},
        {"{\\rtf1 caf\\'e9 \\'80}", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"{\\rtf1 \\u8364?x \\uc2\\u-3913??y}", "\xE2\x82\xAC"
                                                "x \xEF\x82\xB7y"},
        {"{\\rtf1 {\\*\\generator Writer;}{\\info{\\title t}}text}", "text"},
        {"{\\rtf1 a\\par\\par}", "a\r\n"},
        {"{\\rtf1 x\\bin3 {}}y}", "xy"},
        {"{\\rtf1 unclosed {group", "unclosed group"},
        {"{\\rtf1 trailing\\", "trailing"},
    };
    for (const TPlainCase& c : cases)
        EXPECT_EQ(PlainTextOf(c.Text), c.Plain) << c.Text;
}

// Colours keep blue in the high byte: \red0\green128\blue255 is expected as 0xFF8000. Sizes stay
// in half points, so \fs20 is 20 here.
TRichFormat Format(const char* font, int halfPoints, bool bold, bool italic, bool underline, std::int32_t color) {
    return TRichFormat{font, halfPoints, bold, italic, underline, color};
}

TRichParagraph Paragraph(std::vector<TRichRun> runs, TRichAlignment alignment = TRichAlignment::Left) {
    return TRichParagraph{std::move(runs), alignment};
}

struct TDocumentCase {
    const char* Text;
    TRichDocument Document;
};

TEST(RichTextTest, FormatsAndAlignmentComeFromTheControlWords) {
    const TRichFormat plain;
    const TDocumentCase cases[] = {
        {"", {}},
        {"a\tb\n\n", {{Paragraph({{"a\tb", plain}}), Paragraph({}), Paragraph({})}}},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
         "\\f1\\fs20 a{\\b\\i b}\\cf2\\ul c\\ulnone\\cf0\\f0 d\\par}",
         {{Paragraph({{"a", Format("Courier New", 20, false, false, false, kRichAutoColor)},
                      {"b", Format("Courier New", 20, true, true, false, kRichAutoColor)},
                      {"c", Format("Courier New", 20, false, false, true, 0xFF8000)},
                      {"d", Format("Arial", 20, false, false, false, kRichAutoColor)}})}}},
        {"{\\rtf1\\qc a\\par\\pard b\\par\\qr c}",
         {{Paragraph({{"a", plain}}, TRichAlignment::Center), Paragraph({{"b", plain}}),
           Paragraph({{"c", plain}}, TRichAlignment::Right)}}},
        {"{\\rtf1\\b x\\b0 y\\b\\plain z}",
         {{Paragraph({{"x", Format("", 0, true, false, false, kRichAutoColor)}, {"yz", plain}})}}},
        // A colour or font the tables lack is no colour and no font.
        {"{\\rtf1{\\colortbl;}\\cf7\\f3 q}", {{Paragraph({{"q", plain}})}}},
        {"{\\rtf1 \\u-10179?\\u-8704?}", {{Paragraph({{"\xF0\x9F\x98\x80", plain}})}}},
    };
    for (const TDocumentCase& c : cases)
        EXPECT_EQ(ReadRichText(c.Text), c.Document) << c.Text;
}

// U+0080 must not be written as \'80, which reads back as the euro sign. The blank in front of
// "lead" must survive next to the blank that ends a control word.
TEST(RichTextTest, WrittenDocumentsReadBackUnchanged) {
    const TRichDocument documents[] = {
        {},
        {{Paragraph({})}},
        {{Paragraph({}), Paragraph({})}},
        {{Paragraph({{"plain {braces} \\ backslash\ttab", TRichFormat{}}})}},
        {{Paragraph({{"caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC2\x80", TRichFormat{}}})}},
        {{Paragraph({{" lead", Format("Courier New", 24, true, false, true, 0x0000FF)},
                     {"next", Format("Arial;x", 0, false, true, false, 0x123456)},
                     {"last", Format("Courier New", 24, false, false, false, kRichAutoColor)}},
                    TRichAlignment::Justify),
           Paragraph({{"second", Format("Times", 200, false, false, false, 0)}}, TRichAlignment::Center)}},
    };
    for (const TRichDocument& document : documents) {
        const std::string text = WriteRichText(document);
        TRichDocument expected = document;
        // A font name ends at the first ";" of the font table.
        for (TRichParagraph& paragraph : expected.Paragraphs)
            for (TRichRun& run : paragraph.Runs)
                run.Format.FontName = run.Format.FontName.substr(0, run.Format.FontName.find(';'));
        EXPECT_EQ(ReadRichText(text), expected) << text;
    }
}

} // namespace
} // namespace kq
