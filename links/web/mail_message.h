#pragma once
// A mail message as a POP3 server hands it over, taken apart into what the mail links show: the
// sender's name, the subject, the text body in lines, the file names of its attachments and its id.

#include <string>
#include <vector>

namespace kq::links {

struct TMailMessage {
    std::string FromName;
    std::string Subject;
    std::string MessageId;
    std::vector<std::string> BodyLines;
    std::vector<std::string> Attachments;
};

TMailMessage ParseMailMessage(const std::string& raw);

} // namespace kq::links
