#include "platform/comm/serial_device_object.h"

#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "platform/kernel/last_error.h"

kvCSerialDevice::kvCSerialDevice(int descriptor, int wakeDescriptor, DWORD access, std::wstring portName)
    : descriptor(descriptor),
      wakeDescriptor(wakeDescriptor),
      access(access),
      portName(std::move(portName)),
      maskDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

kvCSerialDevice::~kvCSerialDevice() {
    ::close(descriptor);
    ::close(wakeDescriptor);
    if (maskDescriptor >= 0) ::close(maskDescriptor);
}

void kvCSerialDevice::SetEventMask(DWORD mask) {
    eventMask.store(mask);
    if (maskDescriptor < 0) return;
    std::uint64_t one = 1;
    ssize_t ignored = ::write(maskDescriptor, &one, sizeof one);
    (void)ignored;  // a full counter is still readable, which is all a wake needs
}

void kvCSerialDevice::OnClose() {
    closing.store(true);
    std::uint64_t one = 1;
    ssize_t ignored = ::write(wakeDescriptor, &one, sizeof one);
    (void)ignored;  // a full counter is still readable, which is all a wake needs
    // Free the port for the next open now, not when the last call lets go.
    // ENOTTY (not a terminal) only means there was no claim of that kind.
    ::ioctl(descriptor, TIOCNXCL);
    ::flock(descriptor, LOCK_UN);
}

COMMTIMEOUTS kvCSerialDevice::Timeouts() const {
    std::lock_guard lock(timeoutsMutex);
    return timeouts;
}

void kvCSerialDevice::SetTimeouts(const COMMTIMEOUTS& newTimeouts) {
    std::lock_guard lock(timeoutsMutex);
    timeouts = newTimeouts;
}

std::shared_ptr<kvCSerialDevice> LookupSerialDevice(HANDLE port) {
    auto device = LookupHandleAs<kvCSerialDevice>(port);
    if (!device) SetLastError(ERROR_INVALID_HANDLE);
    return device;
}
