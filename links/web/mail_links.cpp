// The mail operations of the internet links: sending over SMTP, and counting, summarising, reading
// and deleting the messages of a POP3 mailbox. Passwords are handed to the server only.
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences_store.h"
#include "links/web/curl_session.h"
#include "links/web/mail_message.h"
#include "links/web/web_links.h"

namespace kq::links {

namespace {

// The operation codes LinkMailOperation takes; any other code still connects and lists the
// mailbox, but leaves the text empty.
enum : int { kMailCount = 1, kMailOverview = 2, kMailRead = 3, kMailReadWithId = 4, kMailDelete = 5 };

// Ends the heading lines of the texts handed back, line feed first; message body lines end in a
// carriage return alone.
const char* const kLfCr = "\n\r";

// Empty items are dropped, so "a;;b;" gives "a" and "b". Blanks around an item stay; BareAddress
// takes them off later.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A header value on one line: line breaks from script texts cannot add headers.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The address of "Name <address>", or the text itself.
std::string BareAddress(const std::string& text) {
    const std::size_t open = text.find('<');
    const std::size_t close = text.find('>', open);
    // Both brackets are needed to cut. For "Name <x@y>" the brackets are at 5 and 9, so 3
    // characters from 6 give "x@y".
    std::string address = open != std::string::npos && close != std::string::npos
                              ? text.substr(open + 1, close - open - 1)
                              : text;
    const auto first = address.find_first_not_of(' ');
    return first == std::string::npos ? "" : address.substr(first, address.find_last_not_of(' ') - first + 1);
}

// Tests for bytes below 0x20, tab included, and 0x7f. The unsigned parameter matters: as signed
// values, the bytes of UTF-8 characters would be negative and count as control characters.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The first address of Addresses that holds a control character, shown with each such character as
// "?"; empty when there is none. A line break in an address would end its SMTP command and start
// another one.
std::string AddressWithControlCharacter(const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        if (!HasControlCharacter(address)) continue;
        std::string shown = address;
        // The result goes into a trace line, so the characters that caused the refusal must not
        // get there themselves.
        std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
        return shown;
    }
    return "";
}

// A header text with characters outside ASCII as one encoded word.
std::string EncodeHeader(const std::string& text) {
    // One byte from 0x80 up is enough to encode the whole text: "é" (bytes C3 A9) becomes
    // "=?UTF-8?B?w6k=?=". Pure ASCII goes through unchanged.
    for (unsigned char c : text)
        if (c >= 0x80) return "=?UTF-8?B?" + QByteArray::fromStdString(text).toBase64().toStdString() + "?=";
    return text;
}

int PortNumber(const std::string& text) {
    // Reads the number as a floating-point value and rounds it to the nearest integer, so "586.6"
    // would give 587.
    return static_cast<int>(std::lround(StrToFloatDot(text)));
}

// Owns the libcurl lists and the MIME tree of one mail. The handle is given pointers to them and
// not copies, so the object must live until the request has run. The free functions accept null,
// so a request that was only partly built can be destroyed too.
struct TSmtpRequest {
    curl_slist* Recipients = nullptr;
    curl_slist* Headers = nullptr;
    curl_mime* Mime = nullptr;
    ~TSmtpRequest() {
        curl_slist_free_all(Recipients);
        curl_slist_free_all(Headers);
        curl_mime_free(Mime);
    }
};

// Appending returns the head of the list, which has to be stored back because the first append
// creates it. libcurl copies the string, so the temporary may go at once.
void AddRecipients(TSmtpRequest& request, const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses)
        request.Recipients = curl_slist_append(request.Recipients, ("<" + BareAddress(address) + ">").c_str());
}

// Header values pass through OneLine here, so callers need not strip line breaks from names,
// subjects or address lists.
void AddHeader(TSmtpRequest& request, const std::string& name, const std::string& value) {
    request.Headers = curl_slist_append(request.Headers, (name + ": " + OneLine(value)).c_str());
}

