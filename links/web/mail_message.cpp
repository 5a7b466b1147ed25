/*
 * Turns the raw text of a mail into the sender's name, subject, message id, body lines and
 * attachment names. The text is cut into headers and body, and a multipart body is cut again at
 * its boundary, recursively, until single parts remain. The first text part without a file name
 * becomes the body; parts with a file name contribute that name and not their content. Transfer
 * encodings and character sets are decoded last, once a part or header value has been picked, so
 * the splitting works on the raw bytes.
 */
#include "links/web/mail_message.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <map>

namespace kq::links {

namespace {

// A message or part cut at its first empty line; header names in lower case, folded lines joined.
struct TPart {
    // Keyed by lower-case name; when a header occurs more than once, the last one replaces the
    // earlier ones.
    std::map<std::string, std::string> Headers;
    std::string Body;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The "<=" lets a text that ends in a line feed yield a last empty line, and an empty text one
    // empty line. "a\r\nb\n" gives "a", "b" and "". ParseMailMessage removes such empty lines at
    // the end.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TPart SplitPart(const std::string& raw) {
    TPart part;
    std::size_t pos = 0;
    std::string name;
    while (pos < raw.size()) {
        std::size_t end = raw.find('\n', pos);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The empty line ends the headers, and pos already stands behind it, where the body
        // begins. Without such a line all the text is read as headers and the body is empty.
        if (line.empty()) break;
        // A line that starts with a blank or tab continues the header read last; before the first
        // header there is nothing to continue.
        if ((line[0] == ' ' || line[0] == '\t') && !name.empty()) {
            part.Headers[name] += " " + Trim(line);
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            name = Lower(Trim(line.substr(0, colon)));
            part.Headers[name] = Trim(line.substr(colon + 1));
        }
    }
    part.Body = pos < raw.size() ? raw.substr(pos) : "";
    return part;
}

std::string Header(const TPart& part, const std::string& name) {
    auto found = part.Headers.find(name);
    return found != part.Headers.end() ? found->second : "";
}

// Parameter Name of a header value ("multipart/mixed; boundary=x"), quotes removed.
std::string HeaderParameter(const std::string& value, const std::string& name) {
    // The search runs on a lower-case copy, but values are cut from the original, since a boundary
    // is case-sensitive. Lower keeps the length, so positions fit both.
    const std::string lower = Lower(value);
    for (std::size_t at = lower.find(name + "="); at != std::string::npos; at = lower.find(name + "=", at + 1)) {
        // Rejects a hit inside a longer parameter name: looking for "name" in "attachment;
        // filename=a.txt" finds the end of "filename", preceded by "e".
        if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ' && lower[at - 1] != '\t') continue;
        std::string rest = value.substr(at + name.size() + 1);
        // A quoted value may contain semicolons, so it runs to the closing quote, or to the end of
        // the text if there is none.
        if (!rest.empty() && rest[0] == '"') return rest.substr(1, rest.find('"', 1) - 1);
        return Trim(rest.substr(0, rest.find(';')));
    }
    return "";
}

std::string ToUtf8(const QByteArray& bytes, const std::string& charset) {
    QStringDecoder decoder(charset.empty() ? "UTF-8" : charset.c_str());
    // Bytes in a character set Qt can't decode are passed on unchanged.
    if (!decoder.isValid()) return bytes.toStdString();
    return QString(decoder.decode(bytes)).toStdString();
}

// Drops soft line breaks ("=" at a line end, with or without a carriage return) and turns "=3D"
// into "=". An "=" that fits neither form is kept as it is. In encoded header words an underscore
// stands for a blank, in bodies for itself.
QByteArray QuotedPrintable(const std::string& text, bool underscoreIsBlank) {
    QByteArray bytes;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '=' && k + 1 < text.size() && text[k + 1] == '\n') {
            ++k;
        } else if (text[k] == '=' && k + 2 < text.size() && text[k + 1] == '\r' && text[k + 2] == '\n') {
            k += 2;
        } else if (text[k] == '=' && k + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[k + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[k + 2]))) {
            bytes += static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            bytes += underscoreIsBlank && text[k] == '_' ? ' ' : text[k];
        }
    }
    return bytes;
}

