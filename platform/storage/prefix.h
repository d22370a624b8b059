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

// Creates the prefix (0700) with MyDevice/, Windows/, objects/ and
// dosdevices/ when missing (another start making them at the same moment is
// no failure; the program links new serial devices at its start, see
// serial_by_id.h). Seeds Windows/DGPSSites.csv with bundledCatalogue
// when that file is missing, and replaces it when it is an earlier
// release's (earlierCatalogueHashes, see catalogue_copy.h). The prefix is the user's own: a folder of it
// owned by another user is refused unless OSTREL_ALLOW_SHARED_PREFIX=1 (then
// it is used as it is, with a debug line); one of the user's that group or
// others may write has those bits cleared, with a debug line. FALSE, with
// the reason in problem (when given), when the prefix cannot be made or used.
BOOL EnsurePrefix(std::string_view bundledCatalogue, std::string_view earlierCatalogueHashes,
                  std::string* problem = nullptr);
// The same without earlier hashes: only what this program recorded is replaced.
BOOL EnsurePrefix(std::string_view bundledCatalogue, std::string* problem = nullptr);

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
