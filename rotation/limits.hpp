// Constraints of the rotation task's test data, shared by its validator and generator. Together
// they keep every shifted sum within 10^9 * n(n+1)/2 < 5.1 * 10^18, inside signed 64 bits.
#pragma once

#include <cstdint>

namespace rotation::limits {

inline constexpr std::int64_t max_tests = 10000;
inline constexpr std::int64_t max_n = 100000;
inline constexpr std::int64_t max_total_n = 100000;
inline constexpr std::int64_t max_abs_value = 1000000000;

}  // namespace rotation::limits
