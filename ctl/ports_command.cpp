// ostrel-ctl ports: the nine ports COM1: to COM9:, where each leads and
// whether it opens.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/port_failure.h"
#include "ctl/prefix_check.h"
#include "ctl/shown_text.h"
#include "platform/comm/port_holder.h"
#include "platform/comm/serial_device.h"
#include "platform/kernel/last_error.h"
#include "platform/storage/prefix.h"
#include "platform/storage/serial_by_id.h"
#include "serial/beacon_line.h"
#include "serial/port_probe.h"
#include "serial/serial_port.h"

namespace ctl {

const char kPortsHelp[] = R"(NAME
    ostrel-ctl ports - list the ports COM1: to COM9: and whether they open

SYNOPSIS
    ostrel-ctl ports [--json]

DESCRIPTION
    One line per port COM1: to COM9:: the device its link in the prefix
    (dosdevices/comN) points to, and whether it opens for reading and writing
    at 4800 baud. A port that another program holds is shown "in use", with
    the holder's process id when its lock shows it. As the program does at
    start, entries of /dev/serial/by-id/ that no port points to yet are first
    linked to the lowest free ports. The ports are links in the prefix, so
    without a prefix there is nothing to list (exit 4).

OPTIONS
    --json   print a JSON array of objects with the keys port, target (the
             link's target or null), opens (true or false) and in_use_by
             (a process id or null)
    --help   print this help

EXIT STATUS
    0 the list was printed, 2 bad usage, 4 the prefix does not exist.

EXAMPLES
    ostrel-ctl ports
    ostrel-ctl ports --json | jq -r '.[] | select(.opens) | .port'
)";

namespace {

constexpr int kPortCount = 9;
constexpr OptionRule kOptions[] = {{"json", false}};

// Without a target the other fields keep their defaults. inUse is set only when opens is false,
// and a holder of 0 stands for no known process id, which the JSON output turns into null.
struct PortState {
    std::string name;
    std::optional<std::string> target;
    bool opens = false;
    bool inUse = false;
    DWORD holder = 0;
};

PortState Probe(int number) {
    PortState state;
    state.name = "COM" + std::to_string(number) + ":";
    const std::wstring wide(state.name.begin(), state.name.end());
    const std::string host = PortNameToHost(wide.c_str());
    std::error_code error;
    const auto target = std::filesystem::read_symlink(host, error);
    // A missing entry and one that is not a symlink both end here, so the port is listed without a
    // target and is not tried.
    if (error) return state;
    state.target = target.string();
    kvCSerialPort probe(wide.c_str(), kBeaconLine.baudRate, kBeaconLine.parity, kBeaconLine.byteSize,
                        kBeaconLine.stopBits, GENERIC_READ | GENERIC_WRITE);
    state.opens = ProbePort(probe, wide.c_str(), GENERIC_READ | GENERIC_WRITE) != FALSE;
    // The last error belongs to ProbePort only until another call replaces it, so it is read
    // before the holder is looked up.
    if (!state.opens && GetLastError() == ERROR_SHARING_VIOLATION) {
        state.inUse = true;
        state.holder = kvGetPortLockHolder(wide.c_str());
    }
    return state;
}

// The order of the tests matters: a state without a target also has opens false and would
// otherwise read as a port that does not open.
std::string Describe(const PortState& state) {
    if (!state.target) return "not linked";
    if (state.opens) return "opens for reading and writing";
    if (state.inUse) return InUseReason(state.holder);
    return "does not open";
}

}  // namespace

int RunPorts(const GlobalOptions&, int argc, char** argv) {
    ParsedCommandLine line;
    if (const int status = StartCommand(argc, argv, kOptions, kPortsHelp, false, line); status != kGoOn) return status;
    // kOptions holds json alone, so any option that was parsed means --json. With a second entry
    // there, this test must look at the name.
    const bool json = !line.options.empty();

    if (const int status = RefuseMissingPrefix(); status != kGoOn) return status;
    // Linking comes after the prefix check, since the links live in the prefix, and before the
    // loop, so that a device linked just now is already in the list.
    LinkNewSerialPorts();
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int number = 1; number <= kPortCount; ++number) {
        const PortState state = Probe(number);
        if (json) {
            nlohmann::ordered_json object;
            object["port"] = state.name;
            object["target"] = state.target ? nlohmann::ordered_json(*state.target) : nullptr;
            object["opens"] = state.opens;
            object["in_use_by"] = state.holder ? nlohmann::ordered_json(state.holder) : nullptr;
            array.push_back(object);
        } else {
            std::printf("%-6s %-40s %s\n", state.name.c_str(), state.target ? ShownText(*state.target).c_str() : "-",
                        Describe(state).c_str());
        }
    }
    // A link target may hold bytes that are not UTF-8, on which dump throws by default; replace
    // puts U+FFFD in their place. The indent of -1 keeps the array on one line.
    if (json) std::printf("%s\n", array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    // printf may only have filled the buffer, so a failed write, to a full disk say, can first
    // show at the flush.
    return std::fflush(stdout) == 0 ? kDone : OutputFailed();
}

}  // namespace ctl
