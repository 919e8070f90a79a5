#pragma once

#include <cstdint>

namespace sim {

// splitmix64: the same numbers on every platform, unlike the standard distributions, so a seed always gives the
// same scenario.
class Random {
public:
    explicit Random(uint64_t seed) : _state(seed) {}

    uint64_t Next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in [0, bound); bound must be above 0.
    uint64_t Below(uint64_t bound) { return Next() % bound; }

    bool Chance(int percent) { return Below(100) < static_cast<uint64_t>(percent); }

private:
    uint64_t _state;
};

inline uint64_t Mix(uint64_t a, uint64_t b) { return Random(a * 0x100000001B3ull ^ b).Next(); }

}  // namespace sim
