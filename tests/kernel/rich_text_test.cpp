/*
 * Feeds plain and rich text to PlainTextOf and compares the text it returns. Plain text keeps its
 * characters and gets uniform line ends; rich text yields the UTF-8 text of its body, without its
 * tables and info groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/rich_text.h"

namespace kq {
namespace {

struct TPlainCase {
    const char* Text;
    const char* Plain;
};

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

} // namespace
} // namespace kq
