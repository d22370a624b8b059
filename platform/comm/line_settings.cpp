/*
 * Translates line settings between a DCB and a termios in both directions, using the same tables
 * for each, so a baud, data size or parity that one direction knows the other knows too. Reading
 * settings falls back to a default or leaves a field alone when no row matches, while applying
 * them refuses the whole DCB. A separate comparison tells whether settings read back from a device
 * match the ones requested.
 */
#include "platform/comm/line_settings.h"

namespace {

struct BaudSpeed {
    DWORD baud;
    speed_t speed;
};

// The termios speeds are symbolic codes, so the number and its code are paired by row: 4800 goes
// with B4800. A rate without a row is refused when applied.
constexpr BaudSpeed kBaudSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

struct ByteSizeFlag {
    BYTE bits;
    tcflag_t flag;
};

constexpr ByteSizeFlag kByteSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

struct ParityFlags {
    BYTE parity;
    tcflag_t flags;
};

// PARENB turns parity on and PARODD selects odd. With CMSPAR added the parity bit is constant
// instead: PARODD set gives mark, PARODD clear gives space.
constexpr ParityFlags kParities[] = {
    {NOPARITY, 0},
    {ODDPARITY, PARENB | PARODD},
    {EVENPARITY, PARENB},
    {MARKPARITY, PARENB | CMSPAR | PARODD},
    {SPACEPARITY, PARENB | CMSPAR},
};

constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;

}  // namespace

// A speed that is not in the table reads back as BaudRate 0, which ApplyDcbToTermios would refuse
// because no row has it.
void DcbFromTermios(const termios& settings, DCB* dcb) {
    dcb->BaudRate = 0;
    for (const auto& row : kBaudSpeeds)
        if (row.speed == cfgetospeed(&settings)) dcb->BaudRate = row.baud;
    for (const auto& row : kByteSizes)
        if (row.flag == (settings.c_cflag & CSIZE)) dcb->ByteSize = row.bits;
    // This default stays for flag combinations without a row, such as PARODD without PARENB.
    dcb->Parity = NOPARITY;
    for (const auto& row : kParities)
        if (row.flags == (settings.c_cflag & kParityMask)) dcb->Parity = row.parity;
    // CSTOPB alone does not tell 1.5 from 2 stop bits, so ByteSize must be filled in first: 5 data
    // bits mean 1.5, more mean 2.
    if (settings.c_cflag & CSTOPB) {
        dcb->StopBits = dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    } else {
        dcb->StopBits = ONESTOPBIT;
    }
    dcb->fBinary = 1;
    dcb->fParity = (settings.c_iflag & INPCK) ? 1 : 0;
    dcb->fOutxCtsFlow = (settings.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fOutX = (settings.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (settings.c_iflag & IXOFF) ? 1 : 0;
    dcb->XonChar = static_cast<char>(settings.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(settings.c_cc[VSTOP]);
}

bool ApplyDcbToTermios(const DCB& dcb, termios* settings) {
    const BaudSpeed* baud = nullptr;
    for (const auto& row : kBaudSpeeds)
        if (row.baud == dcb.BaudRate) baud = &row;
    const ByteSizeFlag* size = nullptr;
    for (const auto& row : kByteSizes)
        if (row.bits == dcb.ByteSize) size = &row;
    const ParityFlags* parity = nullptr;
    for (const auto& row : kParities)
        if (row.parity == dcb.Parity) parity = &row;
    if (!baud || !size || !parity) return false;
    if (dcb.StopBits > TWOSTOPBITS) return false;
    if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return false;
    // Two stop bits and 1.5 stop bits (with 5 data bits) are the same flag.
    const bool extraStopBit = dcb.StopBits != ONESTOPBIT;

    // Work goes on in a copy, so a failure to set the speed below still leaves the caller's
    // settings untouched.
    termios raw = *settings;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY | IMAXBEL | IUCLC | INPCK);
    // Input parity checking needs both fParity and a real parity; fParity with NOPARITY leaves it
    // off.
    if (dcb.fParity && dcb.Parity != NOPARITY) raw.c_iflag |= INPCK;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // The old fields must be cleared before the new flags are added. The data size is a multi-bit
    // field: on Linux, adding CS7 to a leftover CS8 would still read as CS8.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | kParityMask | CSTOPB | CRTSCTS);
    raw.c_cflag |= size->flag | parity->flags | CLOCAL | CREAD;
    if (extraStopBit) raw.c_cflag |= CSTOPB;
    // Reads never block in the kernel (the descriptor is non-blocking); one
    // byte is enough for read() to return, so 0 can only mean end of device.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (cfsetispeed(&raw, baud->speed) != 0 || cfsetospeed(&raw, baud->speed) != 0) return false;
    *settings = raw;
    return true;
}

// Compares only data bits, parity, stop bits and both speeds; a difference in other flags, such as
// INPCK or CRTSCTS, does not make it false.
bool SameFraming(const termios& wanted, const termios& actual) {
    const tcflag_t framing = CSIZE | kParityMask | CSTOPB;
    return (wanted.c_cflag & framing) == (actual.c_cflag & framing) &&
           cfgetospeed(&wanted) == cfgetospeed(&actual) && cfgetispeed(&wanted) == cfgetispeed(&actual);
}
