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

bool AwaitRoomToWrite(int fd, int stopFd) {
    for (;;) {
        pollfd watched[] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(watched, stopFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        // An error or a hang-up on fd: the write that follows says so.
        if (ready < 0 || watched[0].revents != 0) return true;
        if (watched[1].revents & POLLIN) return false;
    }
}

WaitClock::time_point DeadlineAfter(WaitClock::time_point start, double seconds) {
    return start + std::chrono::duration_cast<WaitClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace ctl
