#pragma once
// Receivers plugged in after the prefix was made: every entry of the
// stable-name folder (/dev/serial/by-id, or $OSTREL_SERIAL_BY_ID_DIR) whose
// device no dosdevices/comN link reaches yet gets a link of its own.
#include <string>

// The folder the links are made from.
std::string SerialByIdDirectory();

// Links each new by-id entry to the lowest free com1..com9 of the prefix's
// dosdevices/ (in the order of the entries' names). An entry counts as linked
// when some comN resolves to the same device node (st_rdev), whatever the
// link's text says. Existing links are never changed or removed, a dangling
// one keeps its number. Does nothing when dosdevices/ is missing. Returns the
// number of links made; each one is named in the debug output. An entry
// that leads to a device which is no serial port (serial_node.h) is not
// linked, and a debug line says why.
int LinkNewSerialPorts();
