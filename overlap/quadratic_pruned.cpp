// Exact overlap-pair solver comparing pairs letter by letter in decreasing length order, stopping
// once no remaining pair can beat the best; most pairs cost a few comparisons, the worst case O(n^2 L).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"

namespace {

using overlap::write_answer;

std::int32_t common_prefix(const std::string& x, const std::string& y) {
    const std::size_t m = std::min(x.size(), y.size());
    std::size_t k = 0;
    while (k < m && x[k] == y[k]) ++k;
    return static_cast<std::int32_t>(k);
}

void solve() {
    const auto n = drv::read_size<std::int32_t>("string count");
    std::vector<std::string> A, B;
    // Grown string by string: a count beyond the tokens given stops at the missing one, unallocated.
    for (std::int32_t j = 0; j < n; ++j) {
        drv::read_letters(A.emplace_back());
        B.emplace_back(A[j].rbegin(), A[j].rend());
    }
    if (n == 2) {
        const std::int32_t v = (A[0].front() == A[1].back() ? common_prefix(A[0], B[1]) : 0) +
                               (A[1].front() == A[0].back() ? common_prefix(A[1], B[0]) : 0);
        write_answer(v, 0, 1);
        return;
    }
    if (n < 1) {
        write_answer(0, 0, 1);
        return;
    }

    auto len = [&](std::int32_t j) { return static_cast<std::int64_t>(A[j].size()); };
    std::int64_t u = 0;
    for (std::int32_t j = 0; j < n; ++j) u = std::max(u, len(j));
    std::vector<std::int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) { return len(x) > len(y); });

    // A pair's measure is at most twice the shorter length, and lengths only fall along order.
    std::int32_t best = 0, best_h = 0, best_m = 1;
    const std::int64_t U = 2 * u;
    for (std::int32_t k = 1; k < n; ++k) {
        const std::int32_t h = order[k - 1];
        if (2 * len(h) <= best) break;
        for (std::int32_t idx = k; idx < n; ++idx) {
            const std::int32_t m = order[idx];
            if (2 * len(m) <= best) break;
            // A non-empty part needs the first letter of one string to be the last of the other.
            const bool c1 = A[h].front() == A[m].back(), c2 = A[h].back() == A[m].front();
            if ((c1 + c2) * len(m) <= best) continue;
            std::int32_t v = c1 ? common_prefix(A[h], B[m]) : 0;
            if (c2) {
                if (c1 && v + len(m) <= best) continue;
                v += common_prefix(A[m], B[h]);
            }
            if (v > best) {
                best = v;
                best_h = h;
                best_m = m;
                if (best >= U) goto done;
            }
        }
    }
done:
    write_answer(best, best_h, best_m);
}

}  // namespace

int main() {
    return drv::run(drv::mode::fast, [] {
        std::int32_t t;
        if (!(std::cin >> t)) return;  // no count: no output, status 0
        drv::count_down(t, solve);
    });
}
