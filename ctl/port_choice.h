#pragma once
// Which ports the receiver commands use: --port, else the saved
// "BeaconToDevicePort", else "COM1:"; --output-port, else the saved
// "DeviceToBeaconPort", else the input port. A --port given alone names both
// directions (the saved output port belongs to the saved input port).
//
// A port is "COMn:" (the prefix's link) or a device path such as
// /dev/ttyUSB0. The settings are read from registry.reg without writing it:
// ostrel-ctl never creates the prefix or changes what the program saved.
#include <optional>
#include <string>

#include "ctl/command.h"
#include "platform/kernel/win_types.h"

namespace ctl {

struct PortChoice {
    std::string input;
    std::string output;
    bool SamePort() const;
};

PortChoice ChoosePorts(const GlobalOptions& global);
// False, with why, when either port is no port name (see PreparePortName).
bool CheckPortNames(const PortChoice& ports, std::string& error);

// A port name for the serial layer: "COMn:" as it is, a device path made
// known to it (platform/storage/prefix.h). False, with why, for anything
// else ("COM10:", "ttyUSB0").
bool PreparePortName(const std::string& port, std::wstring& name, std::string& error);

// The saved text value of the program's settings key, or fallback.
std::string SavedSetting(const wchar_t* valueName, const std::string& fallback);
// The saved number (a DWORD) of the program's settings key, if there is one.
std::optional<DWORD> SavedNumber(const wchar_t* valueName);

}  // namespace ctl
