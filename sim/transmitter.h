#pragma once
// The receiver's side of the line: frames each sentence with its checksum
// and CR LF, applies the faults a test asked for, and queues the bytes for a
// non-blocking descriptor. When nobody reads the terminal the queue is kept
// short by dropping whole sentences, never parts of one.
#include <cstdint>
#include <string>

#include "sim/random_source.h"
#include "sim/receiver_model.h"

namespace sim {

struct FaultSettings {
    bool silent = false;    // send nothing at all
    bool garbage = false;   // noise bytes (never '$') in front of each sentence
    bool dropAcks = false;  // never acknowledge
};

class Transmitter {
public:
    Transmitter(const FaultSettings& faultSettings, std::uint64_t seed) : faults(faultSettings), random(seed) {}

    void Send(const OutgoingSentence& sentence);
    bool HasPending() const { return !pending.empty(); }
    // Writes what the descriptor takes now. FALSE on a write error (the
    // other end is gone); a full descriptor is not an error.
    bool Flush(int fd);

private:
    static constexpr std::size_t kMaxPending = 4096;
    static constexpr int kMaxNoiseBytes = 8;

    FaultSettings faults;
    RandomSource random;
    std::string pending;
};

}  // namespace sim
