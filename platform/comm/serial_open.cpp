// Opening a port: "COM4:" -> $PREFIX/dosdevices/com4 -> the device node it
// links to, opened non-blocking (reads and writes wait in poll against their
// own deadlines), without becoming our controlling terminal, and for
// exclusive use.
//
// Exclusive use takes two claims, because each misses a case alone:
//  - flock(LOCK_EX|LOCK_NB) is checked atomically by the kernel, so of two
//    programs that opened the node at the same moment exactly one wins. It
//    also holds against root, which TIOCEXCL does not stop. It is advisory:
//    a program that does not flock walks past it.
//  - TIOCEXCL makes every later open() of the terminal fail with EBUSY, so
//    programs that never flock (a terminal emulator, cat) are kept out too.
//    Set after open(), it leaves a window in which a second open() gets in;
//    the flock closes that window for every program that takes it.
// Both claims are given up by OnClose (serial_device_object.cpp).
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/comm/serial_device.h"
#include "platform/comm/serial_device_object.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/descriptor.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/text.h"
#include "platform/storage/prefix.h"
#include "platform/storage/serial_node.h"

namespace {

// Why an open failed: the code for GetLastError and the words for the log.
struct OpenFailure {
    DWORD error;
    std::wstring reason;
};

OpenFailure FailureFromErrno(int error, const std::string& hostPath) {
    switch (error) {
        case ENOENT: {
            char target[4096];
            ssize_t length = ::readlink(hostPath.c_str(), target, sizeof target - 1);
            std::string pointsTo = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
            return {ERROR_FILE_NOT_FOUND, L"dangling link to " + MultiByteToWide(pointsTo)};
        }
        case EACCES:
        case EPERM:
            return {ERROR_ACCESS_DENIED, L"permission denied"};
        case EBUSY:
            return {ERROR_SHARING_VIOLATION, L"port is busy (held by another program)"};
        case ENXIO:
        case ENODEV:
        case EIO:
            return {ERROR_DEVICE_NOT_CONNECTED, L"no device behind the node"};
        case ELOOP:
            return {ERROR_FILE_NOT_FOUND, L"link loop"};
        case EISDIR:
            return {ERROR_INVALID_PARAMETER, L"not a serial device (a directory)"};
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return {ERROR_NOT_ENOUGH_MEMORY, MultiByteToWide(std::strerror(error))};
        default:
            return {ERROR_GEN_FAILURE, MultiByteToWide(std::strerror(error))};
    }
}

HANDLE Fail(const wchar_t* portName, const std::string& hostPath, const OpenFailure& failure) {
    if (hostPath.empty()) {
        NKDbgPrintfW(L"[DGPS] serial: cannot open %s %s\n", PortNameForLog(portName).c_str(), failure.reason.c_str());
    } else {
        NKDbgPrintfW(L"[DGPS] serial: cannot open %s (%s): %s\n", portName, MultiByteToWide(hostPath).c_str(),
                     failure.reason.c_str());
    }
    SetLastError(failure.error);
    return INVALID_HANDLE_VALUE;
}

OpenFailure NotSerial(const std::string& reason) {
    return {ERROR_INVALID_PARAMETER, L"not a serial device (" + MultiByteToWide(reason) + L")"};
}

int OpenModeFor(DWORD access) {
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    if (read && write) return O_RDWR;
    if (write) return O_WRONLY;
    return O_RDONLY;  // reading, or access 0: queries only, refused by ReadFile
}

}  // namespace

HANDLE CreateFileW(LPCWSTR portName, DWORD access, DWORD, void*, DWORD creationDisposition, DWORD, HANDLE) {
    const wchar_t* shownName = portName ? portName : L"(null)";
    if (creationDisposition != OPEN_EXISTING)
        return Fail(shownName, {}, {ERROR_INVALID_PARAMETER, L"ports can only be opened as existing"});
    const std::string hostPath = PortNameToHost(portName);
    if (hostPath.empty()) return Fail(shownName, {}, {ERROR_INVALID_PARAMETER, L"not a port name (COM1: to COM9:)"});

    struct stat linkStatus {};
    if (::lstat(hostPath.c_str(), &linkStatus) != 0)
        return Fail(shownName, hostPath, {ERROR_FILE_NOT_FOUND, L"no such port (no link)"});

    // A screen's terminal is refused before the open, whatever link leads
    // to it; other devices that are no terminal (/dev/null) open and then
    // take no line settings.
    struct stat nodeStatus {};
    if (::stat(hostPath.c_str(), &nodeStatus) == 0 && S_ISCHR(nodeStatus.st_mode)) {
        if (const std::string reason = ScreenTerminalReason(nodeStatus.st_rdev); !reason.empty())
            return Fail(shownName, hostPath, NotSerial(reason));
    }

    kvCDescriptor device(::open(hostPath.c_str(), OpenModeFor(access) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (device.Get() < 0) return Fail(shownName, hostPath, FailureFromErrno(errno, hostPath));

    // And again for what was opened: the link may have changed meanwhile.
    struct stat deviceStatus {};
    if (::fstat(device.Get(), &deviceStatus) != 0) return Fail(shownName, hostPath, FailureFromErrno(errno, hostPath));
    if (!S_ISCHR(deviceStatus.st_mode))
        return Fail(shownName, hostPath, {ERROR_INVALID_PARAMETER, L"not a serial device (not a character device)"});
    if (const std::string reason = ScreenTerminalReason(deviceStatus.st_rdev); !reason.empty())
        return Fail(shownName, hostPath, NotSerial(reason));

    if (::flock(device.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Fail(shownName, hostPath, FailureFromErrno(EBUSY, hostPath));
        if (errno != ENOLCK && errno != EINVAL) return Fail(shownName, hostPath, FailureFromErrno(errno, hostPath));
        // A device without lock support: TIOCEXCL below is the only claim.
    }
    // ENOTTY: not a terminal (e.g. /dev/null), so there is no such claim to make.
    ::ioctl(device.Get(), TIOCEXCL);

    kvCDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.Get() < 0) return Fail(shownName, hostPath, FailureFromErrno(errno, hostPath));

    auto object = std::make_shared<kvCSerialDevice>(device.Release(), wake.Release(), access, shownName);
    HANDLE handle = RegisterHandle(std::move(object));
    SetLastError(ERROR_SUCCESS);
    return handle;
}
