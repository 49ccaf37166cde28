// Radical-range solver: q = x / lcm(rad a, rad b) must be squarefree and below b; the multiples of
// q over the primes of a, q and b are generated depth-first. x itself is never checked for being
// squarefree, so a q that shares a prime with a or b still yields values. One call per value and
// remaining index.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <numeric>
#include <iostream>
#include <set>
#include <utility>

#include "driver/driver.hpp"
#include "radical/contract.hpp"

namespace {

constexpr std::int64_t N = 1001000;  // lp covers 0..1000999

std::int64_t lp[N];
std::int64_t G, A, C;  // x, a, b of the query
std::int64_t k;
std::int64_t pr[52];
std::int64_t MIA, MAA;

void init() {
    for (std::int64_t n = 0; n < N; ++n) lp[n] = n;
    for (std::int64_t i = 2; i * i <= N - 1; ++i) {
        if (lp[i] != i) continue;
        for (std::int64_t j = i * i; j < N; j += i) lp[j] = std::min(lp[j], i);
    }
}

void factor(std::int64_t n, std::set<std::int64_t>& S) {
    assert(n >= 1 && n < N);
    while (n != 1) {
        S.insert(lp[n]);
        n /= lp[n];
    }
}

std::int64_t factorp(std::int64_t n) {
    std::set<std::int64_t> S;
    factor(n, S);
    std::int64_t r = 1;
    for (std::int64_t p : S) r *= p;
    return r;
}

// A product not below C is passed on and returns at once.
void dfs(std::int64_t v, std::int64_t i) {
    for (std::int64_t j = i; j != k && v < C; ++j) {
        if (A < v) {
            MIA = std::min(MIA, v);
            MAA = std::max(MAA, v);
        }
        dfs(v * pr[j], j);
    }
}

std::pair<std::int64_t, std::int64_t> solve() {
    MIA = 1000000000;
    MAA = -1000000000;
    const std::int64_t ra = factorp(A), rc = factorp(C);
    const std::int64_t L = ra * rc / std::gcd(ra, rc);
    if (G % L != 0) return {-1, -1};
    const std::int64_t q = G / L;
    // q >= C is tested first: a large q is never looked up in lp.
    if (q >= C || factorp(q) != q) return {-1, -1};
    std::set<std::int64_t> S;
    factor(A, S);
    factor(q, S);
    factor(C, S);
    assert(S.size() <= 52);
    k = 0;
    for (std::int64_t p : S) pr[k++] = p;
    dfs(q, 0);
    return {MIA == 1000000000 ? -1 : MIA, MAA == -1000000000 ? -1 : MAA};
}

}  // namespace

int main() {
    return drv::run(drv::mode::plain, [] {
        init();
        drv::count_down(drv::read<std::int64_t>("the test count"), [] {
            const radical::query q = radical::read_query();
            // a, b and q index lp; x >= 1 keeps q >= 1 (lp[0] = 0 would divide by zero).
            radical::require_within("x", q.x, 1, INT64_MAX);
            radical::require_within("a", q.a, 1, N - 1);
            radical::require_within("b", q.b, 1, N - 1);
            G = q.x;
            A = q.a;
            C = q.b;
            const auto [lo, hi] = solve();
            std::cout << lo << ' ' << hi << '\n';
        });
    });
}
