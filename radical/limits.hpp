// Constraints of the radical-range task's test data, shared by its validator and generator. With
// a, b <= 10^6 and x <= 10^18 every product a solver forms fits in signed 64 bits; the query
// count is what separates the one-integer-at-a-time scans from the generating solvers.
#pragma once

#include <cstdint>

namespace radical::limits {

inline constexpr std::int64_t max_queries = 2500;
inline constexpr std::int64_t max_ab = 1000000;
inline constexpr std::int64_t max_x = 1000000000000000000;

}  // namespace radical::limits
