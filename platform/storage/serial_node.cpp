/*
 * Judges from a node's mode and device number whether it can serve as a serial port, and words the
 * reason when it cannot. NotSerialReason asks ScreenTerminalReason first, then accepts
 * pseudo-terminal slaves by major number, and only then consults sysfs. An empty string means no
 * objection throughout, so callers test for emptiness.
 */
#include "platform/storage/serial_node.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr unsigned kConsoleMajor = 4;
constexpr unsigned kLastVirtualConsole = 63;
constexpr unsigned kTtyAuxMajor = 5;  // 5:0 /dev/tty, 5:1 /dev/console, 5:2 /dev/ptmx
constexpr unsigned kLastTtyAuxMinor = 2;

// The controlling terminal from /proc/self/stat (field 7, tty_nr), which
// needs no open of /dev/tty; 0 when there is none.
dev_t ControllingTerminal() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The name (field 2) is in parentheses and may hold spaces.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0, group = 0, session = 0;
    unsigned terminal = 0;
    // Reads fields 3 to 7 in order; a short or malformed line counts as no terminal. A tty_nr of
    // 34816 is 0x8800, which gives major 136, minor 0.
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d %d %u", &state, &parent, &group, &session, &terminal) != 5)
        return 0;
    // Minor in bits 31-20 and 7-0, major in bits 15-8.
    return terminal == 0 ? 0 : makedev((terminal >> 8) & 0xFFF, (terminal & 0xFF) | ((terminal >> 12) & 0xFFF00));
}

// The /sys/dev/char entry's subsystem ("tty", "mem"); empty when it has none.
std::string Subsystem(dev_t device) {
    std::error_code error;
    const std::string entry =
        "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/subsystem";
    // Only the last part of the link's target matters. A failed read yields an empty path and so
    // an empty name.
    return std::filesystem::read_symlink(entry, error).filename().string();
}

}  // namespace

std::string ScreenTerminalReason(dev_t device) {
    const unsigned deviceMajor = major(device);
    const unsigned deviceMinor = minor(device);
    const std::string numbers = std::to_string(deviceMajor) + ":" + std::to_string(deviceMinor);
    // The minor limit matters: 5:64 is not caught here and goes on to the later tests.
    if (deviceMajor == kTtyAuxMajor && deviceMinor <= kLastTtyAuxMinor)
        return numbers + " is /dev/tty, /dev/console or /dev/ptmx";
    if (deviceMajor == kConsoleMajor && deviceMinor <= kLastVirtualConsole) return numbers + " is a virtual console";
    if (device == ControllingTerminal()) return "this program's own terminal";
    return {};
}

std::string NotSerialReason(mode_t mode, dev_t device) {
    if (!S_ISCHR(mode)) return "not a character device";
    // This must precede the pseudo-terminal test: the program's own terminal is often such a
    // slave, say 136:0, and would pass there.
    if (std::string reason = ScreenTerminalReason(device); !reason.empty()) return reason;
    const unsigned deviceMajor = major(device);
    if (deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor) return {};
    std::error_code error;
    if (!std::filesystem::is_directory("/sys/dev/char", error)) return {};
    const std::string subsystem = Subsystem(device);
    if (subsystem == "tty") return {};
    const std::string numbers = std::to_string(deviceMajor) + ":" + std::to_string(minor(device));
    return subsystem.empty() ? numbers + " has no subsystem" : numbers + " is of subsystem " + subsystem;
}
