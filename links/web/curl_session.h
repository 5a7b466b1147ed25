#pragma once
// One libcurl handle for one operation of the links (one mail, one mailbox question, one transfer),
// with what every operation shares: the link time-out bounds the whole operation, however many
// requests it takes and however slowly the server answers; TLS whenever the server offers it (with
// its certificate checked); a cap on what a reply may hold in memory. Each request runs while the
// program's windows go on painting (CallWhileEventsRun).

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace kq::links {

class TCurlSession {
public:
    // The link time-out starts now.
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
    // Why the last request failed, in the words of the server where it gave some (an HTTP status, the
    // reply code of an FTP or mail server), else libcurl's own text for its result; empty when it did
    // not fail.
    std::string FailureText() const;
    // Text followed by FailureText in brackets, when there is one.
    std::string WithFailureText(const std::string& text) const;

private:
    // Runs the request on Url in the time left; the first one that the time-out ends says so on the
    // message tracer.
    CURLcode Run(const std::string& url);

    CURL* Handle_;
    int TimeoutSeconds_;
    std::chrono::steady_clock::time_point Deadline_;
    bool TimedOut_ = false;
    CURLcode LastCode_ = CURLE_OK;
    char ErrorBuffer_[CURL_ERROR_SIZE] = {};
};

// True for the failures that mean the server could not be reached or would not let us in.
bool IsConnectFailure(CURLcode code);
// Text with every character outside the unreserved ones and "/" percent-encoded, for a URL path.
std::string EscapePath(const std::string& text);

} // namespace kq::links
