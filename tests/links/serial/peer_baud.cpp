/*
 * Asks the kernel for a terminal's numeric speeds through TCGETS2; a failed ioctl gives zero for
 * both.
 */
#include "tests/links/serial/peer_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kq::links {

TPeerBauds PeerBauds(int master) {
    termios2 attributes{};
    if (::ioctl(master, TCGETS2, &attributes) != 0) return {};
    return {static_cast<int>(attributes.c_ospeed), static_cast<int>(attributes.c_ispeed)};
}

} // namespace kq::links
