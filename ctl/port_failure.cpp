#include "ctl/port_failure.h"

#include <filesystem>

#include "platform/comm/port_failure.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"

namespace ctl {

namespace {

// On a command line the user can link the port at once: say how. The hint
// makes the folder too when the prefix has none yet.
std::string LinkHint(const std::string& port, DWORD error) {
    const std::string host = PortNameToHost(MultiByteToWide(port).c_str());
    std::error_code missing;
    if (error != ERROR_FILE_NOT_FOUND || host == port || std::filesystem::is_symlink(host, missing)) return "";
    const std::string folder = std::filesystem::path(host).parent_path().string();
    const std::string makeFolder = std::filesystem::is_directory(folder, missing) ? "" : "mkdir -p " + folder + " && ";
    return " Link it to the receiver: (" + makeFolder + "ln -s /dev/ttyUSB0 " + host + ")";
}

}  // namespace

std::string PortFailureReason(const std::string& port, DWORD error) {
    return OnPort(port, WideToUtf8(kvPortFailureReason(MultiByteToWide(port).c_str(), error))) +
           LinkHint(port, error);
}

std::string InUseReason(DWORD holder) { return WideToUtf8(kvPortInUseReason(holder)); }

std::string OnPort(const std::string& port, const std::string& what) {
    return port + (!port.empty() && port.back() == ':' ? " " : ": ") + what;
}

}  // namespace ctl
