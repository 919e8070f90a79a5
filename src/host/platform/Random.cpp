#include "host/platform/Random.h"

#include <random>

namespace host {
namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t EntropySeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace

Random::Random() : Random(EntropySeed()) {}

Random::Random(uint64_t seed) {
    // SplitMix64 spreads any seed, 0 included, over a state that is never all zero.
    for (uint64_t& word : state_) word = SplitMix64(seed);
}

uint64_t Random::NextLocked() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

uint64_t Random::Next() {
    std::lock_guard lock(mutex_);
    return NextLocked();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The span of two ints fits in 32 bits, so a 32-bit draw times the span fits in 64.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    std::lock_guard lock(mutex_);
    // Multiply-shift with rejection of the few low products that would favour some values (Lemire's method):
    // unbiased, and usually one draw.
    uint64_t product = (NextLocked() >> 32) * span;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = static_cast<uint32_t>((uint64_t{1} << 32) % span);
        while (low < threshold) {
            product = (NextLocked() >> 32) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32));
}

}  // namespace host
