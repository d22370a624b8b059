#pragma once
// The receiver's side of the line: frames each sentence with its checksum
// and CR LF, applies the faults a test asked for, and queues the bytes for a
// non-blocking descriptor. When nobody reads the terminal the queue is kept
// short by dropping whole sentences, never parts of one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>

#include "sim/random_source.h"
#include "sim/receiver_model.h"

namespace sim {

struct FaultSettings {
    bool silent = false;          // send nothing at all
    bool garbage = false;         // noise bytes (never '$') in front of each sentence
    bool dropAcks = false;        // never acknowledge
    bool wrongChecksums = false;  // each status followed by a corrupt copy with a wrong checksum
};

class Transmitter {
public:
    // Told the text of each "$CRMSS" as its first byte goes out.
    using StatusWritten = std::function<void(const std::string& text)>;

    Transmitter(const FaultSettings& faultSettings, std::uint64_t seed) : faults(faultSettings), random(seed) {}

    void Send(const OutgoingSentence& sentence);
    // Bytes as they are, past the queue's bound (a burst a test asked for).
    void SendRaw(const std::string& bytes) { pending += bytes; }
    // A muted transmitter drops what it is sent (silence, or noise on the line).
    void SetMuted(bool mute) { muted = mute; }
    void SetStatusWritten(StatusWritten callback) { statusWritten = std::move(callback); }
    bool HasPending() const { return !pending.empty(); }
    std::size_t PendingBytes() const { return pending.size(); }
    // Writes what the descriptor takes now, at most limit bytes; *written
    // gets the count. FALSE on a write error (the other end is gone); a full
    // descriptor is not an error.
    bool Flush(int fd, std::size_t limit = std::numeric_limits<std::size_t>::max(), std::size_t* written = nullptr);

    // "$CRMSS,27,18,313.0,100" gives "$CRMSS,88,88,313.0,100*15\r\n": other
    // readings, and a checksum that is not theirs.
    static std::string CorruptCopy(const std::string& text);

private:
    static constexpr std::size_t kMaxPending = 4096;
    static constexpr int kMaxNoiseBytes = 8;

    struct StatusMark {
        std::size_t offset;  // into pending
        std::string text;
    };

    FaultSettings faults;
    RandomSource random;
    std::string pending;
    bool muted = false;
    std::deque<StatusMark> marks;
    StatusWritten statusWritten;
};

}  // namespace sim
