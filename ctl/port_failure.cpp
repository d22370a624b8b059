#include "ctl/port_failure.h"

#include <filesystem>

#include "ctl/port_holder.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace ctl {

namespace {

std::string NotFound(const std::string& port, const std::string& host) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(host, error);
    if (!error) return "the link " + host + " points to " + target.string() + ", which does not exist";
    if (host == port) return "no such device";
    // The hint makes the folder too when the prefix has none yet.
    const std::string folder = std::filesystem::path(host).parent_path().string();
    const std::string makeFolder = std::filesystem::is_directory(folder, error) ? "" : "mkdir -p " + folder + " && ";
    return "no such port: " + host + " is not linked to a device (" + makeFolder + "ln -s /dev/ttyUSB0 " + host + ")";
}

}  // namespace

std::string PortFailureReason(const std::string& port, DWORD error) {
    const std::string host = PortNameToHost(MultiByteToWide(port).c_str());
    std::string reason;
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            reason = NotFound(port, host);
            break;
        case ERROR_ACCESS_DENIED:
            reason =
                "permission denied (add yourself to the dialout group: sudo adduser \"$USER\" dialout, then log in "
                "again)";
            break;
        case ERROR_SHARING_VIOLATION:
            reason = InUseReason(PortHolder(host));
            break;
        case ERROR_DEVICE_NOT_CONNECTED:
            reason = "no device behind it (unplugged?)";
            break;
        case ERROR_INVALID_PARAMETER:
            reason = "not a serial device";
            break;
        default:
            reason = "it does not take 4800 baud, 8 data bits, no parity, one stop bit";
            break;
    }
    return OnPort(port, reason);
}

std::string OnPort(const std::string& port, const std::string& what) {
    return port + (!port.empty() && port.back() == ':' ? " " : ": ") + what;
}

}  // namespace ctl
