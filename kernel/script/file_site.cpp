/*
 * Formats a script position as a suffix that brings its own leading space.
 */
#include "kernel/script/file_site.h"

#include "kernel/script/script_text_window.h"

namespace kq {

std::string FileSiteText(const TFileSite& site) {
    std::string text = " (file " + site.FileName;
    // A window takes precedence, so Section and Statement are ignored when it is set.
    if (site.Window != nullptr) return text + ", line " + std::to_string(site.Window->RunningLine()) + ")";
    if (!site.Section.empty()) text += ", section " + site.Section;
    return text + ", statement " + std::to_string(site.Statement) + ")";
}

} // namespace kq
