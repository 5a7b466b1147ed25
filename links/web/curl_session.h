#pragma once
// One libcurl handle for one exchange with a server, with what every exchange of the links shares:
// the link time-out for connecting and for a peer that stops sending, TLS whenever the server offers
// it (with its certificate checked), and a cap on what a reply may hold in memory.

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace kq::links {

class TCurlSession {
public:
    TCurlSession();
    ~TCurlSession();
    TCurlSession(const TCurlSession&) = delete;
    TCurlSession& operator=(const TCurlSession&) = delete;

    CURL* Handle() const { return Handle_; }
    void SetLogin(const std::string& user, const std::string& password);
    // Runs the request on Url; the reply goes to Text (cut off after the cap: the exchange fails).
    CURLcode PerformToText(const std::string& url, std::string& text);
    // Runs the request on Url with the reply written to File.
    CURLcode PerformToFile(const std::string& url, std::FILE* file);
    // Runs the request on Url, replies dropped.
    CURLcode Perform(const std::string& url);

private:
    CURL* Handle_;
};

// True for the failures that mean the server could not be reached or would not let us in.
bool IsConnectFailure(CURLcode code);
// Text with every character outside the unreserved ones and "/" percent-encoded, for a URL path.
std::string EscapePath(const std::string& text);

} // namespace kq::links
