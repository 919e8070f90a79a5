#pragma once

#include <cstdint>
#include <mutex>

namespace host {

// Uniform random integers. The generator (xoshiro256**) and the range reduction are our own, so a seed gives
// the same sequence on every platform and standard library. Safe to share between threads: draws are locked.
class Random {
public:
    // Seeded from the system's entropy source.
    Random();
    explicit Random(uint64_t seed);

    // A uniform integer in [min, max): max itself is never drawn. When max <= min the result is min.
    int Range(int min, int max);
    // A uniform 64-bit value.
    uint64_t Next();

private:
    uint64_t NextLocked();

    std::mutex mutex_;
    uint64_t state_[4];
};

}  // namespace host
