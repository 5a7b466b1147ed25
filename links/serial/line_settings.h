#pragma once
// The line parameters of a serial port in the codes scripts use, and their termios form. Stop bits:
// 0 one, 1 one and a half, 2 two. Parity: 0 none, 1 odd, 2 even, 3 mark, 4 space (mark and space
// through CMSPAR).

#include <termios.h>

namespace kq::links {

struct TLineSettings {
    int Baud = 0;
    int DataBits = 0;
    int StopBits = 0;
    int Parity = 0;
    bool operator==(const TLineSettings&) const = default;
};

// Puts Wanted into Attributes as far as termios can express it. What it cannot (a baud rate outside
// the termios rates, fewer than 5 or more than 8 data bits, one and a half stop bits, an unknown
// parity code) stays as Attributes had it, so that reading back shows the difference.
void PutLineSettings(termios& attributes, const TLineSettings& wanted);

// The line parameters Attributes hold; baud 0 for a speed outside the termios rates.
TLineSettings LineSettingsOf(const termios& attributes);

} // namespace kq::links
