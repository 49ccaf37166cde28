// Test generator of the radical-range task: one test file on stdout, deterministic from the
// subcommand, its options and the seed. Every query has rad(a·b) dividing x. O(10^6) for the
// prime table, then a few bounded searches per query.
//
//   radical_gen random --queries Q --max-b B [--width W] --seed S   x = rad(a·b)·(new primes), then squared or replaced
//   radical_gen dense  --queries Q --seed S             a, b and x over the primes up to 47: many admissible d
//   radical_gen bigx   --queries Q --seed S             x near 10^18: rad(a·b) times a prime or two primes past 10^6, or rad(a·b·d)
//   radical_gen twin   --queries Q --seed S             twin primes a, b = a + 2 near 10^6, x = 2·a·b: long smooth scans
//   radical_gen gap    --queries Q --min-gap G --seed S primes a < b over 900000 at least G apart, x = 2·a·b, no answer: long exhaustive scans
//   radical_gen deep   --queries Q --min-gap G --seed S the same a, b with x = a·b·p, p the first prime past their middle: the one answer is "p p"
//   radical_gen fault  --kind square|shared --queries Q --max-b B [--width W] --seed S    one fault per query
//   radical_gen edge                                    hand-made cases
//
// --width W keeps b - a <= W, so that the scans from both ends stay short.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "radical/limits.hpp"
#include "toolkit/gen_util.hpp"

namespace {

using i64 = std::int64_t;
using radical::limits::max_ab;
using radical::limits::max_queries;
using radical::limits::max_x;

using gen_util::fail;
using gen_util::option;
using gen_util::word;

struct query {
    i64 x, a, b;
};

// The shared draw, refusing an empty range: a command line that empties one stops cleanly.
i64 uniform(std::mt19937_64& rng, i64 lo, i64 hi) {
    if (lo > hi) fail("empty range " + std::to_string(lo) + ".." + std::to_string(hi));
    return gen_util::uniform(rng, lo, hi);
}

i64 query_count() {
    const i64 q = option("queries");
    if (q < 1 || q > max_queries) fail("--queries outside 1.." + std::to_string(max_queries));
    return q;
}

// Smallest prime factors up to max_ab.
const std::vector<std::int32_t>& spf() {
    static const std::vector<std::int32_t> t = [] {
        std::vector<std::int32_t> s(max_ab + 1, 0);
        for (i64 i = 2; i <= max_ab; ++i)
            if (s[i] == 0)
                for (i64 j = i; j <= max_ab; j += i)
                    if (s[j] == 0) s[j] = static_cast<std::int32_t>(i);
        return s;
    }();
    return t;
}

bool is_prime_small(i64 n) { return n >= 2 && n <= max_ab && spf()[n] == n; }

// Distinct primes of 1 <= n <= max_ab, increasing.
std::vector<i64> primes_of(i64 n) {
    std::vector<i64> ps;
    while (n > 1) {
        const i64 p = spf()[n];
        ps.push_back(p);
        while (n % p == 0) n /= p;
    }
    return ps;
}

// The distinct primes of a and of b together, increasing.
std::vector<i64> primes_of_ab(i64 a, i64 b) {
    std::vector<i64> ps = primes_of(a), pb = primes_of(b);
    ps.insert(ps.end(), pb.begin(), pb.end());
    std::sort(ps.begin(), ps.end());
    ps.erase(std::unique(ps.begin(), ps.end()), ps.end());
    return ps;
}

i64 rad(i64 n) {
    i64 r = 1;
    for (i64 p : primes_of(n)) r *= p;
    return r;
}

bool squarefree(i64 n) { return n >= 1 && rad(n) == n; }

// rad(a·b) for a, b <= max_ab: at most 10^12.
i64 rad_ab(i64 a, i64 b) { return std::lcm(rad(a), rad(b)); }

bool fits(i64 x, i64 factor) { return static_cast<__int128>(x) * factor <= max_x; }

i64 pick(std::mt19937_64& rng, const std::vector<i64>& v) { return v[uniform(rng, 0, static_cast<i64>(v.size()) - 1)]; }

// A prime in [lo, hi] (hi <= max_ab), drawn uniformly among the integers until one is prime.
i64 prime_in(std::mt19937_64& rng, i64 lo, i64 hi) {
    for (int attempt = 0; attempt < 100000; ++attempt)
        if (const i64 n = uniform(rng, lo, hi); is_prime_small(n)) return n;
    fail("no prime in " + std::to_string(lo) + ".." + std::to_string(hi));
}

// Deterministic Miller-Rabin for 64-bit n (these bases decide every n < 3.3·10^24).
std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % m);
}
std::uint64_t pow_mod(std::uint64_t b, std::uint64_t e, std::uint64_t m) {
    std::uint64_t r = 1;
    for (b %= m; e; e >>= 1, b = mul_mod(b, b, m))
        if (e & 1) r = mul_mod(r, b, m);
    return r;
}
bool is_prime(std::uint64_t n) {
    if (n < 2) return false;
    for (std::uint64_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41})
        if (n % p == 0) return n == p;
    std::uint64_t d = n - 1;
    int s = 0;
    for (; d % 2 == 0; d /= 2) ++s;
    for (std::uint64_t base : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}) {
        std::uint64_t x = pow_mod(base, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; ++r) composite = (x = mul_mod(x, x, n)) != n - 1;
        if (composite) return false;
    }
    return true;
}

