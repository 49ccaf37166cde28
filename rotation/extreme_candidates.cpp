// Rotation weighted-sum task by candidate rotations only: those ending with one of the 1001
// largest values or starting with one of the 1001 smallest, each summed directly in 64 bits.
// Exact up to n = 1001; O(n log n + 2002 n) per test.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <numeric>
#include <vector>

#include "driver/driver.hpp"
#include "rotation/contract.hpp"

namespace {

constexpr std::int32_t candidates = 1001;

std::vector<std::int32_t> a, order, w;
std::int64_t best;

// Sum over j of w[(shift + j) mod n] a[j]: the rotation that puts a[j] at position (shift + j) mod n.
std::int64_t weighted(std::int64_t shift) {
    const auto n = static_cast<std::int64_t>(a.size());
    std::int64_t sum = 0;
    for (std::int64_t j = 0; j < n; ++j)
        sum = rotation::wrap_add(sum, std::int64_t{w[(shift + j) % n]} * std::int64_t{a[j]});
    return sum;
}

void solve() {
    a = rotation::read_test<std::int32_t, std::int32_t>();
    const auto n = static_cast<std::int32_t>(a.size());
    if (n == 0) {
        std::cout << 0 << std::endl;
        return;
    }
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [](std::int32_t x, std::int32_t y) { return a[x] > a[y]; });
    w.resize(n);
    for (std::int32_t i = 0; i < n; ++i) w[i] = n - i;
    best = std::numeric_limits<std::int64_t>::max();
    const std::int32_t passes = std::min(n, candidates);
    for (std::int32_t t = 0; t < passes; ++t) {
        const std::int32_t c = order[t];  // a[c] last, at weight 1
        best = std::min(best, weighted(std::int64_t{n} - 1 - c));
    }
    for (std::int32_t t = 0; t < passes; ++t) {
        const std::int32_t d = order[n - 1 - t];  // a[d] first, at weight n
        best = std::min(best, weighted(std::int64_t{n} - d));
    }
    std::cout << best << std::endl;
}

}  // namespace

int main() {
    return drv::run(drv::mode::fast, [] { drv::count_down(drv::read<std::int32_t>("the test count"), solve); });
}
