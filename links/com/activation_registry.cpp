/*
 * Looks up the command that starts a bus server by scanning activation files on each call; nothing
 * is cached. One function builds the folder list from the environment, and the lookup walks the
 * list it is given in order, parsing the files of each folder until one carries the wanted name.
 * Missing folders and unreadable files count as no match, not as errors.
 */
#include "links/com/activation_registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace kq::links {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kServiceGroup = "[D-BUS Service]";

struct TActivationEntry {
    std::string Name;
    // Unset when the file has no Exec line, which stays distinct from an Exec line with an empty
    // value.
    std::optional<std::string> Exec;
};

std::string EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The result is a view into the argument, so it must not outlive that text. Stripping CR lets
// files with CR LF line ends parse alike.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The keys of the service group of one activation file; other groups and comments are skipped.
TActivationEntry ReadActivationFile(const fs::path& file) {
    TActivationEntry entry;
    std::ifstream in(file);
    bool inServiceGroup = false;
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            inServiceGroup = text == kServiceGroup;
            continue;
        }
        // Only the first "=" splits: "Exec=/bin/a --x=1" gives the value "/bin/a --x=1". A
        // repeated key keeps its last value.
        const auto equals = text.find('=');
        if (!inServiceGroup || equals == std::string_view::npos) continue;
        const std::string_view key = Trimmed(text.substr(0, equals));
        const std::string value(Trimmed(text.substr(equals + 1)));
        if (key == "Name") entry.Name = value;
        if (key == "Exec") entry.Exec = value;
    }
    return entry;
}

std::optional<TActivationEntry> FindInFolder(const std::string& progID, const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".service" || !it->is_regular_file(error)) continue;
        TActivationEntry entry = ReadActivationFile(it->path());
        // The match is on the Name inside the file; the file's own name plays no part.
        if (entry.Name == progID) return entry;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> SessionServiceFolders() {
    std::vector<std::string> folders;
    const std::string runtime = EnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty()) folders.push_back(runtime + "/dbus-1/services");
    std::string dataHome = EnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.empty() && !EnvironmentVariable("HOME").empty()) dataHome = EnvironmentVariable("HOME") + "/.local/share";
    if (!dataHome.empty()) folders.push_back(dataHome + "/dbus-1/services");
    std::string dataDirs = EnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    // Empty parts are skipped: "/a::/b" gives "/a" (0 to 2), nothing at 3, then "/b" (4 to 6);
    // start becomes 7 and the loop ends.
    for (std::size_t start = 0; start <= dataDirs.size();) {
        const std::size_t end = std::min(dataDirs.find(':', start), dataDirs.size());
        if (end > start) folders.push_back(dataDirs.substr(start, end - start) + "/dbus-1/services");
        start = end + 1;
    }
    return folders;
}

std::string RegisteredServerCommand(const std::string& progID, const std::vector<std::string>& folders) {
    // A file without a Name line leaves Name empty and would otherwise match an empty progID.
    if (progID.empty()) return {};
    for (const std::string& folder : folders)
        if (const std::optional<TActivationEntry> entry = FindInFolder(progID, folder))
            return entry->Exec.value_or(progID);
    return {};
}

} // namespace kq::links
