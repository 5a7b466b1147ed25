#pragma once
// Device files of the serial ports and the infrared tower: opened for this program alone, read
// without waiting and written within a time limit, so that a silent device never holds the main
// thread for good.

#include <cstddef>
#include <string>

namespace kq::links {

// Opens the existing device Path for reading and writing, exclusively: a lock that a second open of
// the same device (by this program or another that locks it) is refused, and on a terminal the
// kernel's exclusive mode. Extra flags join O_RDWR; the descriptor never blocks. -1 when the device
// does not exist, is no character device (a plain file is never written as if it were one), is
// taken, or (when MustBeTerminal) is no terminal.
int OpenExclusive(const std::string& path, int extraFlags, bool mustBeTerminal);

// Undoes the exclusive mode and closes Fd; nothing for -1. Fd is -1 afterwards.
void CloseExclusive(int& fd);

// Switches a terminal to raw bytes: no echo, no line editing, no translation of line ends or
// signals, the receiver on and modem lines ignored. Speed, byte size, parity and stop bits stay.
void MakeRaw(int fd);

// Writes all Size bytes of Data, waiting at most TimeoutMs for room; true when all were written.
bool WriteWithin(int fd, const void* data, std::size_t size, int timeoutMs);

// The number of bytes waiting to be read; 0 when none or on a closed or failed device.
int WaitingBytes(int fd);

} // namespace kq::links
