#pragma once
// The bytes of a capture on their way from the reader thread to the file.
//
// The reader thread hands over each chunk it reads (Received) and says when
// the device went away (PortLost); both only append under a mutex and wake
// the main thread through an eventfd, so the reader never waits for the
// file. The main thread sleeps in poll on that descriptor and the stop
// signals, takes what came (Take) and writes it. What a stalled output
// leaves behind is bounded: past kMostPending the reads are dropped, and a
// comment in the capture says how many bytes.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "app/beacon_session.h"

namespace ctl {

class CaptureRecorder final : public kvIBeaconSessionObserver {
public:
    using Clock = std::chrono::steady_clock;

    explicit CaptureRecorder(Clock::time_point start) : start(start) {}
    ~CaptureRecorder() override;
    CaptureRecorder(const CaptureRecorder&) = delete;
    CaptureRecorder& operator=(const CaptureRecorder&) = delete;

    // Makes the wake descriptor; false with why.
    bool Start(std::string& error);
    // Readable while something waits to be taken.
    int WakeFd() const { return wakeFd; }

    // On the reader thread.
    void Received(const BYTE* bytes, DWORD count);
    void PortLost() override;

    // The capture lines that came since the last take.
    std::string Take();
    bool Lost() const;
    unsigned long Reads() const;
    unsigned long long Bytes() const;
    double SecondsSinceStart() const;

private:
    static constexpr std::size_t kMostPending = 4u << 20;

    void Wake();
    // Under lock: the comment for reads dropped since the last one.
    void NoteDropped();

    const Clock::time_point start;
    int wakeFd = -1;
    mutable std::mutex lock;
    std::string pending;
    unsigned long long droppedBytes = 0;
    bool lost = false;
    unsigned long reads = 0;
    unsigned long long bytes = 0;
};

}  // namespace ctl
