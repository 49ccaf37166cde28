// Constraints of the radical-range task's test data, shared by its validator and generator. With
// a, b <= 10^6 and x <= 10^18 every product a solver forms fits in signed 64 bits; the query
// count is what separates the one-integer-at-a-time scans from the generating solvers.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace radical::limits {

inline constexpr std::int64_t max_queries = 2500;
inline constexpr std::int64_t max_ab = 1000000;
inline constexpr std::int64_t max_x = 1000000000000000000;

// Every prime factor of a and of b divides x, that is rad(a·b) divides x: the queries the task is
// about (without it no d can qualify), and the ones on which the enumeration solvers are exact.
// Trial division up to sqrt(n): about 10^3 steps for a, b <= 10^6.
constexpr bool primes_of_ab_divide_x(std::int64_t x, std::int64_t a, std::int64_t b) {
    for (std::int64_t n : {a, b}) {
        for (std::int64_t p = 2; p * p <= n; ++p) {
            if (n % p != 0) continue;
            if (x % p != 0) return false;
            while (n % p == 0) n /= p;
        }
        if (n > 1 && x % n != 0) return false;
    }
    return true;
}

}  // namespace radical::limits
