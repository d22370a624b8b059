#pragma once
// A place in the world for the simulated receiver: each station's signal
// falls with its great-circle distance as a ground wave does, a spreading
// loss of 20 dB a decade and an absorption that grows with the path, plus a
// fixed offset per station drawn from the seed:
//
//   SNR(d) = 24 - 20 log10(d / 100 km) - 0.005 dB/km * (d - 100 km)
//
// 24 dB at 100 km (strong within it), about 10 at 500 km, and a station
// whose level falls below 8 is not heard at all, so the jitter of a locked
// reading (1 either way) never crosses the lock threshold of 7. A station
// whose position is unknown is not heard: it is nowhere near.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/heard_signal.h"
#include "sim/off_air.h"
#include "sim/station_list.h"
#include "sites/site_positions.h"

namespace sim {

// The level of a station distanceKm away, its seeded offset added.
HeardSignal SignalAt(double distanceKm, double offsetDb);

std::vector<HeardSignal> SignalsByDistance(const std::vector<Station>& stations,
                                           const sites::SitePositions& positions, const sites::Position& here,
                                           std::uint64_t seed);

}  // namespace sim

namespace sim {

// What the options make of the stations: each one heard by distance from
// here (with a position given), and those off the air not heard at all.
// Empty when neither is asked for, so every station keeps its seeded level.
std::vector<HeardSignal> HeardSignals(const std::vector<Station>& stations, const std::optional<sites::Position>& here,
                                      const std::vector<OffAir>& offAir, std::uint64_t seed);

}  // namespace sim
