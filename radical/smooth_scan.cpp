// Radical-range solvers that validate x prime by prime, then scan one integer at a time for the
// largest and the smallest smooth cofactor. Each scan step costs one division per collected prime,
// but a scan can run for nearly b steps when only large primes were collected.
// Build constant: MEMBERSHIP_CHECK (1: x' may not repeat a prime of a or b; 0 omits that test,
// so an x holding the square of a prime of exactly one of a and b slips through).
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "driver/driver.hpp"
#include "radical/contract.hpp"

#ifndef MEMBERSHIP_CHECK
#error "MEMBERSHIP_CHECK (0 or 1) comes from the variant table"
#endif

namespace {

constexpr std::int32_t N = 1000000;

// A prime factor of n for 2 <= n <= N: the last prime p with p·p <= n dividing n, or n itself.
std::int32_t min_pr[1000008];

void sieve() {
    std::fill(min_pr, min_pr + N + 1, -1);
    for (std::int32_t i = 2; i <= N; ++i) {
        if (min_pr[i] != -1) continue;
        min_pr[i] = i;
        if (static_cast<double>(i) * i <= 1e6 && i * i <= N)
            for (std::int32_t j = i * i; j <= N; j += i) min_pr[j] = i;
    }
}

bool contains(const std::vector<std::int32_t>& used, std::int32_t p) {
    return std::find(used.begin(), used.end(), p) != used.end();
}

bool smooth(std::int32_t t, const std::vector<std::int32_t>& used) {
    assert(t >= 1);
    for (std::int32_t p : used)
        while (t % p == 0) t /= p;
    return t == 1;
}

// Every value the scans form stays below b <= 10^6, so 32 bits hold the numbers printed.
void answer() {
    const radical::query q = radical::read_query();
    // a, b, and x' (a divisor of x) index min_pr; 0 and negative values would loop on its -1 entries.
    radical::require_within("x", q.x, 1, INT64_MAX);
    radical::require_within("a", q.a, 1, N);
    radical::require_within("b", q.b, 1, N);
    const auto a = static_cast<std::int32_t>(q.a), b = static_cast<std::int32_t>(q.b);
    std::int64_t xq = q.x;
    std::vector<std::int32_t> used;

    bool failed = false;
    for (std::int32_t c = a; c != 1;) {
        const std::int32_t p = min_pr[c];
        used.push_back(p);
        if (xq % p == 0) xq /= p;
        else failed = true;
        while (c % p == 0) c /= p;
    }
    if (failed) return radical::write_none();

    for (std::int32_t f = b; f != 1;) {
        const std::int32_t p = min_pr[f];
        const bool divides = xq % p == 0, seen = contains(used, p);
        if (!divides && !seen) return radical::write_none();
        if (divides && seen) return radical::write_none();  // p·p divides x
        if (divides) {
            xq /= p;
            used.push_back(p);
        }
        while (f % p == 0) f /= p;
    }
    if (xq >= b) return radical::write_none();

    const auto x1 = static_cast<std::int32_t>(xq);
    for (std::int32_t h = x1; h != 1;) {
        const std::int32_t p = min_pr[h];
        if (MEMBERSHIP_CHECK && contains(used, p)) return radical::write_none();
        used.push_back(p);
        int count = 0;
        for (; h % p == 0; h /= p) ++count;
        if (count != 1) return radical::write_none();
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    std::int32_t l = (b - 1) / x1;
    while (!smooth(l, used)) --l;
    const std::int32_t hi = x1 * l;
    if (a >= hi) return radical::write_none();
    std::int32_t t = a / x1 + 1;
    while (!smooth(t, used)) ++t;
    radical::write_answer(x1 * t, hi);
}

}  // namespace

int main() {
    return drv::run(drv::mode::fast, [] {
        const auto t = drv::read<std::int32_t>("the test count");
        sieve();
        drv::count_down(t, answer);
    });
}
