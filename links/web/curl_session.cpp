#include "links/web/curl_session.h"

#include <cctype>

#include "links/web/link_timeout.h"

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
    if (text.size() + bytes > kMaxReplyBytes) return 0; // fails the exchange with a write error
    text.append(data, bytes);
    return bytes;
}

std::size_t Drop(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

} // namespace

TCurlSession::TCurlSession() {
    static TGlobalCurl global;
    Handle_ = curl_easy_init();
    const long timeout = LinkTimeoutSeconds();
    curl_easy_setopt(Handle_, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(Handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(Handle_, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(Handle_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(Handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(Handle_, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,smtp,smtps,pop3,pop3s");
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
    curl_easy_setopt(Handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(Handle_, CURLOPT_WRITEDATA, &text);
    return curl_easy_perform(Handle_);
}

CURLcode TCurlSession::PerformToFile(const std::string& url, std::FILE* file) {
    curl_easy_setopt(Handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(Handle_, CURLOPT_WRITEDATA, file);
    return curl_easy_perform(Handle_);
}

CURLcode TCurlSession::Perform(const std::string& url) {
    curl_easy_setopt(Handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(Handle_, CURLOPT_WRITEFUNCTION, Drop);
    return curl_easy_perform(Handle_);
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