i64 big_prime_in(std::mt19937_64& rng, i64 lo, i64 hi) {
    for (int attempt = 0; attempt < 100000; ++attempt)
        if (const i64 n = uniform(rng, lo, hi); is_prime(static_cast<std::uint64_t>(n))) return n;
    fail("no prime found");
}

// The whole file; refuses what the validator would refuse, so every command line yields a valid test.
void write(const std::vector<query>& qs) {
    gen_util::refuse_unused_options();
    if (qs.empty() || static_cast<i64>(qs.size()) > max_queries) fail("query count out of range");
    std::string out = std::to_string(qs.size()) + "\n";
    for (const auto& q : qs) {
        if (q.x < 1 || q.x > max_x || q.a < 1 || q.a > max_ab || q.b < 1 || q.b > max_ab) fail("value out of range");
        if (!radical::limits::primes_of_ab_divide_x(q.x, q.a, q.b)) fail("a prime of a or b does not divide x");
        out += std::to_string(q.x) + " " + std::to_string(q.a) + " " + std::to_string(q.b) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// --width, or B when it is not given.
i64 width(i64 B) {
    const i64 w = gen_util::given("width") ? option("width") : B;
    if (w < 2) fail("--width below 2");
    return w;
}

// a < b, both in [1, B], 2 <= b - a <= W.
std::pair<i64, i64> ordered_pair(std::mt19937_64& rng, i64 B, i64 W) {
    const i64 a = uniform(rng, 1, B - 2);
    return {a, uniform(rng, a + 2, std::min(B, a + W))};
}

// Mostly valid queries: x = rad(a·b)·q with q a product of new primes below b; then one tenth each
// multiplies in a prime of a, of b or of q, or replaces x by another multiple of rad(a·b).
void random_tests() {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count(), B = option("max-b"), W = width(B);
    if (B < 3 || B > max_ab) fail("--max-b outside 3..10^6");
    static const std::vector<i64> small = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};
    std::vector<query> qs;
    while (static_cast<i64>(qs.size()) < n) {
        i64 a = uniform(rng, 1, B), b = std::clamp(a + uniform(rng, -W, W), i64{1}, B);
        const i64 order = uniform(rng, 0, 19);
        if (order < 16 && a > b) std::swap(a, b);
        if (order == 16) b = std::min(a + uniform(rng, 0, 1), B);  // a + 1 >= b
        const i64 R = rad_ab(a, b);
        i64 q = 1;
        for (i64 k = uniform(rng, 0, 2); k > 0; --k) {
            const i64 p = uniform(rng, 0, 1) ? pick(rng, small) : prime_in(rng, 2, std::max<i64>(b, 2));
            if (R % p != 0 && q % p != 0 && q * p < b) q *= p;
        }
        i64 x = R * q;
        auto times_prime_of = [&](i64 m) {
            if (m > 1 && m <= max_ab)
                if (const i64 p = pick(rng, primes_of(m)); fits(x, p)) x *= p;
        };
        switch (uniform(rng, 0, 9)) {
            case 0: times_prime_of(a); break;
            case 1: times_prime_of(b); break;
            case 2: times_prime_of(q); break;
            case 3: x = R * uniform(rng, 1, std::max<i64>(1, std::min(3 * B, max_x / R))); break;
            case 4: x = R * uniform(rng, 1, max_x / R); break;
            default: break;
        }
        qs.push_back({x, a, b});
    }
    write(qs);
}

// a and b are products of primes up to 47, so rad(a·b) holds many small primes and (a, b) many
// of their products; q adds at most two more small primes and stays small.
void dense_tests() {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count();
    static const std::vector<i64> small = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
    auto smooth_below = [&](i64 bound) {
        i64 v = 1;
        for (int i = 0; i < 60; ++i)
            if (const i64 p = pick(rng, small); v * p <= bound) v *= p;
        return v;
    };
    std::vector<query> qs;
    while (static_cast<i64>(qs.size()) < n) {
        const i64 a = smooth_below(uniform(rng, 1, 50000)), b = smooth_below(max_ab);
        if (a + 1 >= b) continue;
        const i64 R = rad_ab(a, b);
        i64 q = 1;
        for (i64 k = uniform(rng, 0, 2); k > 0; --k)
            if (const i64 p = pick(rng, small); R % p != 0 && q % p != 0 && q * p < b / 100 && fits(R, q * p)) q *= p;
        if (!fits(R, q)) continue;
        qs.push_back({R * q, a, b});
    }
    write(qs);
}

// The generating solver's most expensive factorisations: x = rad(a·b) times a prime near
// 10^18 / rad(a·b) or times two primes past 10^6 (a, b <= 500 keep rad(a·b) <= 250000, so the
// cofactor left after a's and b's primes exceeds 10^12 and never splits), or rad(a·b·d) of three
// large numbers (a real answer) over a narrow interval.
void bigx_tests() {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count();
    std::vector<query> qs;
    for (i64 i = 0; i < n; ++i) {
        auto [a, b] = ordered_pair(rng, 500, 500);
        const i64 R = rad_ab(a, b), room = max_x / R;
        i64 x;
        switch (i % 3) {
            case 0: x = R * big_prime_in(rng, room - room / 1000, room); break;
            case 1: {
                i64 root = static_cast<i64>(std::sqrt(static_cast<double>(room)));
                while (root * root > room) --root;
                const i64 p = big_prime_in(rng, max_ab + 1, root);
                x = R * p * big_prime_in(rng, max_ab + 1, room / p);
                break;
            }
            default: {
                a = uniform(rng, 100000, max_ab - 2);
                b = uniform(rng, a + 2, std::min(max_ab, a + 2000));
                const i64 d = uniform(rng, a + 1, b - 1);
                x = std::lcm(rad_ab(a, b), rad(d));
            }
        }
        qs.push_back({x, a, b});
    }
    write(qs);
}

// Twin primes a, b = a + 2 with b >= 800000 and x = 2·a·b: nothing lies between them, but a scan
// for the largest smooth multiple of x' = 2 below b walks from (b - 1) / 2 down to the power of
// two below it, over 10^5 integers, before it finds that value outside (a, b).
void twin_tests() {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count();
    std::vector<query> qs;
    while (static_cast<i64>(qs.size()) < n)
        if (const i64 a = prime_in(rng, 800000, max_ab - 2); is_prime_small(a + 2)) qs.push_back({2 * a * (a + 2), a, a + 2});
    write(qs);
}

// Primes 900000 <= a < b at least G apart. a stays below the last prime under 10^6 by G, so that
// b's window (wider than any prime gap there) always holds a prime.
std::pair<i64, i64> prime_pair(std::mt19937_64& rng, i64 G) {
    constexpr i64 last_prime = 999983;
    const i64 a = prime_in(rng, 900000, last_prime - G);
    return {a, prime_in(rng, a + G, std::min(max_ab, a + G + G / 4 + 100))};
}

i64 gap_option() {
    const i64 G = option("min-gap");
    if (G < 2 || G > 50000) fail("--min-gap outside 2..50000");
    return G;
}

// Q queries over prime pairs (a, b) at least --min-gap apart, x made from each pair.
template <class X>
void prime_pair_tests(X x_of) {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count(), G = gap_option();
    std::vector<query> qs;
    while (static_cast<i64>(qs.size()) < n) {
        const auto [a, b] = prime_pair(rng, G);
        qs.push_back({x_of(a, b), a, b});
    }
    write(qs);
}

// x = 2·a·b: no d qualifies (d would have to be a power of two, and none lies past 2^19 = 524288),
// so the exhaustive scans test every integer of (a, b) from both ends, where trial division costs
// the most per candidate (up to sqrt(d) ≈ 1000 steps).
void gap_tests() {
    prime_pair_tests([](i64 a, i64 b) { return 2 * a * b; });
}

// x = a·b·p with p the first prime past the middle of (a, b): p is the only d (its square is far
// past 10^6), so each exhaustive scan walks half the interval from each end. A scan that gives up
// after an empty upward pass pays here what the two-sided scans pay, unlike on gap tests.
void deep_tests() {
    prime_pair_tests([](i64 a, i64 b) {
        i64 p = a + (b - a) / 2;
        while (!is_prime_small(p)) ++p;  // stops at b at the latest
        return a * b * p;
    });
}

// A squarefree m coprime to R with lo < m·f < hi, or 0 when a few draws find none.
i64 cofactor(std::mt19937_64& rng, i64 R, i64 f, i64 lo, i64 hi) {
    const i64 first = lo / f + 1, last = (hi - 1) / f;
    if (first > last) return 0;
    for (int attempt = 0; attempt < 50; ++attempt)
        if (const i64 m = uniform(rng, first, last); squarefree(m) && std::gcd(m, R) == 1) return m;
    return 0;
}

// One fault per query, each with an admissible-looking value inside (a, b) so that the faulty
// solver prints a pair where the answer is -1 -1:
//   square:  x = rad(a·b)·p·m for a prime p of exactly one of a and b (a < p·m < b);
//   shared:  the same with a prime p of both a and b.
void fault_tests() {
    std::mt19937_64 rng(option("seed"));
    const i64 n = query_count(), B = option("max-b"), W = width(B);
    const std::string kind = word("kind");
    if (kind != "square" && kind != "shared") fail("--kind is square or shared");
    if (B < 6 || B > max_ab) fail("--max-b outside 6..10^6");
    std::vector<query> qs;
    while (static_cast<i64>(qs.size()) < n) {
        const auto [a, b] = ordered_pair(rng, B, W);
        const i64 R = rad_ab(a, b);
        std::vector<i64> chosen;
        for (i64 p : primes_of_ab(a, b)) {
            const bool in_a = a % p == 0, in_b = b % p == 0;
            if ((kind == "square" && in_a != in_b) || (kind == "shared" && in_a && in_b))
                chosen.push_back(p);
        }
        if (chosen.empty()) continue;
        const i64 p = pick(rng, chosen);
        if (const i64 m = cofactor(rng, R, p, a, b); m && fits(R, p * m)) qs.push_back({R * p * m, a, b});
    }
    write(qs);
}

// Hand-made cases: the worked examples, empty ranges, x = 1, the bounds, the largest answers. The
// wide intervals all have answers near both ends, so the exhaustive scans stay short.
void edge_tests() {
    std::vector<query> qs = {
        {6, 2, 9},        {30, 2, 10},      {4, 2, 64},       {12, 2, 9},      {14, 2, 8},     {42, 2, 8},
        {8, 2, 64},       {66, 2, 9},       {12, 3, 16},      {36, 2, 9},      {2, 1, 2},      {1, 1, 1},
        {6, 2, 3},        {6, 3, 3},        {6, 9, 2},        {20, 1, 1000},   {10, 1, max_ab}, {10, max_ab, 1},
        {10, max_ab, max_ab}, {1111110, 999999, max_ab}, {max_x, 819200, max_ab}, {max_x, max_ab, max_ab},
        {30030, 1, max_ab}, {30030, 30030, max_ab}, {18888870, 2, 999999},
    };
    // rad(a·b·d) for the largest a, d, b: the largest x with an answer, and its neighbours.
    for (auto [a, d, b] : std::vector<std::array<i64, 3>>{{999979, 999980, 999983}, {999979, 999981, 999983},
                                                           {999998, 999999, 1000000}, {1, 999999, 1000000},
                                                           {999983, 999990, 999999}, {999980, 999983, 1000000}}) {
        const i64 x = std::lcm(rad_ab(a, b), rad(d));
        qs.push_back({x, a, b});
        qs.push_back({x, b, a});
        if (fits(x, 2) && b - a < 1000) qs.push_back({2 * x, a, b});  // not squarefree: both scans run in full
    }
    write(qs);
}

}  // namespace

int main(int argc, char** argv) {
    return gen_util::run(argc, argv, "radical_gen",
                         {{"random", random_tests},
                          {"dense", dense_tests},
                          {"bigx", bigx_tests},
                          {"twin", twin_tests},
                          {"gap", gap_tests},
                          {"deep", deep_tests},
                          {"fault", fault_tests},
                          {"edge", edge_tests}});
}
