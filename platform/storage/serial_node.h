#pragma once
// Which device nodes are serial ports, decided without opening them: opening
// a terminal can toggle its modem lines, and fails for a receiver that is
// busy or not yet permitted, so a look at the node must do.
//
// A serial port is a character device whose /sys/dev/char/MAJOR:MINOR/
// subsystem is "tty", or a pseudo-terminal's slave (majors 136 to 143, which
// have no such entry), but not /dev/tty, /dev/console or /dev/ptmx (5:0,
// 5:1, 5:2), not a virtual console (4:0 to 4:63) and not this process's own
// controlling terminal: the receiver's commands would go onto the screen.
// Where /sys is not mounted, the subsystem cannot be asked and every other
// character device passes.
#include <sys/types.h>

#include <string>

// Empty when the node (as stat or fstat gave it) is a serial port; else why
// not, in a few words ("not a character device", "this program's own
// terminal", "1:5 is of subsystem mem").
std::string NotSerialReason(mode_t mode, dev_t device);

// Empty unless the character device is one of the terminals above that are
// never ports (/dev/tty, /dev/console, /dev/ptmx, a virtual console, this
// process's controlling terminal): opening one as the receiver's port would
// write its commands onto a screen.
std::string ScreenTerminalReason(dev_t device);
