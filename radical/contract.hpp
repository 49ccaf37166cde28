// Radical-range task: the query and answer format shared by every solver, the stop on values a
// table cannot hold, and the linear smallest-prime-factor sieve (O(M)) that two families build.
#pragma once

#include <cassert>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"

namespace radical {

struct query {
    std::int64_t x, a, b;
};

inline query read_query() {
    query q{};
    q.x = drv::read<std::int64_t>("x");
    q.a = drv::read<std::int64_t>("a");
    q.b = drv::read<std::int64_t>("b");
    return q;
}

// lo and hi of the answer, or -1 -1 when no d qualifies.
inline void write_answer(std::int64_t lo, std::int64_t hi) { std::cout << lo << ' ' << hi << '\n'; }

inline void write_none() { write_answer(-1, -1); }

// A value outside [lo, hi] would index past a table (or loop forever on a 0 or -1 entry): stop
// before any table is read with it.
inline void require_within(const char* name, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v >= lo && v <= hi) return;
    const std::string msg = std::string(name) + " = " + std::to_string(v) + " outside " + std::to_string(lo) +
                            ".." + std::to_string(hi);
    drv::fail(msg.c_str());
}

// Linear sieve: for 2 <= i < E, a zero spf[i] marks a prime; i then writes spf[i·p] = p for the
// primes p <= spf[i] with i·p <= M, so every composite n <= M is written exactly once, by its
// smallest prime and largest proper cofactor. on_prime(p) and on_write(n, i, p) fill derived tables.
template <class OnPrime, class OnWrite>
void linear_sieve(std::int64_t M, std::int64_t E, std::vector<std::int64_t>& spf, std::vector<std::int64_t>& primes,
                  OnPrime on_prime, OnWrite on_write) {
    assert(static_cast<std::int64_t>(spf.size()) > M && static_cast<std::int64_t>(spf.size()) >= E);
    for (std::int64_t i = 2; i < E; ++i) {
        if (spf[i] == 0) {
            spf[i] = i;
            primes.push_back(i);
            on_prime(i);
        }
        for (std::int64_t p : primes) {
            if (p > spf[i] || i * p > M) break;
            spf[i * p] = p;
            on_write(i * p, i, p);
        }
    }
}

}  // namespace radical
