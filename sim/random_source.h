#pragma once
// A small seeded generator (splitmix64) whose draws are the same on every
// platform and library, so a --seed run repeats exactly.
#include <cstdint>

namespace sim {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high]; low <= high.
    int Between(int low, int high) {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<int>(Next() % span);
    }

    // Uniform in [low, high) in steps of 1/10 (tenths, as the receiver reports).
    double TenthsBetween(double low, double high) {
        const int tenths = Between(static_cast<int>(low * 10.0), static_cast<int>(high * 10.0) - 1);
        return tenths / 10.0;
    }

private:
    std::uint64_t state;
};

}  // namespace sim
