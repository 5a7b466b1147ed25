/*
 * Translates line parameters between plain numbers and the bits of a termios structure, in memory
 * only; fetching the structure from a device and setting it there is the caller's part. Baud rate
 * and byte size are found by searching tables, parity by using its code as an index. A value that
 * cannot be expressed changes nothing, so reading the structure back shows which parameters were
 * not taken.
 */
#include "links/serial/line_settings.h"

namespace kq::links {

namespace {

struct TBaudRate {
    int Baud;
    speed_t Speed;
};

// The B constants are codes that need not equal the rate, so both directions must go through this
// table.
const TBaudRate kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

struct TByteSize {
    int DataBits;
    tcflag_t Flag;
};

const TByteSize kByteSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// Code 1, one and a half stop bits, has no constant because a termios has only the one flag;
// PutStopBits leaves that flag alone for it.
enum : int { kOneStopBit = 0, kTwoStopBits = 2 };
enum : int { kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4 };

// The parity bits of each code, indexed by the code.
const tcflag_t kParityFlags[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD, PARENB | CMSPAR};
// Cleared together before a new parity goes in. Going from mark to even without that would leave
// CMSPAR and PARODD set, and the line would stay at mark.
constexpr tcflag_t kAllParityFlags = PARENB | PARODD | CMSPAR;

void PutBaud(termios& attributes, int baud) {
    for (const TBaudRate& rate : kBaudRates)
        if (rate.Baud == baud) {
            cfsetispeed(&attributes, rate.Speed);
            cfsetospeed(&attributes, rate.Speed);
        }
}

void PutDataBits(termios& attributes, int dataBits) {
    for (const TByteSize& size : kByteSizes)
        if (size.DataBits == dataBits) attributes.c_cflag = (attributes.c_cflag & ~CSIZE) | size.Flag;
}

void PutStopBits(termios& attributes, int stopBits) {
    if (stopBits == kOneStopBit) attributes.c_cflag &= ~CSTOPB;
    if (stopBits == kTwoStopBits) attributes.c_cflag |= CSTOPB;
}

void PutParity(termios& attributes, int parity) {
    // Also guards the index into kParityFlags, which has entries for 0 to 4 only.
    if (parity < kParityNone || parity > kParitySpace) return;
    attributes.c_cflag = (attributes.c_cflag & ~kAllParityFlags) | kParityFlags[parity];
}

int BaudOf(const termios& attributes) {
    // Only the output speed is read; PutBaud sets both directions alike.
    const speed_t speed = cfgetospeed(&attributes);
    for (const TBaudRate& rate : kBaudRates)
        if (rate.Speed == speed) return rate.Baud;
    return 0;
}

int DataBitsOf(const termios& attributes) {
    for (const TByteSize& size : kByteSizes)
        if ((attributes.c_cflag & CSIZE) == size.Flag) return size.DataBits;
    return 0;
}

int ParityOf(const termios& attributes) {
    const tcflag_t flags = attributes.c_cflag & kAllParityFlags;
    // PARODD and CMSPAR mean nothing while parity is off, so leftovers of them still read as none.
    if (!(flags & PARENB)) return kParityNone;
    // With PARENB set, the other two flags allow four combinations, and the table holds all of
    // them for codes 1 to 4.
    for (int parity = kParityOdd; parity <= kParitySpace; ++parity)
        if (flags == kParityFlags[parity]) return parity;
    return kParityNone;
}

} // namespace

void PutLineSettings(termios& attributes, const TLineSettings& wanted) {
    PutBaud(attributes, wanted.Baud);
    PutDataBits(attributes, wanted.DataBits);
    PutStopBits(attributes, wanted.StopBits);
    PutParity(attributes, wanted.Parity);
}

TLineSettings LineSettingsOf(const termios& attributes) {
    // Stop bits read back as 0 or 2, so a wanted 1 always shows as a difference.
    return {BaudOf(attributes), DataBitsOf(attributes), attributes.c_cflag & CSTOPB ? kTwoStopBits : kOneStopBit,
            ParityOf(attributes)};
}

} // namespace kq::links
