/*
 * Hands raw message texts to ParseMailMessage and compares the record it returns; a further test
 * covers the prefix of web addresses. No server takes part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/web/mail_message.h"
#include "links/web/web_links.h"

namespace kq::links {
namespace {

using Strings = std::vector<std::string>;

TEST(MailMessage, PlainMessageGivesNameSubjectIdAndLines) {
    // The subject is folded over two lines: the line break goes and the space after it stays,
    // which gives "Plain news". The empty line that ends the body adds no entry to BodyLines.
    const TMailMessage message = ParseMailMessage(
        "From: Alice Example <alice@example.invalid>\r\nSubject: Plain\r\n news\r\nMessage-ID: <m1@x>\r\n\r\n"
        "First\r\nSecond\r\n\r\n");
    EXPECT_EQ(message.FromName, "Alice Example");
    EXPECT_EQ(message.Subject, "Plain news");
    EXPECT_EQ(message.MessageId, "<m1@x>");
    EXPECT_EQ(message.BodyLines, (Strings{"First", "Second"}));
    EXPECT_TRUE(message.Attachments.empty());
}

TEST(MailMessage, MultipartGivesTheTextPartAndTheAttachmentNames) {
    // The text lies two levels down, in b2 inside b1. =FC and =DF are ü and ß in ISO-8859-1 and
    // come out as UTF-8; the "=" at the line's end joins it to the next. One attachment is named
    // by its disposition, the other only by its content type.
    const TMailMessage message = ParseMailMessage(
        "From: bob@example.invalid\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: multipart/alternative; boundary=b2\r\n\r\n"
        "--b2\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Gr=FC=DFe, long =\r\nline\r\n--b2--\r\n"
        "--b1\r\nContent-Disposition: attachment; filename=\"a.dxf\"\r\n\r\nAAAA\r\n"
        "--b1\r\nContent-Type: text/csv; name=b.csv\r\n\r\nx;y\r\n--b1--\r\n");
    // A bare address has no display name, and the address does not stand in for it.
    EXPECT_EQ(message.FromName, "");
    EXPECT_EQ(message.Subject, "Grüße");
    EXPECT_EQ(message.BodyLines, (Strings{"Grüße, long line"}));
    EXPECT_EQ(message.Attachments, (Strings{"a.dxf", "b.csv"}));
}

TEST(HttpPrefix, PutInFrontOnlyWhenNoSchemeIsNamed) {
    EXPECT_EQ(EnsureHttpPrefix("example.invalid/a"), "http://example.invalid/a");
    EXPECT_EQ(EnsureHttpPrefix("http://example.invalid/a"), "http://example.invalid/a");
    EXPECT_EQ(EnsureHttpPrefix("https://example.invalid/a"), "https://example.invalid/a");
    EXPECT_EQ(EnsureHttpPrefix("HTTP://example.invalid/a"), "http://HTTP://example.invalid/a");
}

} // namespace
} // namespace kq::links
