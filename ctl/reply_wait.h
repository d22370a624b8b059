#pragma once
// A wait for the receiver's reply that a deadline and the stop signals end
// on time: the reader's wait by kind, in slices of 50 ms, with a look at the
// stop signals' descriptor between slices.
#include <chrono>

#include "receiver/reader_thread.h"

namespace ctl {

using WaitClock = std::chrono::steady_clock;

enum class ReplyWaitOutcome { Got, TimedOut, Stopped, PortGone };

// Takes the reply of kind wanted that the reader queues before deadline.
// Stopped when stopFd (a signalfd, or -1) becomes readable: the signal is
// left there, so every later wait ends at once too. PortGone when the reader
// closed the port (its line hung up).
ReplyWaitOutcome AwaitQueuedReply(kvCBeaconReaderThread& reader, kvEReceivedKind wanted, WaitClock::time_point deadline,
                                  int stopFd, kvSReceivedSentence& reply);

// Until fd takes more output; false when stopFd became readable first.
bool AwaitRoomToWrite(int fd, int stopFd);

WaitClock::time_point DeadlineAfter(WaitClock::time_point start, double seconds);

}  // namespace ctl
