#include "ctl/reply_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace ctl {

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(50);

}  // namespace

ReplyWaitOutcome AwaitQueuedReply(kvCBeaconReaderThread& reader, kvEReceivedKind wanted, WaitClock::time_point deadline,
                                  int stopFd, kvSReceivedSentence& reply) {
    for (;;) {
        if (reader.TakeQueued(wanted, &reply)) return ReplyWaitOutcome::Got;
        if (!reader.IsInputOpen()) return ReplyWaitOutcome::PortGone;
        const auto left = deadline - WaitClock::now();
        if (left <= WaitClock::duration::zero()) return ReplyWaitOutcome::TimedOut;
        // Rounded up, so the last sleep does not end just short of the deadline.
        const auto sleep = std::chrono::ceil<std::chrono::milliseconds>(std::min<WaitClock::duration>(left, kLookInterval));
        pollfd stop{stopFd, POLLIN, 0};
        const int ready = ::poll(&stop, stopFd >= 0 ? 1 : 0, static_cast<int>(sleep.count()));
        if (ready > 0 && (stop.revents & POLLIN)) return ReplyWaitOutcome::Stopped;
    }
}

WaitClock::time_point DeadlineAfter(WaitClock::time_point start, double seconds) {
    return start + std::chrono::duration_cast<WaitClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace ctl
