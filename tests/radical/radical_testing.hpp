// Radical-range test kit: the ten deliverables with their limits and roles, the input format, the
// contract by brute force over d, a model of what each faulty family prints, and random queries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace radical_testing {

using i64 = std::int64_t;

struct query {
    i64 x, a, b;
};

struct answer {
    i64 lo = -1, hi = -1;
    bool operator==(const answer&) const = default;
};

inline std::string show(const query& q) {
    return "x=" + std::to_string(q.x) + " a=" + std::to_string(q.a) + " b=" + std::to_string(q.b);
}
inline std::string show(const answer& r) { return std::to_string(r.lo) + " " + std::to_string(r.hi); }

// The family whose answers a deliverable reproduces; contract = the task's exact answer.
enum class model { contract, enumeration, enumeration_filtered, smooth_wrong, dfs_wrong };

struct deliverable {
    const char* name;
    model role;
    i64 lowest, limit;  // the a and b its tables can hold
    bool needs_positive_x;
    bool count64, ascending;
};

inline constexpr i64 kMin = std::numeric_limits<i64>::min(), kMax = std::numeric_limits<i64>::max();

inline const std::vector<deliverable>& deliverables() {
    static const std::vector<deliverable> all = {
        {"radical_prime_gen", model::contract, 0, 1000000, false, true, false},
        {"radical_enum", model::enumeration, 0, 1000007, true, true, true},
        {"radical_enum_fast_io", model::enumeration, 0, 1000007, true, true, true},
        {"radical_enum_filtered", model::enumeration_filtered, 0, 1000007, true, true, true},
        {"radical_smooth_scan_slow", model::contract, 1, 1000000, true, false, false},
        {"radical_smooth_scan_wrong", model::smooth_wrong, 1, 1000000, true, false, false},
        {"radical_scan_sieve", model::contract, 0, 1000009, false, true, false},
        {"radical_scan_trial_slow", model::contract, 0, 2147483647, false, true, false},
        {"radical_scan_trial_int", model::contract, kMin, kMax, false, false, false},
        {"radical_dfs_wrong", model::dfs_wrong, 1, 1000999, true, true, false},
    };
    return all;
}

inline std::string format(const std::vector<query>& qs) {
    std::string s = std::to_string(qs.size()) + "\n";
    for (const auto& q : qs) s += std::to_string(q.x) + " " + std::to_string(q.a) + " " + std::to_string(q.b) + "\n";
    return s;
}

// Lines of exactly "lo hi"; a malformed line becomes {-2, -2} so that it never matches.
inline std::vector<answer> parse(const std::string& out) {
    std::vector<answer> r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        answer a;
        std::string rest;
        if (!(ls >> a.lo >> a.hi) || (ls >> rest) || line != std::to_string(a.lo) + " " + std::to_string(a.hi))
            a = {-2, -2};
        r.push_back(a);
    }
    return r;
}

// Smallest prime factors up to just past the largest table index (1000999).
inline constexpr i64 kSieve = 1001000;
inline const std::vector<std::int32_t>& spf() {
    static const std::vector<std::int32_t> t = [] {
        std::vector<std::int32_t> s(kSieve, 0);
        for (i64 i = 2; i < kSieve; ++i)
            if (s[i] == 0)
                for (i64 j = i; j < kSieve; j += i)
                    if (s[j] == 0) s[j] = static_cast<std::int32_t>(i);
        return s;
    }();
    return t;
}

// Distinct primes of 1 <= n (table below kSieve, trial division above; keep n small there).
inline std::vector<i64> primes_of(i64 n) {
    std::vector<i64> ps;
    if (n < kSieve) {
        while (n > 1) {
            const i64 p = spf()[n];
            ps.push_back(p);
            while (n % p == 0) n /= p;
        }
        return ps;
    }
    for (i64 p = 2; p <= n / p; ++p)
        if (n % p == 0) {
            ps.push_back(p);
            while (n % p == 0) n /= p;
        }
    if (n > 1) ps.push_back(n);
    return ps;
}

inline i64 product(const std::vector<i64>& ps) {
    i64 r = 1;
    for (i64 p : ps) r *= p;
    return r;
}
inline i64 rad(i64 n) { return product(primes_of(n)); }
inline bool squarefree(i64 n) { return n >= 1 && rad(n) == n; }
inline bool divides_all(i64 x, i64 n) {
    for (i64 p : primes_of(n))
        if (x % p != 0) return false;
    return true;
}

inline void note(answer& r, i64 d) {
    if (r.lo == -1) r.lo = d;
    r.hi = d;
}

// The task's answer, literally: every d in (a, b) with rad(a·b·d) = x. 1 <= a, b < kSieve.
inline answer brute(const query& q) {
    answer r;
    std::vector<i64> base = primes_of(q.a), pb = primes_of(q.b);
    base.insert(base.end(), pb.begin(), pb.end());
    for (i64 d = q.a + 1; d < q.b; ++d) {
        std::vector<i64> ps = base, pd = primes_of(d);
        ps.insert(ps.end(), pd.begin(), pd.end());
        std::sort(ps.begin(), ps.end());
        ps.erase(std::unique(ps.begin(), ps.end()), ps.end());
        if (product(ps) == q.x) note(r, d);
    }
    return r;
}