// Builds the body as the first part and adds one part per attachment. libcurl copies the body
// text, but reads an attached file while the mail is being sent, so the file must still be there
// when Perform runs.
void AddBody(TSmtpRequest& request, CURL* handle, const std::string& body, const std::string& attachments) {
    request.Mime = curl_mime_init(handle);
    curl_mimepart* text = curl_mime_addpart(request.Mime);
    curl_mime_data(text, body.c_str(), body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    for (const std::string& name : SplitList(attachments, ';')) {
        const std::string path = ResolvePath(name);
        // A name that doesn't lead to a regular file is passed over without a message, and the
        // mail goes out without it.
        if (!QFileInfo(QString::fromStdString(path)).isFile()) continue;
        curl_mimepart* part = curl_mime_addpart(request.Mime);
        curl_mime_filedata(part, path.c_str());
        curl_mime_encoder(part, "base64");
    }
}

// The message numbers and sizes of the server's message list ("n size" per line).
std::map<int, std::string> MessageSizes(const std::string& list) {
    std::map<int, std::string> sizes;
    std::stringstream stream(list);
    int number = 0;
    std::string size;
    // Extraction skips white space, carriage returns included, and stops at the first entry that
    // doesn't fit. "1 1200\r\n2 340\r\n" gives 1 with "1200" and 2 with "340"; the size stays text
    // because it is only shown.
    while (stream >> number >> size)
        sizes[number] = size;
    return sizes;
}

// Base ends in "/", so appending the number makes the URL of that message. After a failure the
// text returned may be empty or cut short, so callers must look at ok first.
std::string Retrieve(TCurlSession& session, const std::string& base, int number, bool& ok) {
    std::string raw;
    ok = session.PerformToText(base + std::to_string(number), raw) == CURLE_OK;
    return raw;
}

std::string OverviewLine(int number, const TMailMessage& message, const std::string& size) {
    return "Message " + std::to_string(number) + " Subject: " + message.Subject + " From: " + message.FromName +
           " Size: " + size + " bytes\r";
}

// Number 0 asks for every message, under a heading; another number asks for that one message
// without the heading. Each message is fetched in full to get its subject and sender, so a large
// mailbox uses up much of the session's time-out.
std::string Overview(TCurlSession& session, const std::string& base, int number,
                     const std::map<int, std::string>& sizes) {
    std::string text = number == 0 ? std::string("Mail Message Overview") + kLfCr : "";
    const int first = number == 0 ? 1 : number;
    // The size of the list serves as the last number, because POP3 numbers the messages of a fresh
    // session from 1 without gaps. A list of 3 entries gives 1 to 3.
    const int last = number == 0 ? static_cast<int>(sizes.size()) : number;
    for (int k = first; k <= last; ++k) {
        bool ok = false;
        const std::string raw = Retrieve(session, base, k, ok);
        // One message that can't be fetched leaves out its line and doesn't end the overview.
        if (!ok) continue;
        auto size = sizes.find(k);
        text += OverviewLine(k, ParseMailMessage(raw), size != sizes.end() ? size->second : "0");
    }
    // A single overview line is handed back without its closing carriage return; the lines of a
    // full overview keep theirs.
    if (number > 0 && !text.empty()) text.pop_back();
    return text;
}

std::string ReadText(const TMailMessage& message, bool withId) {
    std::string text = "From       :" + message.FromName + kLfCr + "Subject    :" + message.Subject + kLfCr;
    for (const std::string& line : message.BodyLines)
        text += line + "\r";
    text += std::string(kLfCr) + "Attachments:";
    // Without attachments the heading line is ended here; otherwise the first name follows the
    // colon directly and brings its own line end.
    if (message.Attachments.empty()) text += kLfCr;
    for (const std::string& name : message.Attachments)
        text += name + kLfCr;
    if (withId) text += "ID         :" + message.MessageId + kLfCr;
    return text;
}

} // namespace

// Asked of the secret store the first time a mailbox needs it, then kept for the run.
std::string TWebLinks::DefaultMailPassword() {
    // A copy is changed, so it must be handed back through SetLinkDefaults, or the next call would
    // read the secret store again.
    TLinkDefaults defaults = Links_.LinkDefaults();
    if (!defaults.MailPassword) {
        defaults.MailPassword = ReadMailPassword(Settings());
        Links_.SetLinkDefaults(defaults);
    }
    return *defaults.MailPassword;
}

