/*
 * Gives an empty text for each ProgID without examining it.
 */
#include "kernel/com_server_path.h"

namespace kq {

std::string ComServerPathFromProgID(const std::string&) { return {}; }

} // namespace kq
