#pragma once
// The prefix: one directory that stands for the handheld's file system, its
// registry, its serial port names and its named objects.
//
//   $OSTREL_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/ostrel
//   MyDevice/ Windows/ ...   device paths: \A\B is $PREFIX/A/B
//   registry.reg             the registry
//   dosdevices/comN          links to serial device nodes ("COMn:")
#include <string>
#include <string_view>

#include "platform/kernel/prefix_root.h"
#include "platform/kernel/win_types.h"

// Creates the prefix (0700) with MyDevice/, Windows/ and dosdevices/ when
// missing (the program links new serial devices at its start, see
// serial_by_id.h). Seeds Windows/DGPSSites.csv with bundledCatalogue when that
// file is missing. FALSE when the prefix cannot be made.
BOOL EnsurePrefix(std::string_view bundledCatalogue);

// Host path of a device path such as L"\\MyDevice\\DGPSSites.csv". Both '\'
// and '/' separate; "." and ".." components are refused (empty result), so a
// device path never leaves the prefix.
std::string DevicePathToHost(const wchar_t* devicePath);

// Host path of the link that a port name maps to: "COMn:" in any letter case,
// n from 1 to 9, gives $PREFIX/dosdevices/comn. Empty for any other name,
// except a path added by AddDevicePathPort, which gives itself.
std::string PortNameToHost(const wchar_t* portName);

// A tool given a device path on its command line (ostrel-ctl --port
// /dev/ttyUSB0) opens that path as a port of the same name. The program adds
// none, so there only "COMn:" names a port.
void AddDevicePathPort(const std::string& path);
