#include "links/serial/custom_baud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kq::links {

bool SetCustomBaud(int fd, int baud) {
    termios2 attributes{};
    if (baud <= 0 || ::ioctl(fd, TCGETS2, &attributes) != 0) return false;
    // No input rate of its own: the input runs at the output's rate, also when a named rate comes later.
    attributes.c_cflag = (attributes.c_cflag & ~(CBAUD | (CBAUD << IBSHIFT))) | BOTHER;
    attributes.c_ospeed = static_cast<speed_t>(baud);
    attributes.c_ispeed = static_cast<speed_t>(baud);
    return ::ioctl(fd, TCSETS2, &attributes) == 0;
}

int DeviceBaud(int fd) {
    termios2 attributes{};
    if (::ioctl(fd, TCGETS2, &attributes) != 0) return 0;
    return static_cast<int>(attributes.c_ospeed);
}

} // namespace kq::links
