/*
 * Opens character devices for one holder at a time and moves bytes over descriptors that do not
 * block. OpenExclusive returns a descriptor only after the type check and the locking have passed,
 * and CloseExclusive has to end its use so that the exclusive mode is undone as well. The
 * functions share no state but the descriptor, which the caller keeps.
 */
#include "links/serial/device_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kq::links {

namespace {

using TClock = std::chrono::steady_clock;

int MillisecondsLeft(TClock::time_point deadline) {
    // The cast truncates, so less than a full millisecond left counts as none.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool IsDevice(int fd, bool mustBeTerminal) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && (!mustBeTerminal || ::isatty(fd));
}

// The lock keeps out every other open of the device that asks for it; a terminal's exclusive mode
// keeps out every open without it, but for the superuser.
bool TakeAlone(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && (!::isatty(fd) || ::ioctl(fd, TIOCEXCL) == 0);
}

} // namespace

int OpenExclusive(const std::string& path, int extraFlags, bool mustBeTerminal) {
    // No O_CREAT: only an existing device opens. O_NOCTTY keeps it from becoming our terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0) return -1;
    // The type check comes first, so a plain file is never locked. Closing on failure also drops a
    // lock already taken.
    if (!IsDevice(fd, mustBeTerminal) || !TakeAlone(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseExclusive(int& fd) {
    if (fd < 0) return;
    // Exclusive mode belongs to the terminal, not to the descriptor, and could outlast this close
    // while another descriptor keeps the terminal open.
    if (::isatty(fd)) ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    // Makes a second call harmless: the system may already have given the old number to another
    // file.
    fd = -1;
}

void MakeRaw(int fd) {
    termios attributes{};
    // Fails for a device that is no terminal, which is then left as it is.
    if (::tcgetattr(fd, &attributes) != 0) return;
    attributes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    attributes.c_oflag &= ~OPOST;
    attributes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    attributes.c_cflag |= CLOCAL | CREAD;
    // One byte is enough to satisfy a read, and no timer runs between bytes.
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &attributes);
}

bool WriteWithin(int fd, const void* data, std::size_t size, int timeoutMs) {
    if (fd < 0) return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Writing comes before any look at the clock, so even a timeout of 0 gets one attempt. A
        // partial write moves the pointer on and tries the rest at once.
        const ssize_t written = ::write(fd, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        // A full queue (EAGAIN) or a signal (EINTR) leads to the wait below; other errors end the
        // write.
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd room{fd, POLLOUT, 0};
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || ::poll(&room, 1, left) < 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}

int WaitingBytes(int fd) {
    int count = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &count) != 0) return 0;
    return count;
}

} // namespace kq::links
