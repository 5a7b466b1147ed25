#pragma once
// The rates a pty's slave runs at, read by number through the master (termios2), apart from
// termios.h, whose termios structure is a different one.

namespace kq::links {

struct TPeerBauds {
    int Output = 0;
    int Input = 0;
};

TPeerBauds PeerBauds(int master);

} // namespace kq::links
