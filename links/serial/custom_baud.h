#pragma once
// Baud rates by number through the kernel's termios2 interface: any rate a driver can run, also those
// termios has no name for (14400, 56000, 250000). Apart from termios.h, whose termios structure is a
// different one.

namespace kq::links {

// Asks the device for Baud in both directions; false when the call failed.
bool SetCustomBaud(int fd, int baud);

// The rate the device runs at, in baud; 0 when it cannot tell.
int DeviceBaud(int fd);

} // namespace kq::links
