/*
 * Packs each status report into a small record and keeps the records in a ring allocated once.
 * Adding first drops what is too old, then gives up the oldest record if the ring is still full.
 * Station names live in a side table that only grows, so a record's index stays valid. Readers get
 * a copy made under the same lock and work on it while reports keep arriving.
 */
#include "app/signal_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/beacon_manager.h"  // IsLock

namespace {

template <typename Narrow>
Narrow Clamped(long value) {
    // Out-of-range values stop at the nearest limit instead of wrapping: in an unsigned 16-bit
    // field 70000 becomes 65535 and -1 becomes 0.
    return static_cast<Narrow>(std::clamp<long>(value, std::numeric_limits<Narrow>::min(),
                                                std::numeric_limits<Narrow>::max()));
}

std::int32_t CentiKHz(double kHz) {
    // NaN and infinity have no integer value and become 0; the clamp below keeps the cast inside
    // 32 bits. 298.5 kHz gives 29850.
    if (!std::isfinite(kHz)) return 0;
    const double centi = std::round(kHz * 100.0);
    return static_cast<std::int32_t>(std::clamp(centi, -2.0e9, 2.0e9));
}

}  // namespace

kvCSignalHistory::kvCSignalHistory(std::size_t capacity) : ring(std::max<std::size_t>(capacity, 1)) {
    stations.reserve(kHistoryStationNames);
    // Slot 0 is the empty name, which StationIndex returns for an unnamed report.
    stations.emplace_back();
}

void kvCSignalHistory::Add(const kvSHistoryInput& input) {
    kvSHistoryReport report;
    report.monotonicMs = HistoryMs(input.monotonic);
    report.wallMs = HistoryMs(input.wall);
    report.frequencyCentiKHz = CentiKHz(input.frequencyKHz);
    report.strength = Clamped<std::int16_t>(input.strength);
    report.signalToNoise = Clamped<std::int16_t>(input.signalToNoise);
    report.bitRate = Clamped<std::uint16_t>(input.bitRate);
    report.stationId = Clamped<std::uint16_t>(input.stationId);
    report.locked = IsLock(input.signalToNoise);
    report.namedByReceiver = input.namedByReceiver;
    std::lock_guard lock(historyLock);
    report.station = StationIndex(input.station);
    DropOlderThan(report.monotonicMs - std::chrono::duration_cast<std::chrono::milliseconds>(kHistoryAge).count());
    if (count == ring.size()) {
        first = Wrapped(first + 1);
        --count;
    }
    // first and count are both below the ring's size here, so the single subtraction in Wrapped is
    // enough: size 5, first 3 and count 4 give 7, which is slot 2.
    ring[Wrapped(first + count)] = report;
    ++count;
}

// Each report leaves once, so this is constant per Add on average.
void kvCSignalHistory::DropOlderThan(std::int64_t monotonicMs) {
    // The caller holds historyLock. Stopping at the first report young enough relies on reports
    // being added in monotonic order.
    while (count > 0 && ring[first].monotonicMs < monotonicMs) {
        first = Wrapped(first + 1);
        --count;
    }
}

std::uint16_t kvCSignalHistory::StationIndex(const std::wstring& name) {
    if (name.empty()) return 0;
    // Newest first: the name just used is the one asked for again.
    for (std::size_t i = stations.size(); i-- > 1;)
        if (stations[i] == name) return static_cast<std::uint16_t>(i);
    // A full table keeps its names: a report beyond it goes unnamed.
    if (stations.size() >= kHistoryStationNames) return 0;
    stations.push_back(name);
    return static_cast<std::uint16_t>(stations.size() - 1);
}

kvSHistoryCopy kvCSignalHistory::Since(std::chrono::steady_clock::time_point now,
                                       std::chrono::steady_clock::duration span) const {
    const std::int64_t from = HistoryMs(now) - std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    kvSHistoryCopy copy;
    std::lock_guard lock(historyLock);
    // The whole table goes along because the copied reports still refer to it by index.
    copy.stations = stations;
    // Monotonic order: the first report inside the span is found by halving.
    std::size_t low = 0, high = count;
    // Ends with low at the first report not older than from, or at count when there is none, which
    // leaves the copy without reports.
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (ring[Wrapped(first + middle)].monotonicMs < from)
            low = middle + 1;
        else
            high = middle;
    }
    copy.reports.reserve(count - low);
    for (std::size_t i = low; i < count; ++i) copy.reports.push_back(ring[Wrapped(first + i)]);
    return copy;
}

std::size_t kvCSignalHistory::Size() const {
    std::lock_guard lock(historyLock);
    return count;
}

std::size_t kvCSignalHistory::MemoryBytes() const {
    std::lock_guard lock(historyLock);
    std::size_t bytes = sizeof(*this) + ring.capacity() * sizeof(kvSHistoryReport) +
                        stations.capacity() * sizeof(std::wstring);
    for (const std::wstring& name : stations) bytes += name.capacity() * sizeof(wchar_t);
    return bytes;
}
