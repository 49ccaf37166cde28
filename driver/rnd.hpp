// The process-wide random engine rnd: 32-bit Mersenne Twister seeded during static initialisation,
// from the steady clock unless the build fixes RND_SEED.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace drv {

inline std::uint32_t steady_seed() {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

#ifdef RND_SEED
inline std::mt19937 rnd(RND_SEED);
#else
inline std::mt19937 rnd(steady_seed());
#endif

}  // namespace drv
