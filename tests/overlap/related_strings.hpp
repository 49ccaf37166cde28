// Tests of the hashing overlap solvers: random tests whose strings overlap a lot (reverses of one
// another, cut, extended or with one letter changed), and the differential check against the brute force.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

namespace overlap_testing {

inline std::string random_letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

// The reverse of w, with a few letters cut from or added at either end, and maybe one letter changed.
inline std::string derive(std::mt19937& rng, const std::string& w, int alphabet) {
    std::string r(w.rbegin(), w.rend());
    const std::size_t k = rng() % 4;
    switch (rng() % 5) {
        case 0: r.erase(0, std::min(k, r.size() - 1)); break;
        case 1: r.resize(r.size() - std::min(k, r.size() - 1)); break;
        case 2: r = random_letters(rng, k, alphabet) + r; break;
        case 3: r += random_letters(rng, k, alphabet); break;
        default: break;
    }
    if (rng() % 2) r[rng() % r.size()] = static_cast<char>('a' + rng() % alphabet);
    return r;
}

// n strings; each is either fresh, with a length from `length`, or derived from an earlier one.
inline test_case related_case(std::mt19937& rng, int n, const std::function<std::size_t()>& length, int alphabet,
                              bool distinct = false) {
    test_case t;
    for (int tries = 0; static_cast<int>(t.size()) < n && tries < 1000; ++tries) {
        std::string s = t.empty() || rng() % 3 == 0 ? random_letters(rng, length(), alphabet)
                                                    : derive(rng, t[rng() % t.size()], alphabet);
        if (distinct && std::find(t.begin(), t.end(), s) != t.end()) continue;
        t.push_back(std::move(s));
    }
    return t;
}

// One run over all tests (each with n >= 2): the value is the maximum and the printed pair reaches it.
inline void expect_exact(const std::string& deliverable, const std::vector<test_case>& tests) {
    auto r = testing_support::run_bin(deliverable, format(tests));
    testing_support::expect_ok(r, deliverable);
    const auto got = parse(r.out);
    ASSERT_EQ(got.size(), tests.size()) << deliverable;
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const int best = brute(tests[i]);
        const bool ok = got[i].value == best && pair_reaches(tests[i], got[i]);
        EXPECT_EQ(got[i].value, best) << deliverable << ": " << describe(tests[i]);
        EXPECT_TRUE(pair_reaches(tests[i], got[i])) << deliverable << ": " << describe(tests[i]);
        failures += !ok;
    }
}

}  // namespace overlap_testing
