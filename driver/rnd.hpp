// The process-wide random engine rnd: 32-bit Mersenne Twister seeded during static initialisation,
// from the steady clock unless the build fixes RND_SEED.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace drv {

// A build that fixes RND_SEED fixes every seed drawn here too, so that its runs can be replayed.
inline std::uint32_t steady_seed() {
#ifdef RND_SEED
    return RND_SEED;
#else
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

#ifdef RND_SEED
inline std::mt19937 rnd(RND_SEED);
#else
inline std::mt19937 rnd(steady_seed());
#endif

}  // namespace drv