// Encoded words ("=?charset?B?...?=") of a header decoded into UTF-8.
std::string DecodeHeader(const std::string& value) {
    std::string decoded;
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t start = value.find("=?", pos);
        const std::size_t q1 = start == std::string::npos ? start : value.find('?', start + 2);
        const std::size_t q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
        // Each search passes on a failure of the one before, so one test below covers them all.
        // This one starts behind q2, because encoded text may begin with "=": in "=?utf-8?Q?=41?="
        // a search from q2 (9) would stop there, while one from 10 finds the end at 13 and leaves
        // "=41", which is "A".
        const std::size_t end = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
        if (end == std::string::npos) {
            decoded += value.substr(pos);
            break;
        }
        const std::string between = value.substr(pos, start - pos);
        // White space between two encoded words only separates them and is dropped; other text,
        // and blanks at the very start, are kept.
        if (Trim(between).size() != 0 || pos == 0) decoded += between;
        const std::string charset = value.substr(start + 2, q1 - start - 2);
        const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
        const std::string text = value.substr(q2 + 1, end - q2 - 1);
        const QByteArray bytes = encoding == 'B' ? QByteArray::fromBase64(QByteArray::fromStdString(text))
                                                 : QuotedPrintable(text, true);
        decoded += ToUtf8(bytes, charset);
        pos = end + 2;
    }
    return decoded;
}

std::string DecodeBody(const TPart& part) {
    const std::string encoding = Lower(Header(part, "content-transfer-encoding"));
    QByteArray bytes;
    // Other encodings, such as 7bit and 8bit, carry the bytes as they are.
    if (encoding == "base64")
        bytes = QByteArray::fromBase64(QByteArray::fromStdString(part.Body));
    else if (encoding == "quoted-printable")
        bytes = QuotedPrintable(part.Body, false);
    else
        bytes = QByteArray::fromStdString(part.Body);
    return ToUtf8(bytes, HeaderParameter(Header(part, "content-type"), "charset"));
}

// The display name of an address ("Name <addr>" or "\"Name\" <addr>"); empty for a bare address.
std::string DisplayName(const std::string& address) {
    const std::size_t angle = address.find('<');
    if (angle == std::string::npos) return "";
    std::string name = Trim(address.substr(0, angle));
    // Quotes come off before decoding, so that quotes within an encoded word stay part of the
    // name.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return DecodeHeader(name);
}

std::vector<std::string> SplitMultipart(const std::string& body, const std::string& boundary) {
    std::vector<std::string> parts;
    const std::string marker = "--" + boundary;
    std::size_t pos = body.find(marker);
    while (pos != std::string::npos) {
        std::size_t start = body.find('\n', pos);
        // A marker followed by "--" closes the multipart; text behind it is ignored, as is text
        // before the first marker.
        if (start == std::string::npos || body.compare(pos + marker.size(), 2, "--") == 0) break;
        const std::size_t next = body.find("\n" + marker, start);
        std::string content = body.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
        // The line break before a marker belongs to the marker. The search above left out the line
        // feed, and this takes off the carriage return.
        if (!content.empty() && content.back() == '\r') content.pop_back();
        parts.push_back(content);
        pos = next == std::string::npos ? next : next + 1;
    }
    return parts;
}

// Walks the parts in their order in the mail; haveBody is shared by all levels, so the first
// fitting text part wins wherever it is nested.
void CollectParts(const TPart& part, TMailMessage& message, bool& haveBody, int depth) {
    const std::string type = Header(part, "content-type");
    const std::string boundary = HeaderParameter(type, "boundary");
    // The depth limit bounds the recursion for mails nested in many levels; a multipart at depth 8
    // is handled as a single part.
    if (Lower(type).rfind("multipart/", 0) == 0 && !boundary.empty() && depth < 8) {
        for (const std::string& raw : SplitMultipart(part.Body, boundary))
            CollectParts(SplitPart(raw), message, haveBody, depth + 1);
        return;
    }
    std::string fileName = HeaderParameter(Header(part, "content-disposition"), "filename");
    if (fileName.empty()) fileName = HeaderParameter(type, "name");
    if (!fileName.empty()) {
        message.Attachments.push_back(DecodeHeader(fileName));
    } else if (!haveBody && (type.empty() || Lower(type).rfind("text/", 0) == 0)) {
        message.BodyLines = Lines(DecodeBody(part));
        haveBody = true;
    }
}

} // namespace

TMailMessage ParseMailMessage(const std::string& raw) {
    const TPart whole = SplitPart(raw);
    TMailMessage message;
    message.FromName = DisplayName(Header(whole, "from"));
    message.Subject = DecodeHeader(Header(whole, "subject"));
    // Kept as it stands in the header, angle brackets included.
    message.MessageId = Header(whole, "message-id");
    bool haveBody = false;
    CollectParts(whole, message, haveBody, 0);
    while (!message.BodyLines.empty() && message.BodyLines.back().empty())
        message.BodyLines.pop_back();
    return message;
}

} // namespace kq::links
