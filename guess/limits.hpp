// Bounds of the guessing task's test data, shared by its validator and generator (the statement
// and the package notes quote them).
#pragma once

#include <cstdint>

namespace guess_limits {

constexpr std::int64_t max_tests = 1000;     // T: each test costs the relay one or two round trips
constexpr std::int64_t min_n = 2;            // n = 1 has no winning guess
constexpr std::int64_t max_n = 100000;       // per test
constexpr std::int64_t max_total_n = 200000; // sum of n over the file
constexpr int guess_limit = 2;               // the judge's default; the statement publishes it

}  // namespace guess_limits