// The values q·m in (a, b) whose cofactor m has only primes p with allowed(p), and keep(q·m).
template <class Allowed, class Keep>
answer generated(const query& in, i64 q, Allowed allowed, Keep keep) {
    answer r;
    if (q < 1) return r;
    for (i64 d = (in.a / q + 1) * q; d < in.b; d += q) {
        const auto ps = primes_of(d / q);
        if (std::all_of(ps.begin(), ps.end(), allowed) && keep(d)) note(r, d);
    }
    return r;
}

inline bool any_of_primes(i64 n, auto pred) {
    const auto ps = primes_of(n);
    return std::any_of(ps.begin(), ps.end(), pred);
}

// What each family prints, derived from its rules rather than its steps. Small x (< 10^12).
inline answer expected(model m, const query& q) {
    const i64 x = q.x, a = q.a, b = q.b;
    auto always = [](i64) { return true; };
    auto in_ab = [&](i64 p) { return a % p == 0 || b % p == 0; };
    switch (m) {
        case model::contract:
            return brute(q);
        case model::dfs_wrong: {
            const i64 L = std::lcm(rad(a), rad(b));
            if (x % L != 0) return {};
            const i64 k = x / L;
            if (k >= b || !squarefree(k)) return {};
            return generated(q, k, [&](i64 p) { return in_ab(p) || k % p == 0; }, always);
        }
        case model::enumeration:
        case model::enumeration_filtered: {
            i64 xq = x;
            bool squared = false;
            for (i64 n : {a, b})
                for (i64 p : primes_of(n)) {
                    if (xq % (p * p) == 0) squared = true;
                    while (xq % p == 0) xq /= p;
                }
            if (squared || xq > b || !squarefree(xq)) return {};
            auto allowed = [&](i64 p) { return in_ab(p) || xq % p == 0; };
            if (m == model::enumeration) return generated(q, xq, allowed, always);
            return generated(q, xq, allowed, [&](i64 d) { return x % rad(d) == 0; });
        }
        case model::smooth_wrong: {
            for (i64 n : {a, b})
                if (!divides_all(x, n)) return {};
            for (i64 p : primes_of(a))
                if (b % p == 0 && x % (p * p) == 0) return {};
            const i64 xq = x / std::lcm(rad(a), rad(b));
            if (xq >= b || !squarefree(xq)) return {};
            return generated(q, xq, [&](i64 p) { return in_ab(p) || xq % p == 0; }, always);
        }
    }
    return {};
}

// Where each role promises the task's answer.
inline bool promises_contract(model m, const query& q) {
    switch (m) {
        case model::contract:
            return true;
        case model::enumeration:
        case model::enumeration_filtered:
            return divides_all(q.x, q.a) && divides_all(q.x, q.b);
        case model::smooth_wrong:
            return !any_of_primes(q.a * q.b, [&](i64 p) {
                return (q.a % p == 0) != (q.b % p == 0) && q.x % (p * p) == 0;
            });
        case model::dfs_wrong:
            return squarefree(q.x);
    }
    return false;
}

// Small queries, most with answers: x = rad(a·b)·(new primes), then squared, trimmed or replaced.
inline query random_query(std::mt19937_64& rng) {
    auto pick = [&](i64 lo, i64 hi) { return std::uniform_int_distribution<i64>(lo, hi)(rng); };
    i64 a = pick(1, 300), b = pick(1, 300);
    const int order = static_cast<int>(pick(0, 19));
    if (order < 16 && a > b) std::swap(a, b);        // mostly a < b
    if (order == 16) b = a + pick(0, 1);             // a + 1 >= b
    const i64 R = std::lcm(rad(a), rad(b));
    i64 q = 1;
    for (int k = static_cast<int>(pick(0, 2)); k > 0; --k) {
        static const i64 small[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};
        const i64 p = small[pick(0, 10)];
        if (R % p != 0 && q % p != 0 && q * p < b) q *= p;
    }
    i64 x = R * q;
    auto some_prime = [&](i64 n) {
        const auto ps = primes_of(n);
        return ps.empty() ? i64{2} : ps[pick(0, static_cast<i64>(ps.size()) - 1)];
    };
    switch (pick(0, 9)) {
        case 0: x *= some_prime(a); break;                        // square of a prime of a
        case 1: x *= some_prime(b); break;                        // square of a prime of b
        case 2: x *= some_prime(q); break;                        // square of a new prime
        case 3: if (R > 1) x /= some_prime(R); break;             // a prime of a or b missing
        case 4: x = pick(1, 3) == 1 ? 1 : pick(1, 3000); break;   // x = 1 or unrelated
        default: break;
    }
    if (x < 1) x = 1;
    return {x, a, b};
}

}  // namespace radical_testing
