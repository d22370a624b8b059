#include "ctl/reply_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace ctl {

namespace {

constexpr auto kStopLookInterval = std::chrono::milliseconds(50);

}  // namespace

ReplyWaitOutcome AwaitQueuedReply(kvCBeaconReaderThread& reader, kvEReceivedKind wanted, WaitClock::time_point deadline,
                                  int stopFd, kvSReceivedSentence& reply) {
    for (;;) {
        pollfd stop{stopFd, POLLIN, 0};
        if (stopFd >= 0 && ::poll(&stop, 1, 0) > 0 && (stop.revents & POLLIN)) return ReplyWaitOutcome::Stopped;
        const auto left = deadline - WaitClock::now();
        // Rounded up, so the last slice does not end just short of the deadline.
        const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
            std::clamp<WaitClock::duration>(left, WaitClock::duration::zero(), kStopLookInterval));
        // The reader's wait by kind wakes as the reply is queued; the slice
        // bounds how late the stop signals are seen.
        if (reader.WaitForReply(wanted, &reply, static_cast<DWORD>(slice.count()))) return ReplyWaitOutcome::Got;
        if (!reader.IsInputOpen()) return ReplyWaitOutcome::PortGone;
        if (WaitClock::now() >= deadline) return ReplyWaitOutcome::TimedOut;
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
