#pragma once
// DCB line settings <-> termios, pure on the structures so the mapping can be
// checked without a device.
#include <termios.h>

#include "platform/comm/serial_device.h"

// Fills baud, data bits, parity, stop bits, fParity and the flow-control
// fields of dcb from settings; every other field of dcb is left as it was.
void DcbFromTermios(const termios& settings, DCB* dcb);

// Puts settings in raw mode (bytes pass exactly: no echo, no line editing, no
// signals, no CR/LF translation, no output processing, no flow control;
// receiver on, modem lines ignored) with the baud, data bits, parity, stop bits
// and parity checking of dcb. False, with settings untouched, when dcb holds a
// value the line cannot take (unknown baud, ByteSize outside 5-8, unknown
// parity or stop-bit code, 1.5 stop bits with more than 5 data bits).
bool ApplyDcbToTermios(const DCB& dcb, termios* settings);

// True when the line really took the framing of wanted (a driver may accept
// tcsetattr and still drop some of it).
bool SameFraming(const termios& wanted, const termios& actual);
