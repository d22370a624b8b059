/*
 * Learns from inotify when to look, and from the file system whether the port's device is there.
 * Start collects the wanted folders and WatchFolders puts a watch on each, or on its nearest
 * existing ancestor. TakeChanges empties the descriptor, notes removals in left, forgets watches
 * the kernel ended and calls WatchFolders again, so the watches move closer as folders appear. Its
 * answer comes from Back, which reads the link and the node afresh.
 */
#include "platform/storage/device_return_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/storage/prefix.h"
#include "platform/storage/serial_by_id.h"

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR makes the add fail if the path has stopped being a folder since it was looked up.
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_ONLYDIR;

bool IsCharacterDevice(const std::string& path) {
    struct stat status {};
    // stat follows links, so a link whose node is gone does not count as a device.
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

bool IsPrefixLink(const std::string& hostPath) {
    // The closing slash keeps a sibling whose name merely begins with dosdevices from matching.
    const std::string folder = PrefixRoot() + "/dosdevices/";
    return hostPath.compare(0, folder.size(), folder) == 0;
}

std::string Folder(const std::string& path) { return fs::path(path).parent_path().lexically_normal().string(); }

std::string Absolute(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// The folder itself, or the nearest ancestor that is there.
std::string NearestFolder(std::string folder) {
    std::error_code error;
    while (!folder.empty() && folder != "/" && !fs::is_directory(folder, error)) folder = Folder(folder);
    return folder.empty() ? "/" : folder;
}

}  // namespace

std::string PortLinkTarget(const wchar_t* portName) {
    const std::string link = PortNameToHost(portName);
    if (link.empty() || !IsPrefixLink(link)) return "";
    std::error_code error;
    // Follows one link only, so a by-id name stays that name and is not resolved to the ttyUSB
    // number of the moment, which may differ after a replug.
    const fs::path target = fs::read_symlink(link, error);
    if (error) return "";
    // A relative target counts from the link's folder: "../tty" in /p/dosdevices gives /p/tty.
    return (target.is_absolute() ? target : fs::path(Folder(link)) / target).lexically_normal().string();
}

kvCDeviceReturnWatch::kvCDeviceReturnWatch(std::wstring portName, std::string linkTarget)
    : portName(std::move(portName)), linkPath(PortNameToHost(this->portName.c_str())),
      linkTarget(std::move(linkTarget)) {}

kvCDeviceReturnWatch::~kvCDeviceReturnWatch() {
    if (fd >= 0) ::close(fd);
}

bool kvCDeviceReturnWatch::Start(std::string& error) {
    if (linkPath.empty()) {
        error = "no such port";
        return false;
    }
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        error = std::string("inotify: ") + std::strerror(errno);
        return false;
    }
    wanted = {Folder(linkPath), SerialByIdDirectory()};
    if (!linkTarget.empty()) wanted.insert(Folder(linkTarget));
    WatchFolders();
    return true;
}

void kvCDeviceReturnWatch::WatchFolders() {
    for (const std::string& folder : wanted) {
        // With /dev/serial gone, /dev/serial/by-id is watched through /dev. When serial appears,
        // the next pass watches that, and then by-id.
        const std::string there = NearestFolder(fs::absolute(folder).lexically_normal().string());
        // Several wanted folders can share one ancestor, which needs a single watch.
        if (watched.count(there)) continue;
        const int descriptor = ::inotify_add_watch(fd, there.c_str(), kFolderEvents);
        if (descriptor >= 0) {
            watched.insert(there);
            folders[descriptor] = there;
        }
    }
}

bool kvCDeviceReturnWatch::TakeChanges() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        // The descriptor does not block, so a read that fails with EAGAIN ends the loop once the
        // queue is empty.
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The receiver's link or node removed: it left, even if it is back by
            // the time anyone looks (a quick replug, or a new node under the name).
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && event->len > 0) {
                // An event carries only the entry's name; the folder comes from its watch
                // descriptor.
                if (auto found = folders.find(event->wd); found != folders.end()) {
                    const std::string removed = (fs::path(found->second) / event->name).lexically_normal().string();
                    if (removed == Absolute(linkPath) || (!linkTarget.empty() && removed == Absolute(linkTarget)))
                        left = true;
                }
            }
            // A removed folder loses its watch; it is watched again when it comes back.
            if (event->mask & IN_IGNORED) {
                if (auto found = folders.find(event->wd); found != folders.end()) {
                    watched.erase(found->second);
                    folders.erase(found);
                }
            }
            // len counts the name with its padding, and is 0 for an event about the folder itself.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Runs after the queue is drained, since a folder still listed in watched would be passed
    // over.
    WatchFolders();
    return Back();
}

bool kvCDeviceReturnWatch::TakeLeft() {
    const bool was = left;
    left = false;
    return was;
}

bool kvCDeviceReturnWatch::Back() const { return PortReachesDevice(portName, linkTarget); }

bool PortReachesDevice(const std::wstring& portName, const std::string& linkTarget) {
    const std::string link = PortNameToHost(portName.c_str());
    if (link.empty()) return false;
    if (!linkTarget.empty() && PortLinkTarget(portName.c_str()) != linkTarget) return false;
    return IsCharacterDevice(link);
}
