/*
 * Turns a path with either separator and inexact letter case into a name found on disk. The path
 * as written wins; when it is absent, a walk from left to right corrects one component at a time,
 * looking each up in the folder resolved so far.
 */
#include "kernel/settings/paths.h"

#include "kernel/base/general_routines.h"
#include "kernel/base/text_routines.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace kq {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
    // The link itself is tested, not its target, so a dangling symbolic link counts as present.
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The name in Folder that equals Name ignoring case; the smallest such name when there are several.
std::optional<std::string> FindIgnoringCase(const fs::path& folder, std::string_view name) {
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    std::optional<std::string> found;
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string candidate = it->path().filename().string();
        if (SameTextAscii(candidate, name) && (!found || candidate < *found)) found = candidate;
    }
    return found;
}

} // namespace

std::string ResolvePath(std::string_view path) {
    std::string slashed = ReplacePathDelimiters(path, '/');
    if (Exists(slashed)) return slashed;

    std::string resolved;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = std::min(slashed.find('/', pos), slashed.size());
        std::string component = slashed.substr(pos, end - pos);
        // An empty component, from a leading or doubled slash, needs no lookup: for "/Data" the
        // first pass adds just "/" and the second searches that folder.
        if (!component.empty() && !Exists(resolved + component)) {
            std::optional<std::string> match = FindIgnoringCase(resolved, component);
            if (!match) return resolved + slashed.substr(pos);
            component = *match;
        }
        resolved += component;
        if (end == slashed.size()) return resolved;
        resolved += '/';
        pos = end + 1;
    }
}

} // namespace kq
