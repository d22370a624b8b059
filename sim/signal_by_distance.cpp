#include "sim/signal_by_distance.h"

#include <algorithm>
#include <cmath>

#include "data/bundled_site_positions.h"
#include "sim/random_source.h"

namespace sim {

namespace {

constexpr double kReferenceKm = 100.0;
constexpr double kSnrAtReference = 24.0;
constexpr double kAbsorptionDbPerKm = 0.005;
// Closer than this the level stops rising: the receiver's front end is full.
constexpr double kNearestKm = 10.0;
constexpr double kStrongestSnr = 30.0;
// Below this no lock: locked readings vary by 1 and must stay at 7 or more.
constexpr double kWeakestLockedSnr = 8.0;
// A station's strength follows its SNR above the receiver's noise floor.
constexpr double kNoiseFloorStrength = 20.0;
constexpr double kStrengthPerSnr = 1.5;
constexpr double kOffsetSpreadDb = 1.5;
// Its own stream, so a position does not change the other draws of a seed.
constexpr std::uint64_t kOffsetStream = 0x706C616365ull;

}  // namespace

HeardSignal SignalAt(double distanceKm, double offsetDb) {
    const double km = std::max(distanceKm, kNearestKm);
    const double snr = std::min(kStrongestSnr, kSnrAtReference - 20.0 * std::log10(km / kReferenceKm) -
                                                   kAbsorptionDbPerKm * std::max(0.0, km - kReferenceKm) + offsetDb);
    HeardSignal signal;
    signal.fromSeed = false;
    signal.heard = snr >= kWeakestLockedSnr;
    signal.signalToNoise = static_cast<int>(std::lround(snr));
    signal.strength = static_cast<int>(std::lround(kNoiseFloorStrength + kStrengthPerSnr * snr));
    return signal;
}

std::vector<HeardSignal> SignalsByDistance(const std::vector<Station>& stations,
                                           const sites::SitePositions& positions, const sites::Position& here,
                                           std::uint64_t seed) {
    RandomSource offsets(seed ^ kOffsetStream);
    std::vector<HeardSignal> signals;
    for (const Station& station : stations) {
        const double offset = offsets.TenthsBetween(-kOffsetSpreadDb, kOffsetSpreadDb);
        const auto at = positions.Find(station.country, station.beacon, station.frequencyKHz);
        if (!at) {
            signals.push_back({false, false, 0, 0});
            continue;
        }
        signals.push_back(SignalAt(sites::DistanceKm(here, *at), offset));
    }
    return signals;
}

std::vector<HeardSignal> HeardSignals(const std::vector<Station>& stations, const std::optional<sites::Position>& here,
                                      const std::vector<OffAir>& offAir, std::uint64_t seed) {
    if (!here && offAir.empty()) return {};
    std::vector<HeardSignal> signals(stations.size());
    if (here) {
        sites::SitePositions positions;
        positions.Load(BundledSitePositions());
        signals = SignalsByDistance(stations, positions, *here, seed);
    }
    for (std::size_t i = 0; i < stations.size(); ++i)
        if (IsOffAir(stations[i], offAir)) signals[i].heard = false;
    return signals;
}

}  // namespace sim
