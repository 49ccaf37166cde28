// The two string hashes of the hash-bisection solvers, shared with the collision search tool.
// One step appends a letter (a = 1 .. z = 26) to a hash: O(1).
#pragma once

#include <cstdint>

namespace overlap {

// Base 1004040403 modulo a prime near 10^18, with 128-bit signed products.
struct hash128 {
    static constexpr std::int64_t base = 1004040403;
    static constexpr std::int64_t mod = 1000000000001795701;
    static std::int64_t step(std::int64_t h, char c) {
        __extension__ typedef __int128 i128;
        h = static_cast<std::int64_t>(static_cast<i128>(h) * base % mod);
        return static_cast<std::int64_t>((static_cast<i128>(h) + (static_cast<signed char>(c) - 96)) % mod);
    }
};

// Base 31 modulo 1000000009: about 2^30 values, so a birthday search finds collisions quickly.
struct hash64 {
    static constexpr std::int64_t base = 31;
    static constexpr std::int64_t mod = 1000000009;
    static std::int64_t step(std::int64_t h, char c) { return (h * base + (static_cast<signed char>(c) - 96)) % mod; }
};

}  // namespace overlap
