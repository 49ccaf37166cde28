// Radical-range solvers over per-number prime lists: a linear sieve keeps rad(n) and the distinct
// primes of every n <= 1000007 (about a million small lists, built once at start-up); a query
// divides the primes of a and b out of x and enumerates the multiples of the rest over P.
// Build constants: STREAM_MODE (plain or fast) and FILTERED (1: global tables, req, and only
// values whose radical divides x are recorded).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "driver/driver.hpp"
#include "radical/contract.hpp"

#ifndef STREAM_MODE
#error "STREAM_MODE (plain or fast) comes from the variant table"
#endif
#ifndef FILTERED
#error "FILTERED (0 or 1) comes from the variant table"
#endif

namespace {

constexpr std::int64_t M = 1000007;  // product limit and outer bound of the sieve
constexpr std::size_t SIZE = 1000008;

using list = std::vector<std::int64_t>;

// rads[n] = rad(n); drads[n] = the distinct primes of n, largest first.
void build(list& spf, list& rads, std::vector<list>& drads, list& primes) {
    radical::linear_sieve(
        M, M, spf, primes,
        [&](std::int64_t p) {
            rads[p] = p;
            drads[p] = {p};
        },
        [&](std::int64_t n, std::int64_t i, std::int64_t p) {
            const bool new_prime = p != spf[i];
            list& d = drads[n];
            d.reserve(drads[i].size() + new_prime);  // one allocation per list
            d.assign(drads[i].begin(), drads[i].end());
            if (new_prime) d.push_back(p);
            rads[n] = new_prime ? p * rads[i] : rads[i];
        });
}

// x' = x without the primes of a and b that divide it; false when the query is answered -1 -1.
// A prime of a or b missing from x is not noticed here: that is this family's known fault.
bool reduce(const radical::query& q, const std::vector<list>& drads, std::int64_t& xq) {
    xq = q.x;
    bool squared = false;
    for (std::int64_t n : {q.a, q.b})
        for (std::int64_t p : drads[n]) {
            if (xq % (p * p) == 0) squared = true;
            while (xq % p == 0) xq /= p;
        }
    if (q.b < xq || squared) return false;
    for (std::int64_t p : drads[xq])
        if (xq % (p * p) == 0) return false;
    return true;
}

// Sorted candidate primes, repeats kept: a prime of a may come again through b / g.
list candidates(const radical::query& q, std::int64_t xq, const list& rads, const std::vector<list>& drads) {
    const std::int64_t g = std::gcd(rads[q.a], rads[q.b]);
    list P;
    for (std::int64_t n : {q.a, q.b / g, xq}) P.insert(P.end(), drads[n].begin(), drads[n].end());
    std::sort(P.begin(), P.end());
    return P;
}

// Values reach every table as indices: a and b are checked, and x >= 1 keeps x' in 1..b.
radical::query read_checked() {
    const radical::query q = radical::read_query();
    radical::require_within("x", q.x, 1, INT64_MAX);
    radical::require_within("a", q.a, 0, M);
    radical::require_within("b", q.b, 0, M);
    return q;
}

#if FILTERED

list spf(SIZE, 0), rads(SIZE, 1);
std::vector<list> drads(SIZE);
std::int64_t a, c, L;
std::int64_t MIN, MAX;
list pr;

void req(std::int64_t v, std::size_t idx) {
    if (a < v && v < c && L % rads[v] == 0) {
        MIN = std::min(MIN, v);
        MAX = std::max(MAX, v);
    }
    for (std::size_t i = idx; i < pr.size(); ++i) {
        if (v * pr[i] > c) break;
        req(v * pr[i], i);
    }
}

void answer() {
    const radical::query q = read_checked();
    std::int64_t xq;
    if (!reduce(q, drads, xq)) return radical::write_none();
    a = q.a;
    c = q.b;
    L = q.x;
    pr.clear();
    const list P = candidates(q, xq, rads, drads);
    pr.insert(pr.end(), P.begin(), P.end());
    MIN = 1000000000000000000;
    MAX = -1;
    req(xq, 0);
    if (MAX == -1) return radical::write_none();
    radical::write_answer(MIN, MAX);
}

#else

void answer(const list& rads, const std::vector<list>& drads) {
    const radical::query q = read_checked();
    std::int64_t xq;
    if (!reduce(q, drads, xq)) return radical::write_none();
    const list P = candidates(q, xq, rads, drads);
    const std::int64_t a = q.a, b = q.b;
    list found;
    // P travels by value, copied on every call.
    auto rec = [&](auto& self, std::int64_t v, list P, std::size_t idx) -> void {
        if (a < v && v < b) found.push_back(v);
        for (std::size_t i = idx; i < P.size(); ++i) {
            if (v * P[i] > b) break;
            self(self, v * P[i], P, i);
        }
    };
    rec(rec, xq, P, 0);
    if (found.empty()) return radical::write_none();
    const auto [lo, hi] = std::minmax_element(found.begin(), found.end());
    radical::write_answer(*lo, *hi);
}

#endif

}  // namespace

int main() {
    return drv::run(drv::mode::STREAM_MODE, [] {
#if FILTERED
        list primes;
        build(spf, rads, drads, primes);
        drv::ascending(drv::read<std::int64_t>("the test count"), answer);
#else
        list spf(SIZE, 0), rads(SIZE, 1);
        std::vector<list> drads(SIZE);
        list primes;
        build(spf, rads, drads, primes);
        drv::ascending(drv::read<std::int64_t>("the test count"), [&] { answer(rads, drads); });
#endif
    });
}
