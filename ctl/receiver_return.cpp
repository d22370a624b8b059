/*
 * Waits for a receiver that went away, in one of two ways. ReceiverReturn remembers the link
 * target of the input port when it is built; TakeBack then watches for the device and opens the
 * session itself, trying again with growing pauses. AwaitPublishedReturn opens no port: it waits
 * for another process to replace its status file, and ProgramLostPort tests for the state in which
 * that wait makes sense. Both waits return kGoOn on success, kDone on a stop and a failure status
 * otherwise.
 */
#include "ctl/receiver_return.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "ctl/command.h"
#include "ctl/command_line.h"
#include "ctl/port_failure.h"
#include "ctl/reply_wait.h"
#include "platform/comm/port_holder.h"
#include "platform/kernel/text.h"
#include "platform/storage/device_return_watch.h"

namespace ctl {

namespace {

// A port that is back but does not open yet (udev still setting its
// permissions, say) is tried again after these pauses, doubling up to the last.
constexpr std::chrono::milliseconds kFirstRetry{250};
// The pauses run 250, 500, 1000, 2000 and then stay at 2000 ms.
constexpr std::chrono::milliseconds kLongestRetry{2000};

enum class Ready { Changed, TimedOut, Stopped, Failed };

// Until the watch's descriptor, stopFd or the deadline (none: no end).
Ready AwaitChange(int watchFd, int stopFd, std::optional<WaitClock::time_point> deadline) {
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            // Rounded up, so poll does not wake a fraction of a millisecond early and spin on a
            // zero timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WaitClock::now());
            if (left.count() <= 0) return Ready::TimedOut;
            // The cap keeps the value within poll's int. 1 << 30 ms is about 12 days; after that
            // the loop computes the rest anew.
            timeoutMs = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        pollfd descriptors[] = {{watchFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(descriptors, stopFd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Ready::Failed;
        if (stopFd >= 0 && (descriptors[1].revents & POLLIN)) return Ready::Stopped;
        if (descriptors[0].revents & POLLIN) return Ready::Changed;
    }
}

}  // namespace

void SayOnPort(const std::string& port, const std::string& what) {
    std::fprintf(stderr, "ostrel-ctl: %s\n", OnPort(port, what).c_str());
}

ReceiverReturn::ReceiverReturn(const PortChoice& chosen) : ports(chosen) {
    std::string error;
    if (PreparePortName(ports.input, portName, error)) linkTarget = PortLinkTarget(portName.c_str());
}

int ReceiverReturn::TakeBack(ReceiverSession& session, std::optional<double> timeout, int stopFd) {
    const std::string& port = ports.input;
    SayOnPort(port, "the receiver went away; waiting for it");
    std::optional<WaitClock::time_point> deadline;
    if (timeout) deadline = DeadlineAfter(WaitClock::now(), *timeout);
    kvCDeviceReturnWatch watch(portName, linkTarget);
    std::string error;
    if (!watch.Start(error)) return Failure(OnPort(port, "cannot wait for the receiver: " + error));
    auto retry = kFirstRetry;
    // Back is asked only after the watch runs: a receiver that returned earlier may cause no
    // further change to wake on.
    for (bool back = watch.Back();;) {
        if (back) {
            if (session.Open(ports, error)) {
                SayOnPort(port, "the receiver is back");
                return kGoOn;
            }
            // Back, but not open yet: looked at again after a pause, or sooner
            // when the port changes.
            const auto retryAt = WaitClock::now() + retry;
            retry = std::min(retry * 2, kLongestRetry);
            // Wakes at the deadline or at retryAt, whichever is first. TimedOut can therefore mean
            // just the end of a pause, so the deadline is tested separately below.
            const Ready ready =
                AwaitChange(watch.Descriptor(), stopFd, deadline ? std::min(*deadline, retryAt) : retryAt);
            if (ready == Ready::Stopped) return kDone;
            if (ready == Ready::Failed) return Failure(OnPort(port, "cannot wait for the receiver"));
            if (deadline && WaitClock::now() >= *deadline) break;
            back = watch.TakeChanges();
            continue;
        }
        const Ready ready = AwaitChange(watch.Descriptor(), stopFd, deadline);
        if (ready == Ready::Stopped) return kDone;
        if (ready == Ready::Failed) return Failure(OnPort(port, "cannot wait for the receiver"));
        // Without a deadline this wait cannot time out, so the loop is left only when timeout has
        // a value for the message below.
        if (ready == Ready::TimedOut) break;
        back = watch.TakeChanges();
    }
    char text[160];
    std::snprintf(text, sizeof text, "the receiver did not come back within %g s", *timeout);
    return Failure(OnPort(port, error.empty() ? std::string(text) : std::string(text) + " (" + error + ")"));
}

}  // namespace ctl

namespace ctl {

// A program that has ended holds no lock either, so the name test keeps that case out. No holder
// and a different holder both count as lost.
bool ProgramLostPort(const std::string& port, DWORD program) {
    return !kvGetProcessName(program).empty() && kvGetPortLockHolder(MultiByteToWide(port).c_str()) != program;
}

int AwaitPublishedReturn(StatusFileWatch& watch, const std::string& port, DWORD program,
                         std::optional<double> timeout, double sliceSeconds, int stopFd) {
    SayOnPort(port, "the receiver went away; waiting for it");
    const WaitClock::time_point since = WaitClock::now();
    for (;;) {
        // With slices of 2 s and a timeout of 5 s, the waits are about 2, 2 and 1 s.
        double slice = sliceSeconds;
        if (timeout) {
            const double left = *timeout - std::chrono::duration<double>(WaitClock::now() - since).count();
            if (left <= 0) break;
            slice = std::min(slice, left);
        }
        switch (watch.Wait(slice, stopFd)) {
            case StatusFileWatch::Event::Updated:
                SayOnPort(port, "the receiver is back");
                return kGoOn;
            case StatusFileWatch::Event::Stopped:
                return kDone;
            case StatusFileWatch::Event::Failed:
                return Failure(OnPort(port, "cannot watch the published status"));
            case StatusFileWatch::Event::TimedOut:
                if (kvGetProcessName(program).empty())
                    return Failure(OnPort(port, "the program that published its status (pid " +
                                                    std::to_string(program) + ") has ended"));
                // Leaves the switch only; the loop goes on with the next slice.
                break;
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "the receiver did not come back within %g s", *timeout);
    return Failure(OnPort(port, text));
}
}  // namespace ctl
