/*
 * Runs a loop on its own thread that polls the watch's descriptor and an eventfd, and turns what
 * they report into onBack and onGone calls. Start has to succeed before the loop exists. Other
 * threads reach the loop by changing stopping or callAt under the mutex and then writing to the
 * eventfd, which makes it look at both again. The callbacks run with the mutex free, so they may
 * call CallAgainAfter.
 */
#include "platform/storage/device_return_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

kvCDeviceReturnThread::kvCDeviceReturnThread(std::wstring portName, std::string linkTarget,
                                             std::function<void(bool fresh)> onBack, std::function<void()> onGone)
    : watch(std::move(portName), std::move(linkTarget)), onBack(std::move(onBack)), onGone(std::move(onGone)) {}

kvCDeviceReturnThread::~kvCDeviceReturnThread() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    Wake();
    // Joined before wakeFd is closed, because the loop polls it until it returns. After a failed
    // Start there is no thread to join.
    if (thread.joinable()) thread.join();
    if (wakeFd >= 0) ::close(wakeFd);
}

bool kvCDeviceReturnThread::Start(std::string& error) {
    if (!watch.Start(error)) return false;
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void kvCDeviceReturnThread::CallAgainAfter(std::chrono::milliseconds pause) {
    {
        std::lock_guard lock(mutex);
        // A second request replaces one that is still waiting.
        callAt = std::chrono::steady_clock::now() + pause;
    }
    Wake();
}

void kvCDeviceReturnThread::Wake() {
    const std::uint64_t one = 1;
    if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
}

int kvCDeviceReturnThread::PollTimeout() {
    std::lock_guard lock(mutex);
    if (!callAt) return -1;
    // Rounded up: with 0.4 ms left, a timeout of 0 would make poll return at once, over and over,
    // until the call is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*callAt - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool kvCDeviceReturnThread::TakeDueCall() {
    std::lock_guard lock(mutex);
    if (!callAt || std::chrono::steady_clock::now() < *callAt) return false;
    callAt.reset();
    return true;
}

void kvCDeviceReturnThread::Run() {
    // Back already (it came back before the watch began): said at once.
    bool back = watch.Back();
    if (back) onBack(true);
    for (;;) {
        pollfd descriptors[] = {{watch.Descriptor(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(descriptors, 2, PollTimeout());
        if (ready < 0 && errno != EINTR) return;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
        }
        if (descriptors[1].revents & POLLIN) {
            // Reading sets the counter back to zero; left unread, it would keep poll from
            // sleeping.
            std::uint64_t count = 0;
            (void)!::read(wakeFd, &count, sizeof count);
        }
        if (descriptors[0].revents & POLLIN) {
            // Only a return counts: changes while it stays back or away do not,
            // but a removal and a new link between two looks is a departure and
            // a return (a quick replug, or a name that now leads to a real device).
            const bool now = watch.TakeChanges();
            const bool left = watch.TakeLeft();
            // A quick replug gives back, now and left all true, so onGone runs first and
            // onBack(true) follows.
            if (back && (!now || left) && onGone) onGone();
            if (now && (!back || left)) onBack(true);
            back = now;
        }
        // The request is used up even when the receiver is away.
        if (TakeDueCall() && watch.Back()) onBack(false);
    }
}
