/*
 * Finds the program's folder once, on the first call, from the /proc/self/exe link, or takes the
 * current directory if that fails.
 */
#include "kernel/base/program_folder.h"

#include <filesystem>
#include <system_error>

namespace kq {

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        std::error_code error;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::filesystem::current_path().string() + "/";
        return exe.parent_path().string() + "/";
    }();
    return folder;
}

} // namespace kq
