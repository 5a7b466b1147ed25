#include "links/web/web_links.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <cstdio>
#include <filesystem>

#include "kernel/base/lang_texts.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/trace.h"
#include "kernel/settings/paths.h"
#include "links/web/curl_session.h"
#include "links/web/socket_links.h"

namespace kq::links {

namespace {

constexpr int kTextLinksUnavailable = 2701;
constexpr int kTextFtpConnecting = 2703;
constexpr int kTextHttpFailed = 2705;
constexpr int kDirectionUpload = 1;

void LinkRunScript(const std::string& text) {
    if (text.empty() || gInterpreter == nullptr) return;
    std::string result;
    gInterpreter->ExecuteText(text, result);
}

// A server path as a URL path below the login folder.
std::string FtpUrl(const std::string& host, const std::string& path) {
    const std::size_t start = path.find_first_not_of('/');
    return "ftp://" + host + "/" + EscapePath(start == std::string::npos ? "" : path.substr(start));
}

bool FtpUpload(TCurlSession& session, const std::string& host, const std::string& source,
               const std::string& destination) {
    std::FILE* file = std::fopen(ResolvePath(source).c_str(), "rb");
    if (file == nullptr) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(ResolvePath(source), error);
    curl_easy_setopt(session.Handle(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(session.Handle(), CURLOPT_READDATA, file);
    curl_easy_setopt(session.Handle(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(error ? 0 : size));
    const CURLcode code = session.Perform(FtpUrl(host, destination));
    std::fclose(file);
    return code == CURLE_OK;
}

// The local file is replaced only by a whole download: a broken transfer leaves it as it was.
bool FtpDownload(TCurlSession& session, const std::string& host, const std::string& source,
                 const std::string& destination) {
    return ReplaceFileThrough(ResolvePath(destination), [&](std::FILE* file) {
        return session.PerformToFile(FtpUrl(host, source), file) == CURLE_OK;
    });
}

// The file is replaced by the whole answer, or by an empty file when the request fails: never by part
// of an answer or an error page.
bool HttpGetToFile(TCurlSession& session, const std::string& url, const std::string& fileName) {
    const std::string path = ResolvePath(fileName);
    if (ReplaceFileThrough(path, [&](std::FILE* file) { return session.PerformToFile(url, file) == CURLE_OK; }))
        return true;
    ReplaceFileThrough(path, [](std::FILE*) { return true; });
    return false;
}

// The page is the script: it runs whole, every section, and only when it arrived whole.
bool HttpGetAndRun(TCurlSession& session, const std::string& url) {
    std::string text;
    if (session.PerformToText(url, text) != CURLE_OK) return false;
    if (gInterpreter != nullptr) gInterpreter->ExecuteTextSection(text, "");
    return true;
}

} // namespace

// A url that holds "http://" is kept as it is; one that holds "https://" is kept as well, where
// putting "http://" in front would make "http://https://..." and reach nothing.
std::string EnsureHttpPrefix(const std::string& url) {
    if (url.find("http://") != std::string::npos || url.find("https://") != std::string::npos) return url;
    return "http://" + url;
}

TWebLinks::TWebLinks(LinkServices& links) : Links_(links) {}

TWebLinks::~TWebLinks() = default;

bool TWebLinks::CreateWebLinks() {
    try {
        Sockets_ = std::make_unique<TSocketLinks>(Links_);
        Available_ = true;
    } catch (const std::exception&) {
        Available_ = false;
    }
    return Available_;
}

bool TWebLinks::LinkAvailable() {
    if (!Available_) WebTrace(GetLangText(kTextLinksUnavailable));
    return Available_;
}

void TWebLinks::WebTrace(const std::string& text) {
    AddTraceLine(text, false);
}

std::string TWebLinks::LinkGetLocalIP() {
    if (!LinkAvailable()) return "";
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString().toStdString();
    return QHostAddress(QHostAddress::LocalHost).toString().toStdString();
}

bool TWebLinks::LinkStartListen(TAtom* atom, const std::string& portText) {
    return LinkAvailable() && Sockets_->StartListen(atom, portText);
}

bool TWebLinks::LinkStopListen(TAtom* atom) {
    return LinkAvailable() && Sockets_->StopListen(atom);
}

bool TWebLinks::LinkSendToLastSender(TAtom* atom, const std::string& text) {
    if (!LinkAvailable()) return false;
    Sockets_->SendToLastSender(atom, text);
    return true;
}

bool TWebLinks::LinkSocketPost(const std::string& text, const std::string& host, const std::string& port) {
    return LinkAvailable() && Sockets_->Post(text, host, port);
}

void TWebLinks::SetClientSocketAtom(TAtom* atom) {
    if (LinkAvailable()) Sockets_->SetClientAtom(atom);
}

void TWebLinks::SocketOpenClient(const std::string& host, int port) {
    if (LinkAvailable()) Sockets_->OpenClient(host, port);
}

bool TWebLinks::SocketWriteClient(const std::string& text, const std::string* host, const int* port) {
    return LinkAvailable() && Sockets_->WriteClient(text, host, port);
}

void TWebLinks::SocketCloseClient() {
    if (LinkAvailable()) Sockets_->CloseClient();
}

bool TWebLinks::LinkFtpTransfer(const std::string& host, const std::string& user, const std::string& password,
                                const std::string& source, const std::string& destination, int direction) {
    if (!LinkAvailable()) return false;
    TCurlSession session;
    if (!user.empty()) session.SetLogin(user, password);
    WebTrace(GetLangText(kTextFtpConnecting));
    curl_easy_setopt(session.Handle(), CURLOPT_NOBODY, 1L);
    // Without a connection the transfer cannot succeed: it is not tried again.
    const CURLcode login = session.Perform("ftp://" + host + "/");
    const bool connected = login == CURLE_OK;
    // A refused login is told apart from a server that cannot be reached, each with the reason given.
    if (login == CURLE_LOGIN_DENIED)
        WebTrace(session.WithFailureText("FTP : " + host + " refused the login"));
    else if (!connected)
        WebTrace(session.WithFailureText("FTP : Unable to connect to " + host));
    curl_easy_setopt(session.Handle(), CURLOPT_NOBODY, 0L);
    const bool upload = direction == kDirectionUpload;
    if (connected &&
        (upload ? FtpUpload(session, host, source, destination) : FtpDownload(session, host, source, destination))) {
        WebTrace(std::string(upload ? "FTP : Uploaded " : "FTP : Downloaded ") + source + " to " + destination);
        return true;
    }
    WebTrace(connected ? session.WithFailureText("FTP : Error") : std::string("FTP : Error"));
    return false;
}

void TWebLinks::LinkHttpGet(const std::string& address, const std::string& fileName, const std::string& doneScript,
                            const std::string& errorScript, TAtom*) {
    TCurlSession session;
    curl_easy_setopt(session.Handle(), CURLOPT_FAILONERROR, 1L);
    const std::string url = EnsureHttpPrefix(address);
    if (fileName.empty() ? HttpGetAndRun(session, url) : HttpGetToFile(session, url, fileName)) {
        LinkRunScript(doneScript);
        return;
    }
    LinkRunScript(errorScript);
    // Which failure it was: the server's status, or why no answer came.
    WebTrace(session.WithFailureText(GetLangText(kTextHttpFailed) + " " + url));
}

} // namespace kq::links
