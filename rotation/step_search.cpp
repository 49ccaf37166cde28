// Rotation weighted-sum task by a local search over the rotation index with steps 2^20 .. 1,
// each shifted sum evaluated directly in 64 bits. A heuristic: about 85 n multiply-adds per test,
// and it can stop at a rotation that is not the best.
#include <cstdint>
#include <iostream>
#include <vector>

#include "driver/driver.hpp"
#include "rotation/contract.hpp"

namespace {

using rotation::wrap_add;
using rotation::wrap_mul;

std::vector<std::int64_t> a;
std::int64_t n;

// Shifted sum of rotation k: a(j) stands at position (j - k) mod n and weighs n minus that.
std::int64_t f(std::int64_t k) {
    std::int64_t sum = 0;
    for (std::int64_t j = 0; j < n; ++j) sum = wrap_add(sum, wrap_mul(n - (j - k + n) % n, a[j]));
    return sum;
}

void solve() {
    a = rotation::read_test<std::int64_t, std::int64_t>();
    n = static_cast<std::int64_t>(a.size());
    if (n == 0) {
        std::cout << 0 << '\n';
        return;
    }
    std::int64_t idx = 0;
    for (int e = 20; e >= 0; --e) {
        const std::int64_t s = std::int64_t{1} << e;
        const std::int64_t plus = (idx + s) % n;
        const std::int64_t minus = (idx - s % n + n) % n;
        // Only a strictly smaller neighbour moves the index, and plus is tried before minus.
        const std::int64_t d = f(plus) < f(idx) ? plus : idx;
        idx = f(minus) < f(d) ? minus : d;
    }
    std::cout << f(idx) << '\n';
}

}  // namespace

int main() {
    return drv::run(drv::mode::plain, [] { drv::count_down(drv::read<std::int64_t>("the test count"), solve); });
}
