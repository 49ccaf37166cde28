// Rotation weighted-sum task, exact: the recurrence W(k+1) = W(k) + S - n a(k) over all rotations,
// carried in 128 bits so that no sum of 64-bit values over up to 2^31 positions can leave the range.
// O(n) per test.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "rotation/contract.hpp"

namespace {

using wide = __int128;

// Decimal form of a 128-bit value; the stream has no inserter for it.
std::string decimal(wide v) {
    const bool negative = v < 0;
    // Digits come off the value with its own sign, so the smallest value is never negated.
    std::string digits;
    do {
        const auto digit = static_cast<int>(v % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
        v /= 10;
    } while (v != 0);
    return negative ? "-" + digits : digits;
}

void solve() {
    const std::vector<std::int64_t> a = rotation::read_test<std::int64_t, std::int64_t>();
    const auto n = static_cast<wide>(a.size());
    if (a.empty()) {
        std::cout << 0 << '\n';
        return;
    }
    wide S = 0, W = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        S += a[i];
        W += (n - static_cast<wide>(i)) * a[i];
    }
    wide best = W;
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        W += S - n * a[i];
        if (W < best) best = W;
    }
    std::cout << decimal(best) << '\n';
}

}  // namespace

int main() {
    return drv::run(drv::mode::fast, [] { drv::count_down(drv::read<std::int64_t>("the test count"), solve); });
}
