/*
 * Supplies the version text and cuts version texts at their dots.
 */
#include "kernel/base/program_version.h"

namespace kq {

std::string GetProgramFileVersion() {
    return "6.0.0.455";
}

void SplitProgramVersion(const std::string& version, std::string& head, std::string& tail) {
    head.clear();
    tail.clear();
    const std::size_t first = version.find('.');
    const std::size_t second = first == std::string::npos ? first : version.find('.', first + 1);
    if (second == std::string::npos) return;
    head = version.substr(0, second);
    const std::size_t third = version.find('.', second + 1);
    if (third != std::string::npos) tail = version.substr(third + 1);
}

} // namespace kq
