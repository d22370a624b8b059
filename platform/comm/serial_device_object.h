#pragma once
// The kernel object behind a serial port handle.
//
// Problem: one thread may sit in ReadFile on a port while another closes it
// (the reader thread and the port slots do exactly that). The descriptor must
// then neither be closed under the read nor be reused by a later open while
// the read still polls it, and the read must not wait out its time-out.
//
// Invariants:
//  - The object owns the descriptor and closes it only in its destructor,
//    which runs when the handle table and every call in flight have let go
//    (each call holds a shared_ptr for its whole duration).
//  - OnClose (run once by CloseHandle) marks the object closing and signals
//    the wake descriptor, which every poll of the object also watches; the
//    signal is never consumed, so each later poll returns at once too.
//  - OnClose also gives up the exclusive claim on the device, so the port can
//    be opened again as soon as CloseHandle returns, even while a woken call
//    on another thread has not yet let go of the old descriptor.
//  - The time-outs and the event mask are the only state that changes after
//    creation; a mutex guards the time-outs, and calls take a copy when they
//    start. Setting the mask signals a second descriptor that a waiting
//    WaitCommEvent watches and takes, so the wait returns (with no event).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/comm/serial_device.h"
#include "platform/kernel/handle_table.h"

class kvCSerialDevice final : public kvCKernelObject {
public:
    // Takes ownership of both descriptors.
    kvCSerialDevice(int descriptor, int wakeDescriptor, DWORD access, std::wstring portName);
    ~kvCSerialDevice() override;
    kvCSerialDevice(const kvCSerialDevice&) = delete;
    kvCSerialDevice& operator=(const kvCSerialDevice&) = delete;

    void OnClose() override;

    int Descriptor() const { return descriptor; }
    int WakeDescriptor() const { return wakeDescriptor; }
    bool IsClosing() const { return closing.load(); }
    bool CanRead() const { return (access & GENERIC_READ) != 0; }
    bool CanWrite() const { return (access & GENERIC_WRITE) != 0; }
    const std::wstring& PortName() const { return portName; }

    COMMTIMEOUTS Timeouts() const;
    void SetTimeouts(const COMMTIMEOUTS& timeouts);

    // -1 when it could not be made: WaitCommEvent then fails.
    int MaskDescriptor() const { return maskDescriptor; }
    DWORD EventMask() const { return eventMask.load(); }
    void SetEventMask(DWORD mask);

private:
    const int descriptor;
    const int wakeDescriptor;
    const DWORD access;
    const std::wstring portName;
    const int maskDescriptor;
    std::atomic<bool> closing{false};
    std::atomic<DWORD> eventMask{0};
    mutable std::mutex timeoutsMutex;
    COMMTIMEOUTS timeouts{};
};

// The device behind a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<kvCSerialDevice> LookupSerialDevice(HANDLE port);

// "COM3:" as the start of a log line's "name: reason", without doubling the
// colon that a port name ends with.
inline std::wstring PortNameForLog(const std::wstring& name) {
    return !name.empty() && name.back() == L':' ? name : name + L':';
}
