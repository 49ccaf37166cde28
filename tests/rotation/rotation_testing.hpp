// Rotation test kit: the input format, exact shifted sums of every rotation in 64 bits, the
// 32-bit reduction, and the rotations each heuristic deliverable looks at.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace rotation_testing {

using values = std::vector<std::int64_t>;

inline std::string format(const std::vector<values>& tests) {
    std::string s = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) {
        s += std::to_string(t.size()) + "\n";
        for (std::size_t i = 0; i < t.size(); ++i) s += (i ? " " : "") + std::to_string(t[i]);
        s += "\n";
    }
    return s;
}

inline std::vector<std::int64_t> parse(const std::string& out) {
    std::istringstream in(out);
    std::vector<std::int64_t> r;
    for (std::int64_t v; in >> v;) r.push_back(v);
    return r;
}

inline std::string describe(const values& t) {
    std::string s = "n = " + std::to_string(t.size()) + ":";
    for (std::size_t i = 0; i < t.size() && i < 50; ++i) s += " " + std::to_string(t[i]);
    return t.size() > 50 ? s + " ..." : s;
}

// Rotation k read from the definition: a(k + i) at position i weighs n - i.
inline std::int64_t direct_sum(const values& a, std::size_t k) {
    const std::size_t n = a.size();
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::int64_t>(n - i) * a[(k + i) % n];
    return sum;
}

// Every rotation's shifted sum, O(n); callers keep the sums inside 64 bits.
inline std::vector<std::int64_t> all_sums(const values& a) {
    const auto n = static_cast<std::int64_t>(a.size());
    if (n == 0) return {};
    const std::int64_t total = std::accumulate(a.begin(), a.end(), std::int64_t{0});
    std::vector<std::int64_t> w(n);
    w[0] = direct_sum(a, 0);
    for (std::int64_t k = 0; k + 1 < n; ++k) w[k + 1] = w[k] + total - n * a[k];
    return w;
}

inline std::int64_t minimum(const std::vector<std::int64_t>& sums) {
    return sums.empty() ? 0 : *std::min_element(sums.begin(), sums.end());
}

inline std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// What a scan carried modulo 2^32 must print: each rotation's sum reduced, then the smallest.
inline std::int64_t wrapped_minimum(const std::vector<std::int64_t>& sums) {
    std::int64_t best = sums.empty() ? 0 : wrap32(sums[0]);
    for (std::int64_t s : sums) best = std::min<std::int64_t>(best, wrap32(s));
    return best;
}

// The rotation the step search settles on, from the precomputed sums.
inline std::int64_t step_search_result(const std::vector<std::int64_t>& sums) {
    const auto n = static_cast<std::int64_t>(sums.size());
    if (n == 0) return 0;
    std::int64_t idx = 0;
    for (int e = 20; e >= 0; --e) {
        const std::int64_t s = std::int64_t{1} << e, plus = (idx + s) % n, minus = ((idx - s) % n + n) % n;
        const std::int64_t d = sums[plus] < sums[idx] ? plus : idx;
        idx = sums[minus] < sums[d] ? minus : d;
    }
    return sums[idx];
}

// Smallest sum among the rotations ending with one of the `count` largest values or starting with
// one of the `count` smallest. Well defined only when the values are distinct or n <= count.
inline std::int64_t candidate_minimum(const values& a, const std::vector<std::int64_t>& sums, std::size_t count = 1001) {
    const std::size_t n = a.size();
    if (n == 0) return 0;
    std::vector<std::size_t> by_value(n);
    std::iota(by_value.begin(), by_value.end(), 0);
    std::sort(by_value.begin(), by_value.end(), [&](std::size_t x, std::size_t y) { return a[x] < a[y]; });
    std::set<std::size_t> rotations;
    for (std::size_t t = 0; t < std::min(n, count); ++t) {
        rotations.insert((by_value[n - 1 - t] + 1) % n);
        rotations.insert(by_value[t]);
    }
    std::int64_t best = sums[*rotations.begin()];
    for (std::size_t k : rotations) best = std::min(best, sums[k]);
    return best;
}

inline values random_values(std::mt19937_64& rng, std::size_t n, std::int64_t lo, std::int64_t hi) {
    values a(n);
    std::uniform_int_distribution<std::int64_t> v(lo, hi);
    for (auto& x : a) x = v(rng);
    return a;
}

// n distinct values of magnitude up to `bound`, in random order.
inline values distinct_values(std::mt19937_64& rng, std::size_t n, std::int64_t bound) {
    std::set<std::int64_t> seen;
    values a;
    std::uniform_int_distribution<std::int64_t> v(-bound, bound);
    while (a.size() < n)
        if (std::int64_t x = v(rng); seen.insert(x).second) a.push_back(x);
    return a;
}

}  // namespace rotation_testing