// Empty host, port and sender address are replaced by the link defaults. Addresses are checked
// before a session exists, then the envelope, the headers and the MIME body are built, and a
// single request sends them. False comes back when the links are unavailable, an address is
// refused, the exchange fails or an exception is caught.
bool TWebLinks::LinkMailSend(const std::string& senderName, const std::string& to, const std::string& subject,
                             const std::string& body, const std::string& attachments, const std::string& bcc,
                             const std::string& cc, const std::string& host, const std::string& port,
                             const std::string&, const std::string& senderAddress) {
    if (!LinkAvailable()) return false;
    try {
        const TLinkDefaults& defaults = Links_.LinkDefaults();
        const std::string smtpHost = host.empty() ? defaults.SmtpHost : host;
        const int smtpPort = PortNumber(port.empty() ? defaults.SmtpPort : port);
        const std::string from = senderAddress.empty() ? defaults.SenderAddress : senderAddress;
        std::string toList = to;
        // The To list may use either separator; commas are also what the To header needs, so the
        // same text serves both. Cc and Bcc are split at semicolons.
        std::replace(toList.begin(), toList.end(), ';', ',');
        const std::vector<std::string> ccList = SplitList(cc, ';');
        const std::vector<std::string> bccList = SplitList(bcc, ';');
        std::vector<std::string> addresses = SplitList(toList, ',');
        addresses.insert(addresses.end(), ccList.begin(), ccList.end());
        addresses.insert(addresses.end(), bccList.begin(), bccList.end());
        // The sender joins the check because its address goes into an SMTP command as well.
        addresses.push_back(from);
        if (const std::string refused = AddressWithControlCharacter(addresses); !refused.empty()) {
            WebTrace("Mail: The address \"" + refused + "\" holds a control character and is refused");
            return false;
        }

        TCurlSession session;
        // Declared after the session, so its lists and MIME tree are freed before the handle is
        // cleaned up.
        TSmtpRequest request;
        AddRecipients(request, SplitList(toList, ','));
        AddRecipients(request, ccList);
        // Bcc addresses go into the envelope alone. No header is written for them, so the other
        // recipients don't see them.
        AddRecipients(request, bccList);
        AddHeader(request, "Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString());
        AddHeader(request, "From", "\"" + EncodeHeader(senderName) + "\" <" + BareAddress(from) + ">");
        AddHeader(request, "To", toList);
        if (!ccList.empty()) {
            std::string joined;
            for (const std::string& address : ccList)
                joined += (joined.empty() ? "" : ", ") + address;
            AddHeader(request, "Cc", joined);
        }
        AddHeader(request, "Subject", EncodeHeader(subject));
        AddBody(request, session.Handle(), body, attachments);
        // libcurl copies this string, so a temporary will do; the recipients, headers and MIME
        // tree set below are not copied and stay owned by request.
        curl_easy_setopt(session.Handle(), CURLOPT_MAIL_FROM, ("<" + BareAddress(from) + ">").c_str());
        curl_easy_setopt(session.Handle(), CURLOPT_MAIL_RCPT, request.Recipients);
        curl_easy_setopt(session.Handle(), CURLOPT_HTTPHEADER, request.Headers);
        curl_easy_setopt(session.Handle(), CURLOPT_MIMEPOST, request.Mime);
        const CURLcode code = session.Perform("smtp://" + smtpHost + ":" + std::to_string(smtpPort));
        // A connect failure leaves two trace lines, this one and the general one below.
        if (IsConnectFailure(code)) WebTrace(session.WithFailureText("Mail: Error connecting to smtp server"));
        if (code != CURLE_OK) WebTrace(session.WithFailureText("Mail: Error sending message"));
        // A mail that was not sent answers 0, so that a model can tell it from one that went out.
        return code == CURLE_OK;
    } catch (const std::exception&) {
        WebTrace("Mail: Error");
        return false;
    }
}

// The answer comes back in text: empty when the links are unavailable or a message to be read
// can't be fetched, "Error" when an exception ends the operation. All requests share one session,
// and with it one time-out.
void TWebLinks::LinkMailOperation(int operation, int messageNo, const std::string& host, const std::string& port,
                                  const std::string& user, const std::string& password, std::string& text) {
    text.clear();
    if (!LinkAvailable()) return;
    try {
        const TLinkDefaults& defaults = Links_.LinkDefaults();
        const std::string popHost = host.empty() ? defaults.Pop3Host : host;
        const int popPort = PortNumber(port.empty() ? defaults.Pop3Port : port);
        WebTrace("Mail: connecting");
        TCurlSession session;
        // The stored password is looked up only when the caller gave none.
        session.SetLogin(user.empty() ? defaults.MailUser : user, password.empty() ? DefaultMailPassword() : password);
        const std::string base = "pop3://" + popHost + ":" + std::to_string(popPort) + "/";
        std::string list;
        // Each operation starts with the message list, which also shows that the host answers and
        // accepts the login. A failure is thrown so that it ends in the handler below like other
        // errors.
        if (session.PerformToText(base, list) != CURLE_OK) throw std::runtime_error("no mailbox");
        const std::map<int, std::string> sizes = MessageSizes(list);
        bool ok = false;
        switch (operation) {
        case kMailCount: text = std::to_string(sizes.size()); break;
        case kMailOverview: text = Overview(session, base, messageNo, sizes); break;
        case kMailRead:
        case kMailReadWithId:
            // Retrieve sets ok in the initialiser, before the condition reads it.
            if (const std::string raw = Retrieve(session, base, messageNo, ok); ok)
                text = ReadText(ParseMailMessage(raw), operation == kMailReadWithId);
            break;
        case kMailDelete:
            // Replaces the command libcurl would send for a message URL, which would fetch the
            // message.
            curl_easy_setopt(session.Handle(), CURLOPT_CUSTOMREQUEST, "DELE");
            // The reply to DELE is a status line without a message after it, so libcurl must not
            // wait for a body. Both options stay on the handle, which is harmless here because
            // this is the session's last request.
            curl_easy_setopt(session.Handle(), CURLOPT_NOBODY, 1L);
            if (session.Perform(base + std::to_string(messageNo)) != CURLE_OK) WebTrace("Mail: Error deleting mail");
            text = "Message " + std::to_string(messageNo) + " deleted";
            break;
        default: break;
        }
        WebTrace("Mail: Retrieval done");
    } catch (const std::exception&) {
        text = "Error";
        WebTrace("Mail: Error");
    }
}

} // namespace kq::links
