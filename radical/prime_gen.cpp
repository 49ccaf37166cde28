// Radical-range solver: x must be squarefree and divisible by R = lcm(rad a, rad b); the answer is
// then read off the multiples q·m (q = x / R) generated over the primes of x. A query costs the
// trial division of x by the primes up to sqrt(x), plus one generator call per value below b.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "driver/driver.hpp"
#include "radical/contract.hpp"

namespace {

constexpr std::int64_t N = 1000001;  // tables cover 0..1000000
constexpr std::int64_t LIMIT = 2000000000000000000;

std::vector<std::int64_t> rad(N);
std::vector<std::int64_t> primes;

// Eratosthenes; every prime multiplies itself into rad of each of its multiples.
void sieve() {
    std::fill(rad.begin(), rad.end(), 1);
    std::vector<bool> alive(N, true);
    alive[0] = alive[1] = false;
    for (std::int64_t i = 2; i < N; ++i) {
        if (!alive[i]) continue;
        primes.push_back(i);
        for (std::int64_t m = i; m < N; m += i) {
            alive[m] = false;
            rad[m] *= i;
        }
    }
}

// Saturates at LIMIT instead of overflowing.
std::int64_t lcm(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    const std::int64_t g = std::gcd(a, b);
    if (LIMIT / (a / g) < b) return LIMIT;
    return b * (a / g);
}

void record(std::int64_t v, std::int64_t& lo, std::int64_t& hi) {
    if (lo == -1 || v < lo) lo = v;
    if (hi == -1 || hi < v) hi = v;
}

// Every product of P's primes from index idx on, times v; a product is formed only below b.
void gen(std::size_t idx, std::int64_t v, std::int64_t a, std::int64_t b, const std::vector<std::int64_t>& P,
         std::int64_t& lo, std::int64_t& hi) {
    if (a < v && v < b) record(v, lo, hi);
    for (std::size_t i = idx; i < P.size(); ++i) {
        if ((b - 1) / P[i] < v) break;
        gen(i, v * P[i], a, b, P, lo, hi);
    }
}

// Distinct prime factors of x, increasing; a cofactor above 10^12 may stay unsplit.
std::vector<std::int64_t> prime_factors(std::int64_t x) {
    std::vector<std::int64_t> P;
    std::int64_t r = x;
    for (std::int64_t p : primes) {
        if (p * p > r) break;
        if (r % p != 0) continue;
        P.push_back(p);
        while (r % p == 0) r /= p;
    }
    if (r >= 2) P.push_back(r);
    return P;
}

// rad(x) when it stays within 2·10^18, else -1.
std::int64_t product(const std::vector<std::int64_t>& P) {
    std::int64_t c = 1;
    for (std::int64_t f : P) {
        if (static_cast<long double>(f) * c > 2e18L) return -1;
        c *= f;
    }
    return c;
}

void solve() {
    const auto [x, a, b] = radical::read_query();
    radical::require_within("a", a, 0, N - 1);
    radical::require_within("b", b, 0, N - 1);
    const std::vector<std::int64_t> P = prime_factors(x);
    if (product(P) != x) return radical::write_none();
    const std::int64_t R = lcm(rad[a], rad[b]);
    if (x % R != 0) return radical::write_none();
    const std::int64_t q = x / R;
    if (q >= b) return radical::write_none();
    std::int64_t lo = -1, hi = -1;
    if (a < q) record(q, lo, hi);
    for (std::size_t i = 0; i < P.size(); ++i) {
        if ((b - 1) / P[i] < q) break;
        gen(i, q * P[i], a, b, P, lo, hi);
    }
    radical::write_answer(lo, hi);
}

}  // namespace

int main() { return drv::each_test_wide_count(solve, sieve); }
