/*
 * Gives newly found serial devices a comN symlink in the prefix. LinkNewSerialPorts first gathers
 * the device numbers that com1 to com9 already reach, then walks the sorted by-id entries and
 * filters them through DeviceOf, that set and LeadsToSerialPort. The set and the slot counter
 * carry over between entries, so two names for one device yield one link.
 */
#include "platform/storage/serial_by_id.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "platform/storage/serial_node.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPortCount = 9;

// The device node a path finally leads to; false when it leads to nothing or
// to something that is not a character device.
bool DeviceOf(const std::string& path, dev_t& device) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    device = status.st_rdev;
    return true;
}

// A by-id entry that leads to a device which is no serial port (a link to
// /dev/tty or /dev/zero, say) is skipped, and said so.
bool LeadsToSerialPort(const std::string& entry) {
    struct stat status {};
    if (::stat(entry.c_str(), &status) != 0) return false;
    const std::string reason = NotSerialReason(status.st_mode, status.st_rdev);
    if (reason.empty()) return true;
    // Only character devices are reported; LinkNewSerialPorts has already dropped other entries
    // through DeviceOf.
    if (S_ISCHR(status.st_mode))
        NKDbgPrintfW(L"[DGPS] prefix: %s not linked: not a serial device (%s)\n", MultiByteToWide(entry).c_str(),
                     MultiByteToWide(reason).c_str());
    return false;
}

// lstat looks at the link itself, so a dangling comN counts as taken. So does a slot that fails
// with an error other than ENOENT.
bool SlotTaken(const std::string& link) {
    struct stat status {};
    return ::lstat(link.c_str(), &status) == 0 || errno != ENOENT;
}

std::vector<std::string> ByIdEntries() {
    std::error_code error;
    // The entry paths become the text of the symlinks, and a relative target would be resolved
    // from dosdevices/ instead of the working directory.
    const fs::path directory = fs::absolute(SerialByIdDirectory(), error);
    std::vector<std::string> entries;
    if (error) return entries;
    for (const auto& entry : fs::directory_iterator(directory, error)) entries.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the numbering repeatable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

std::string SerialByIdDirectory() {
    if (const char* directory = std::getenv("OSTREL_SERIAL_BY_ID_DIR"); directory && *directory) return directory;
    return "/dev/serial/by-id";
}

int LinkNewSerialPorts() {
    const std::string dosdevices = PrefixRoot() + "/dosdevices";
    std::error_code error;
    if (!fs::is_directory(dosdevices, error)) return 0;

    auto linkPath = [&](int number) { return dosdevices + "/com" + std::to_string(number); };
    std::set<dev_t> reached;
    for (int number = 1; number <= kPortCount; ++number) {
        dev_t device = 0;
        if (DeviceOf(linkPath(number), device)) reached.insert(device);
    }

    int made = 0;
    int next = 1;
    for (const std::string& entry : ByIdEntries()) {
        dev_t device = 0;
        if (!DeviceOf(entry, device) || reached.count(device) || !LeadsToSerialPort(entry)) continue;
        // The counter is not reset per entry. With com1 and com3 present, two new devices get com2
        // and com4.
        for (; next <= kPortCount; ++next) {
            const std::string link = linkPath(next);
            if (SlotTaken(link)) continue;
            if (::symlink(entry.c_str(), link.c_str()) == 0) break;
            // EEXIST: another process took the number meanwhile.
            if (errno != EEXIST) {
                NKDbgPrintfW(L"[DGPS] prefix: cannot link %s\n", MultiByteToWide(link).c_str());
                return made;
            }
        }
        if (next > kPortCount) {
            NKDbgPrintfW(L"[DGPS] prefix: no free port for %s\n", MultiByteToWide(entry).c_str());
            // Going on, rather than stopping, gets each remaining unlinked port named in the debug
            // output.
            continue;
        }
        NKDbgPrintfW(L"[DGPS] prefix: new link dosdevices/com%d -> %s (COM%d:)\n", next, MultiByteToWide(entry).c_str(),
                     next);
        reached.insert(device);
        ++made;
    }
    return made;
}
