// Reading and writing a port against the time-outs of its COMMTIMEOUTS record.
//
// The descriptor is non-blocking; every wait is a poll() on the device and on
// the object's wake descriptor, bounded by an absolute deadline on the
// monotonic clock, so a signal (EINTR) or an early wake never stretches a
// time-out, and CloseHandle on another thread ends the wait at once.
//
// A device that went away shows as read() returning 0 or failing (EIO on a
// pseudo-terminal whose master closed), or as POLLHUP/POLLERR with nothing to
// read. Such a call fails at once; bytes that did arrive before are returned
// first, and the next call fails. No call ever loops on a dead device.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>

#include "platform/comm/serial_device.h"
#include "platform/comm/serial_device_object.h"
#include "platform/kernel/busy_tick.h"
#include "platform/kernel/last_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

Clock::duration Milliseconds(std::uint64_t count) { return std::chrono::milliseconds(count); }

// When a read of count bytes that starts at start may return early.
struct ReadPlan {
    bool returnAtOnce = false;          // with what has arrived, even nothing
    bool returnOnFirstBytes = false;    // as soon as anything has arrived
    Deadline total;                     // none: wait until the buffer is full
    std::optional<Clock::duration> interval;  // gap after a byte that ends the read
};

ReadPlan PlanRead(const COMMTIMEOUTS& timeouts, DWORD count, Clock::time_point start) {
    ReadPlan plan;
    if (timeouts.ReadIntervalTimeout == MAXDWORD) {
        if (timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant == 0) {
            plan.returnAtOnce = true;
            return plan;
        }
        if (timeouts.ReadTotalTimeoutMultiplier == MAXDWORD && timeouts.ReadTotalTimeoutConstant != 0 &&
            timeouts.ReadTotalTimeoutConstant != MAXDWORD) {
            plan.returnOnFirstBytes = true;
            plan.total = start + Milliseconds(timeouts.ReadTotalTimeoutConstant);
            return plan;
        }
    }
    if (timeouts.ReadTotalTimeoutMultiplier != 0 || timeouts.ReadTotalTimeoutConstant != 0) {
        std::uint64_t total = std::uint64_t{timeouts.ReadTotalTimeoutMultiplier} * count +
                              timeouts.ReadTotalTimeoutConstant;
        plan.total = start + Milliseconds(total);
    }
    if (timeouts.ReadIntervalTimeout != 0) plan.interval = Milliseconds(timeouts.ReadIntervalTimeout);
    return plan;
}

Deadline WriteDeadline(const COMMTIMEOUTS& timeouts, DWORD count, Clock::time_point start) {
    if (timeouts.WriteTotalTimeoutMultiplier == 0 && timeouts.WriteTotalTimeoutConstant == 0) return std::nullopt;
    std::uint64_t total =
        std::uint64_t{timeouts.WriteTotalTimeoutMultiplier} * count + timeouts.WriteTotalTimeoutConstant;
    return start + Milliseconds(total);
}

Deadline Earlier(Deadline a, Deadline b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

enum class WaitResult { Ready, TimedOut, Woken, Failed };

// Waits until the device reports one of events (or trouble), the deadline
// passes, the handle is closed, or (when alsoWake is given) alsoWake becomes
// readable: Woken too. revents receives what the device reported.
WaitResult WaitForDevice(const kvCSerialDevice& device, short events, Deadline deadline, short* revents,
                         int alsoWake = -1) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            auto now = Clock::now();
            if (now >= *deadline) return WaitResult::TimedOut;
            // Rounded up, so poll never returns before the deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
            timeout = static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
        }
        const std::optional<std::chrono::milliseconds> slice = kvBusyTickSlice();
        if (slice && (timeout < 0 || timeout > slice->count())) timeout = static_cast<int>(slice->count());
        // poll skips a negative descriptor.
        pollfd watched[] = {
            {device.Descriptor(), events, 0}, {device.WakeDescriptor(), POLLIN, 0}, {alsoWake, POLLIN, 0}};
        int ready = ::poll(watched, std::size(watched), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (watched[1].revents != 0 || watched[2].revents != 0 || device.IsClosing()) return WaitResult::Woken;
        if (watched[0].revents != 0) {
            *revents = watched[0].revents;
            return WaitResult::Ready;
        }
        // Nothing ready: a busy slice or the deadline (checked at the top) has passed.
        kvRunBusyTick();
    }
}

