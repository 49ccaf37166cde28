// Radical-range solvers that test the contract literally: d = a+1, a+2, ... up to the first d with
// rad(a·b·d) = x, and d = b-1, b-2, ... down to the first such d. Up to 2(b - a) factorisations per
// query, through a sieve table or by trial division (up to sqrt(d) steps each).
// Build constant FACTOR: SIEVE (table min_d, 64-bit), TRIAL (function min_d, 64-bit) or TRIAL_INT
// (rad() in 32-bit integers for a, b and the candidates; only the products are 64-bit).
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iostream>
#include <set>
#include <vector>

#include "driver/driver.hpp"
#include "radical/contract.hpp"

#define SIEVE 1
#define TRIAL 2
#define TRIAL_INT 3
#if !defined(FACTOR) || (FACTOR != SIEVE && FACTOR != TRIAL && FACTOR != TRIAL_INT)
#error "FACTOR (SIEVE, TRIAL or TRIAL_INT) comes from the variant table"
#endif

namespace {

// Products of prime sets are formed modulo 2^64: exact inside the task's limits, and free of
// overflow on values far outside them.
std::int64_t times(std::int64_t u, std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(u) * static_cast<std::uint64_t>(v));
}

#if FACTOR == TRIAL_INT

using set32 = std::set<std::int32_t>;

// The primes of n and finally what is left of n (1 when n is fully split).
set32 rad(std::int32_t n) {
    set32 s;
    for (std::int32_t i = 2; std::int64_t{i} * i <= n; ++i) {
        if (n % i != 0) continue;
        s.insert(i);
        while (n % i == 0) n /= i;
    }
    s.insert(n);
    return s;
}

bool hits(std::int32_t d, const set32& A, const set32& B, std::int64_t x) {
    set32 U = rad(d);
    U.insert(A.begin(), A.end());
    U.insert(B.begin(), B.end());
    std::int64_t r = 1;
    for (std::int32_t p : U) r = times(r, p);
    return r == x;
}

void solve() {
    const radical::query q = radical::read_query();
    const auto a = static_cast<std::int32_t>(q.a), b = static_cast<std::int32_t>(q.b);  // low 32 bits
    const set32 A = rad(a), B = rad(b);
    if (a >= b) return radical::write_none();
    for (std::int32_t i = a + 1; i < b; ++i) {
        if (!hits(i, A, B, q.x)) continue;
        std::cout << i << ' ';
        for (std::int32_t j = b - 1; j > a; --j)
            if (hits(j, A, B, q.x)) {
                std::cout << j << '\n';
                return;
            }
        assert(!"the downward scan reaches the value the upward scan found");
    }
    radical::write_none();
}

#else

#if FACTOR == SIEVE

constexpr std::int64_t M = 1000009, E = 1000010;
std::vector<std::int64_t> min_d(E), primes;

void precalc() {
    radical::linear_sieve(M, E, min_d, primes, [](std::int64_t) {}, [](std::int64_t, std::int64_t, std::int64_t) {});
}

std::int64_t smallest_factor(std::int64_t n) { return min_d[n]; }

#else

// The smallest d >= 2 with d·d <= n dividing n, or n itself.
std::int64_t min_d(std::int64_t n) {
    for (std::int64_t d = 2; d <= n / d; ++d)
        if (n % d == 0) return d;
    return n;
}

std::int64_t smallest_factor(std::int64_t n) { return min_d(n); }

#endif

// Sets of primes are sorted vectors: at most 27 entries (9 each for a, b and a candidate below
// 2^31), so an insertion shifts a few words where a tree would allocate a node.
using prime_set = std::vector<std::int64_t>;

// Inserts p unless S holds it; true when p was new.
bool add(prime_set& S, std::int64_t p) {
    const auto at = std::lower_bound(S.begin(), S.end(), p);
    if (at != S.end() && *at == p) return false;
    S.insert(at, p);
    return true;
}

// The product of the primes of n missing from S. Every candidate works on its own copy of S, made
// in one buffer that keeps its capacity, so a candidate allocates nothing.
std::int64_t get_rad(std::int64_t n, const prime_set& S) {
    static prime_set copy;
    copy.assign(S.begin(), S.end());
    std::int64_t r = 1;
    while (n > 1) {
        const std::int64_t p = smallest_factor(n);
        n /= p;
        if (add(copy, p)) r = times(r, p);
    }
    return r;
}

void solve() {
    const auto [x, a, b] = radical::read_query();
#if FACTOR == SIEVE
    // a and b are factorised through min_d, and every candidate lies below b; a negative a would
    // scan about |a| candidates.
    radical::require_within("a", a, 0, M);
    radical::require_within("b", b, 0, M);
#else
    // Without a table nothing else bounds the scans: beyond 31 bits (or below 0) they would run
    // for hours to centuries.
    radical::require_within("a", a, 0, INT32_MAX);
    radical::require_within("b", b, 0, INT32_MAX);
#endif
    prime_set S;
    for (std::int64_t n : {a, b})
        while (n > 1) {
            const std::int64_t p = smallest_factor(n);
            add(S, p);
            n /= p;
        }
    std::int64_t c = 1;
    for (std::int64_t p : S) c = times(c, p);

    std::int64_t lo = -1, hi = -1;
    if (a < b) {  // keeps a + 1 and b - 1 in range
        for (std::int64_t d = a + 1; d < b; ++d)
            if (times(c, get_rad(d, S)) == x) {
                lo = d;
                break;
            }
        for (std::int64_t d = b - 1; d > a; --d)
            if (times(c, get_rad(d, S)) == x) {
                hi = d;
                break;
            }
    }
    radical::write_answer(lo, hi);
}

#endif

}  // namespace

#if FACTOR == SIEVE
int main() { return drv::each_test_wide_count(solve, drv::no_precalc{}, precalc); }
#elif FACTOR == TRIAL
int main() { return drv::each_test_wide_count(solve); }
#else
int main() { return drv::each_test(solve); }
#endif
