// Running an overlap deliverable on worked examples (one run each) or on many tests in one run,
// and random tests rich in overlaps (strings and near-reverses of earlier strings).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

namespace overlap_testing {

struct example {
    test_case strings;
    std::string out;
};

// A run per example, so that nothing carries over from another test.
inline void expect_examples(const std::string& deliverable, const std::vector<example>& table) {
    for (const auto& ex : table) {
        auto r = testing_support::run_bin(deliverable, format({ex.strings}));
        testing_support::expect_ok(r, deliverable + ": " + describe(ex.strings));
        EXPECT_EQ(r.out, ex.out) << deliverable << ": " << describe(ex.strings);
    }
}

// All tests in one run: one parsed answer per test.
inline std::vector<answer> run_batch(const std::string& deliverable, const std::vector<test_case>& tests,
                                     const support::run_options& opt = {}) {
    auto r = testing_support::run_bin(deliverable, format(tests), opt);
    testing_support::expect_ok(r, deliverable);
    auto answers = parse(r.out);
    EXPECT_EQ(answers.size(), tests.size()) << deliverable;
    answers.resize(tests.size());
    return answers;
}

inline std::string letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

// Each string is fresh or the reverse of an earlier one with its ends trimmed or extended.
inline test_case mirrored_case(std::mt19937& rng, int min_n, int max_n, int max_len, int alphabet,
                               bool distinct = false) {
    const int n = std::uniform_int_distribution<int>(min_n, max_n)(rng);
    test_case t;
    for (int tries = 0; static_cast<int>(t.size()) < n && tries < 1000; ++tries) {
        std::string s;
        if (t.empty() || rng() % 2) {
            s = letters(rng, 1 + rng() % max_len, alphabet);
        } else {
            const std::string& w = t[rng() % t.size()];
            s.assign(w.rbegin(), w.rend());
            if (rng() % 2 && s.size() > 1) s.erase(0, 1 + rng() % (s.size() - 1));
            if (rng() % 2) s += letters(rng, 1 + rng() % 3, alphabet);
        }
        if (distinct && std::find(t.begin(), t.end(), s) != t.end()) continue;
        t.push_back(std::move(s));
    }
    return t;
}

}  // namespace overlap_testing