bool ReportsTrouble(short revents, short wanted) {
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (revents & wanted) == 0;
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case EIO:
        case ENXIO:
        case ENODEV:
        case EPIPE:
            return ERROR_DEVICE_NOT_CONNECTED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

BOOL Failed(DWORD error, DWORD done, DWORD* count) {
    *count = done;
    SetLastError(error);
    return FALSE;
}

// Common checks of ReadFile and WriteFile; null when the call cannot start
// (the error is set).
std::shared_ptr<kvCSerialDevice> StartCall(HANDLE port, const void* buffer, DWORD count, DWORD* done,
                                           void* overlapped, bool writing) {
    if (!done || (!buffer && count != 0) || overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *done = 0;
    auto device = LookupSerialDevice(port);
    if (!device) return nullptr;
    if (device->IsClosing()) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return nullptr;
    }
    if (writing ? !device->CanWrite() : !device->CanRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return device;
}

}  // namespace

BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* bytesRead, void* overlapped) {
    auto device = StartCall(port, buffer, count, bytesRead, overlapped, false);
    if (!device) return FALSE;
    if (count == 0) return TRUE;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const ReadPlan plan = PlanRead(device->Timeouts(), count, Clock::now());
    DWORD got = 0;
    Clock::time_point lastArrival{};
    bool troubleSeen = false;
    while (got < count) {
        if (device->IsClosing()) return Failed(ERROR_OPERATION_ABORTED, got, bytesRead);
        ssize_t n = ::read(device->Descriptor(), bytes + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastArrival = Clock::now();
            if (plan.total && lastArrival >= *plan.total) break;  // a steady stream still ends on time
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool nothingYet = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (!nothingYet || troubleSeen) {
            // The device is gone (or failed): hand over what came, fail next time.
            if (got > 0) break;
            return Failed(n == 0 || troubleSeen ? ERROR_DEVICE_NOT_CONNECTED : ErrorFromErrno(errno), 0, bytesRead);
        }
        if (plan.returnAtOnce || (plan.returnOnFirstBytes && got > 0)) break;
        Deadline deadline = plan.total;
        if (plan.interval && got > 0) deadline = Earlier(deadline, lastArrival + *plan.interval);
        short revents = 0;
        WaitResult waited = WaitForDevice(*device, POLLIN, deadline, &revents);
        if (waited == WaitResult::TimedOut) break;
        if (waited == WaitResult::Woken) return Failed(ERROR_OPERATION_ABORTED, got, bytesRead);
        if (waited == WaitResult::Failed) return Failed(ERROR_GEN_FAILURE, got, bytesRead);
        if (ReportsTrouble(revents, POLLIN)) troubleSeen = true;
    }
    *bytesRead = got;
    return TRUE;
}

BOOL WriteFile(HANDLE port, const void* buffer, DWORD count, DWORD* bytesWritten, void* overlapped) {
    auto device = StartCall(port, buffer, count, bytesWritten, overlapped, true);
    if (!device) return FALSE;
    if (count == 0) return TRUE;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const Deadline deadline = WriteDeadline(device->Timeouts(), count, Clock::now());
    DWORD done = 0;
    bool troubleSeen = false;
    while (done < count) {
        if (device->IsClosing()) return Failed(ERROR_OPERATION_ABORTED, done, bytesWritten);
        ssize_t n = ::write(device->Descriptor(), bytes + done, count - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool noRoom = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
        if (!noRoom) return Failed(ErrorFromErrno(errno), done, bytesWritten);
        if (troubleSeen) return Failed(ERROR_DEVICE_NOT_CONNECTED, done, bytesWritten);
        short revents = 0;
        WaitResult waited = WaitForDevice(*device, POLLOUT, deadline, &revents);
        if (waited == WaitResult::TimedOut) break;
        if (waited == WaitResult::Woken) return Failed(ERROR_OPERATION_ABORTED, done, bytesWritten);
        if (waited == WaitResult::Failed) return Failed(ERROR_GEN_FAILURE, done, bytesWritten);
        if (ReportsTrouble(revents, POLLOUT)) troubleSeen = true;
    }
    *bytesWritten = done;
    return TRUE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (errors) *errors = 0;
    if (!status) return TRUE;
    int received = 0;
    int queuedOut = 0;
    // FIONREAD fails on a device that keeps no count (not a terminal): nothing is known to wait.
    if (::ioctl(device->Descriptor(), FIONREAD, &received) != 0) received = 0;
    if (::ioctl(device->Descriptor(), TIOCOUTQ, &queuedOut) != 0) queuedOut = 0;
    status->cbInQue = static_cast<DWORD>(std::max(received, 0));
    status->cbOutQue = static_cast<DWORD>(std::max(queuedOut, 0));
    return TRUE;
}

BOOL SetCommMask(HANDLE port, DWORD mask) {
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    device->SetEventMask(mask);
    return TRUE;
}

BOOL GetCommMask(HANDLE port, DWORD* mask) {
    if (!mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    *mask = device->EventMask();
    return TRUE;
}

BOOL WaitCommEvent(HANDLE port, DWORD* eventMask, void* overlapped) {
    if (!eventMask || overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *eventMask = 0;
    auto device = LookupSerialDevice(port);
    if (!device) return FALSE;
    if (device->IsClosing()) return Failed(ERROR_OPERATION_ABORTED, 0, eventMask);
    if (device->EventMask() == 0 || device->MaskDescriptor() < 0) return Failed(ERROR_INVALID_PARAMETER, 0, eventMask);
    // Only received characters are watched: POLLIN, or trouble, which the
    // next read reports.
    short revents = 0;
    const bool watchReceived = (device->EventMask() & EV_RXCHAR) != 0;
    const WaitResult waited =
        WaitForDevice(*device, watchReceived ? POLLIN : 0, std::nullopt, &revents, device->MaskDescriptor());
    if (waited == WaitResult::Woken) {
        if (device->IsClosing()) return Failed(ERROR_OPERATION_ABORTED, 0, eventMask);
        std::uint64_t count = 0;
        ssize_t taken = ::read(device->MaskDescriptor(), &count, sizeof count);
        (void)taken;  // another waiter took it: the mask changed all the same
        return TRUE;
    }
    if (waited != WaitResult::Ready) return Failed(ERROR_GEN_FAILURE, 0, eventMask);
    *eventMask = watchReceived ? EV_RXCHAR : 0;
    return TRUE;
}
