/*
 * Turns each chunk into capture lines on the reader thread and queues them until the main thread
 * swaps them out. The mutex guards the queue, the counters and the lost flag; the eventfd carries
 * only the wake-up, so Start has to succeed before anything is received.
 */
#include "ctl/capture_recorder.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "receiver/capture_file.h"

namespace ctl {

CaptureRecorder::~CaptureRecorder() {
    if (wakeFd >= 0) ::close(wakeFd);
}

bool CaptureRecorder::Start(std::string& error) {
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) error = std::string("cannot make a wake descriptor: ") + std::strerror(errno);
    return wakeFd >= 0;
}

void CaptureRecorder::Wake() {
    const std::uint64_t one = 1;
    // A full counter still wakes the reader of it, so a failed add loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void CaptureRecorder::Received(const BYTE* received, DWORD count) {
    const std::string lines =
        capture::ReadLines(SecondsSinceStart(), std::string_view(reinterpret_cast<const char*>(received), count));
    {
        std::lock_guard guard(lock);
        ++reads;
        // Counted before the limit is checked, so the totals include reads that are then dropped.
        bytes += count;
        if (pending.size() + lines.size() > kMostPending) {
            droppedBytes += count;
            return;
        }
        // Goes in ahead of the new lines, so the comment stands where the gap is.
        NoteDropped();
        pending += lines;
    }
    Wake();
}

void CaptureRecorder::NoteDropped() {
    if (droppedBytes == 0) return;
    pending += "# dropped " + std::to_string(droppedBytes) + " bytes here: the output did not keep up\n";
    droppedBytes = 0;
}

void CaptureRecorder::PortLost() {
    {
        std::lock_guard guard(lock);
        lost = true;
    }
    Wake();
}

std::string CaptureRecorder::Take() {
    std::uint64_t count = 0;
    // Clears the counter before the swap: lines added in between cost at most one empty wake,
    // whereas clearing afterwards could swallow the wake for lines still pending. The descriptor
    // is non-blocking, so a zero counter does not stall here.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
    std::lock_guard guard(lock);
    NoteDropped();
    std::string taken;
    taken.swap(pending);
    return taken;
}

bool CaptureRecorder::Lost() const {
    std::lock_guard guard(lock);
    return lost;
}

unsigned long CaptureRecorder::Reads() const {
    std::lock_guard guard(lock);
    return reads;
}

unsigned long long CaptureRecorder::Bytes() const {
    std::lock_guard guard(lock);
    return bytes;
}

double CaptureRecorder::SecondsSinceStart() const {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace ctl
