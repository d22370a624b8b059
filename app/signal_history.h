#pragma once
// The receiver's signal over time: every checked status report taken while
// the port is open, whatever page is shown, in a ring of fixed size made once
// (so adding costs the same full or empty). It keeps the last 24 hours or
// kHistoryCapacity reports, whichever is less.
//
// Each report carries both clocks: the monotonic one orders the ring and
// ages it out (a board without a real-time clock jumps at its first time
// sync), the wall clock is what a plot shows.
//
// Threads: the status thread adds, the user-interface thread reads a copy.
// historyLock guards the ring only and is a leaf: held to copy, never with
// another lock taken inside it.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

inline constexpr std::size_t kHistoryCapacity = 100000;
inline constexpr std::chrono::hours kHistoryAge{24};
// Station names kept at most; a receiver hears a handful.
inline constexpr std::size_t kHistoryStationNames = 256;

// One report as the ring holds it: small, so a full ring stays under 4 MB.
struct kvSHistoryReport {
    std::int64_t monotonicMs = 0;  // steady clock
    std::int64_t wallMs = 0;       // system clock, ms since the epoch
    std::int32_t frequencyCentiKHz = 0;
    std::int16_t strength = 0;
    std::int16_t signalToNoise = 0;
    std::uint16_t bitRate = 0;
    std::uint16_t stationId = 0;
    std::uint16_t station = 0;     // index into the names, 0 for none
    bool locked = false;
    bool namedByReceiver = false;  // a full status named the station
};

// A report as the controller hands it in.
struct kvSHistoryInput {
    std::chrono::steady_clock::time_point monotonic;
    std::chrono::system_clock::time_point wall;
    long strength = 0;
    long signalToNoise = 0;
    double frequencyKHz = 0.0;
    long bitRate = 0;
    long stationId = 0;
    std::wstring station;  // as the Status page names it; empty for none
    bool namedByReceiver = false;
};

// What a reader gets: the reports in monotonic order, and the names.
struct kvSHistoryCopy {
    std::vector<kvSHistoryReport> reports;
    std::vector<std::wstring> stations;  // [0] is the empty name
};

class kvCSignalHistory {
public:
    explicit kvCSignalHistory(std::size_t capacity = kHistoryCapacity);

    void Add(const kvSHistoryInput& input);
    // Reports whose monotonic time lies within `span` before `now`.
    kvSHistoryCopy Since(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration span) const;
    std::size_t Size() const;
    // What the ring holds in memory, for the benchmark.
    std::size_t MemoryBytes() const;

private:
    std::uint16_t StationIndex(const std::wstring& name);
    void DropOlderThan(std::int64_t monotonicMs);
    // An index past the end comes round to the start, without a division.
    std::size_t Wrapped(std::size_t index) const { return index >= ring.size() ? index - ring.size() : index; }

    mutable std::mutex historyLock;
    std::vector<kvSHistoryReport> ring;  // capacity fixed at construction
    std::size_t first = 0;               // oldest
    std::size_t count = 0;
    std::vector<std::wstring> stations;
};

// Milliseconds of a clock's time point, as the ring keeps them.
template <typename Clock>
std::int64_t HistoryMs(std::chrono::time_point<Clock> time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}
