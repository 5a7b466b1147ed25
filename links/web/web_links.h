#pragma once
// The internet links of a run: socket servers and the posting client (on Qt's event loop), mail over
// SMTP and POP3, FTP transfers and HTTP downloads (blocking libcurl exchanges on the main thread).
// Every operation but the HTTP download first checks that the links were created.

#include <memory>
#include <string>

#include "kernel/services/link_services.h"

namespace kq::links {

class TSocketLinks;

class TWebLinks : public WebLinks {
public:
    explicit TWebLinks(LinkServices& links);
    ~TWebLinks() override;

    bool CreateWebLinks() override;
    bool LinkFtpTransfer(const std::string& host, const std::string& user, const std::string& password,
                         const std::string& source, const std::string& destination, int direction) override;
    std::string LinkGetLocalIP() override;
    void LinkHttpGet(const std::string& address, const std::string& fileName, const std::string& doneScript,
                     const std::string& errorScript, TAtom* atom) override;
    void LinkMailOperation(int operation, int messageNo, const std::string& host, const std::string& port,
                           const std::string& user, const std::string& password, std::string& text) override;
    bool LinkMailSend(const std::string& senderName, const std::string& to, const std::string& subject,
                      const std::string& body, const std::string& attachments, const std::string& bcc,
                      const std::string& cc, const std::string& host, const std::string& port,
                      const std::string& password, const std::string& senderAddress) override;
    bool LinkSendToLastSender(TAtom* atom, const std::string& text) override;
    bool LinkSocketPost(const std::string& text, const std::string& host, const std::string& port) override;
    bool LinkStartListen(TAtom* atom, const std::string& portText) override;
    bool LinkStopListen(TAtom* atom) override;
    void SetClientSocketAtom(TAtom* atom) override;
    void SocketOpenClient(const std::string& host, int port) override;
    bool SocketWriteClient(const std::string& text, const std::string* host, const int* port) override;
    void SocketCloseClient() override;
    void WebTrace(const std::string& text) override;

private:
    bool LinkAvailable();
    // The mail password of the options.
    std::string DefaultMailPassword();

    LinkServices& Links_;
    std::unique_ptr<TSocketLinks> Sockets_;
    bool Available_ = false;
};

// "http://" in front of Url unless it already names "http://" or "https://".
std::string EnsureHttpPrefix(const std::string& url);

} // namespace kq::links
