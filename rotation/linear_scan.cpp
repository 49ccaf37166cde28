// Rotation weighted-sum task by the exact recurrence W(k+1) = W(k) + S - n a(k), carried in
// 32-bit two's complement that wraps modulo 2^32, so large sums give wrong answers. O(n) per test.
#include <cstdint>
#include <iostream>
#include <vector>

#include "driver/driver.hpp"
#include "rotation/contract.hpp"

namespace {

using rotation::wrap_add;
using rotation::wrap_mul;
using rotation::wrap_sub;

void solve() {
    const std::vector<std::int32_t> a = rotation::read_test<std::int32_t, std::int32_t>();
    const auto n = static_cast<std::int32_t>(a.size());
    std::int32_t S = 0;
    for (std::int32_t x : a) S = wrap_add(S, x);
    std::int32_t W = 0;
    for (std::int32_t i = 0; i < n; ++i) W = wrap_add(W, wrap_mul(n - i, a[i]));
    std::int32_t best = W;
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        W = wrap_add(W, wrap_sub(S, wrap_mul(n, a[i])));
        if (best > W) best = W;
    }
    std::cout << best << '\n';
}

}  // namespace

int main() {
    return drv::run(drv::mode::plain, [] { drv::count_down(drv::read<std::int32_t>("the test count"), solve); });
}
