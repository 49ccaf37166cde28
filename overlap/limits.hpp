// Limits of the overlap-pair task's test data, shared by the validator and the generator.
#pragma once

#include <cstdint>

namespace overlap::limits {

inline constexpr std::int64_t max_tests = 10000;
inline constexpr std::int64_t min_n = 2;  // a test of one string has no pair to print
inline constexpr std::int64_t max_n = 100000;
inline constexpr std::int64_t max_total_n = 100000;        // over the whole file
inline constexpr std::int64_t max_total_length = 500000;  // letters over the whole file

}  // namespace overlap::limits
