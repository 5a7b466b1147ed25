/*
 * Runs libcurl requests on a single handle against one deadline, fixed when the session is
 * constructed. The Perform variants choose where the reply goes by setting the write callback,
 * then hand the URL to Run, which grants the request the milliseconds left and keeps its result
 * code and error text for FailureText. Options stay on the handle between requests, so each
 * variant sets its callback anew.
 */
#include "links/web/curl_session.h"

#include <cctype>
#include <memory>

#include "kernel/services/trace.h"
#include "links/events_during_call.h"
#include "links/link_timeout.h"

namespace kq::links {

namespace {

// The most a reply held in memory may hold (a mailbox message, a page run as script).
constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

struct TGlobalCurl {
    TGlobalCurl() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TGlobalCurl() { curl_global_cleanup(); }
};

std::size_t AppendText(char* data, std::size_t size, std::size_t count, void* target) {
    auto& text = *static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    // Checked before appending, so the text never grows past the cap; the piece that would cross
    // it is left out whole.
    if (text.size() + bytes > kMaxReplyBytes) return 0; // fails the exchange with a write error
    text.append(data, bytes);
    return bytes;
}

std::size_t Drop(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// The host that Url names, without a login it may carry.
std::string HostOf(const std::string& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    // The flag lets the parser accept schemes this libcurl was not built for; a URL it still can't
    // take apart gives the neutral wording.
    if (curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return "the server";
    const std::string text = host;
    curl_free(host);
    return text;
}

} // namespace

TCurlSession::TCurlSession()
    : TimeoutSeconds_(LinkTimeoutSeconds()),
      Deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds_)) {
    // Built by the first session and shared by later ones; libcurl's global cleanup then waits
    // until the program exits.
    static TGlobalCurl global;
    Handle_ = curl_easy_init();
    curl_easy_setopt(Handle_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(Handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle_, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,smtp,smtps,pop3,pop3s");
    // libcurl keeps this pointer and writes to it during requests, so the buffer must stay in
    // place as long as the handle; the deleted copy operations help to ensure that.
    curl_easy_setopt(Handle_, CURLOPT_ERRORBUFFER, ErrorBuffer_);
}

TCurlSession::~TCurlSession() {
    curl_easy_cleanup(Handle_);
}

void TCurlSession::SetLogin(const std::string& user, const std::string& password) {
    curl_easy_setopt(Handle_, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(Handle_, CURLOPT_PASSWORD, password.c_str());
}

CURLcode TCurlSession::PerformToText(const std::string& url, std::string& text) {
    text.clear();
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(Handle_, CURLOPT_WRITEDATA, &text);
    return Run(url);
}

CURLcode TCurlSession::PerformToFile(const std::string& url, std::FILE* file) {
    // A null callback restores libcurl's default, which writes to the FILE* given as write data.
    // Without it a callback left by an earlier request would treat the file as a string.
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(Handle_, CURLOPT_WRITEDATA, file);
    return Run(url);
}

CURLcode TCurlSession::Perform(const std::string& url) {
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, Drop);
    return Run(url);
}

CURLcode TCurlSession::Run(const std::string& url) {
    using namespace std::chrono;
    // With a time-out of 30 s and 12 s already used, the next request gets 18000 ms.
    const auto left = duration_cast<milliseconds>(Deadline_ - steady_clock::now()).count();
    // Stands as the result when no time is left, so a late request reports a time-out without
    // being started.
    CURLcode code = CURLE_OPERATION_TIMEDOUT;
    // Otherwise FailureText could show the words of an earlier request.
    ErrorBuffer_[0] = '\0';
    if (left > 0) {
        curl_easy_setopt(Handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(Handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        CallWhileEventsRun([&] { code = curl_easy_perform(Handle_); });
    }
    // Tests TimedOut_ before it is updated below, so a session traces its time-out once.
    if (code == CURLE_OPERATION_TIMEDOUT && !TimedOut_)
        AddTraceLine("The exchange with " + HostOf(url) + " was ended by the link time-out of " +
                         std::to_string(TimeoutSeconds_) + " s before it was complete.",
                     false);
    TimedOut_ = TimedOut_ || code == CURLE_OPERATION_TIMEDOUT;
    LastCode_ = code;
    return code;
}

std::string TCurlSession::FailureText() const {
    if (ErrorBuffer_[0] != '\0') return ErrorBuffer_;
    return LastCode_ == CURLE_OK ? "" : curl_easy_strerror(LastCode_);
}

std::string TCurlSession::WithFailureText(const std::string& text) const {
    const std::string reason = FailureText();
    return reason.empty() ? text : text + " (" + reason + ")";
}

bool IsConnectFailure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_LOGIN_DENIED:
    case CURLE_URL_MALFORMAT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return true;
    default:
        return false;
    }
}

std::string EscapePath(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15; a blank (0x20) becomes
    // "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

} // namespace kq::links
