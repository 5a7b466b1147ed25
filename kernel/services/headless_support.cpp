/*
 * Writes each notice once per reporter by remembering its text, and takes the extension from a
 * file name.
 */
#include "kernel/services/headless_support.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "kernel/services/trace.h"


namespace kq {

void TUnavailableReporter::Report(const std::string& facility) {
    if (Reported_.insert(facility).second)
        AddTraceLine(facility + " not available without a display.", false);
}

void TUnavailableReporter::ReportOnStandardError(const std::string& notice) {
    if (Reported_.insert(notice).second) std::cerr << notice << '\n';
}

std::string LowerExtension(const std::string& fileName) {
    std::size_t dot = fileName.find_last_of('.');
    std::size_t slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "a/c.JPG"
    // gives "jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = fileName.substr(dot + 1);
    // std::tolower must not get a negative character value, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace kq
