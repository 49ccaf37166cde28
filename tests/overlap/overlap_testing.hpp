// Overlap-pair test kit: random tests, the input format, an independent brute force over all
// pairs, and the check that a printed pair really reaches the printed value.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace overlap_testing {

using test_case = std::vector<std::string>;

struct answer {
    long long value = 0, first = 0, second = 0;  // positions as printed, 1-based
    bool operator==(const answer&) const = default;
};

inline std::string format(const std::vector<test_case>& tests) {
    std::string s = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) {
        s += std::to_string(t.size()) + "\n";
        for (const auto& w : t) s += w + "\n";
    }
    return s;
}

inline std::vector<answer> parse(const std::string& out) {
    std::istringstream in(out);
    std::vector<answer> r;
    answer a;
    while (in >> a.value >> a.first >> a.second) r.push_back(a);
    return r;
}

inline std::string show(const answer& a) {
    return std::to_string(a.value) + " / " + std::to_string(a.first) + " " + std::to_string(a.second);
}

// Written independently of the solvers' get: prefix of s against reversed t, and the other way.
inline int measure(const std::string& s, const std::string& t) {
    const std::size_t m = std::min(s.size(), t.size());
    const std::string rs(s.rbegin(), s.rend()), rt(t.rbegin(), t.rend());
    auto common = [m](const std::string& x, const std::string& y) {
        std::size_t k = 0;
        while (k < m && x[k] == y[k]) ++k;
        return static_cast<int>(k);
    };
    return common(s, rt) + common(t, rs);
}

inline int brute(const test_case& t) {
    int best = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t j = i + 1; j < t.size(); ++j) best = std::max(best, measure(t[i], t[j]));
    return best;
}

inline test_case random_case(std::mt19937& rng, int min_n, int max_n, int min_len, int max_len, int alphabet,
                             bool distinct = false) {
    const int n = std::uniform_int_distribution<int>(min_n, max_n)(rng);
    test_case t;
    for (int tries = 0; static_cast<int>(t.size()) < n && tries < 1000; ++tries) {
        const int len = std::uniform_int_distribution<int>(min_len, max_len)(rng);
        std::string s(len, 'a');
        for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
        if (distinct && std::find(t.begin(), t.end(), s) != t.end()) continue;
        t.push_back(s);
    }
    return t;
}

// The printed pair names two different in-range positions whose measure equals the printed value.
inline ::testing::AssertionResult pair_reaches(const test_case& t, const answer& a) {
    const long long n = static_cast<long long>(t.size());
    if (a.first < 1 || a.first > n || a.second < 1 || a.second > n || a.first == a.second)
        return ::testing::AssertionFailure() << "bad pair " << show(a) << " for n = " << n;
    const int m = measure(t[a.first - 1], t[a.second - 1]);
    if (m != a.value) return ::testing::AssertionFailure() << "pair " << show(a) << " has measure " << m;
    return ::testing::AssertionSuccess();
}

inline std::string describe(const test_case& t) {
    std::string s;
    for (const auto& w : t) s += w + " ";
    return s;
}

// Out-of-contract inputs every overlap deliverable stops on cleanly, as (input, what), followed by
// a test's own cases.
inline std::vector<std::pair<std::string, std::string>> bad_inputs(std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty input"},
        {"1\n", "missing n"},
        {"1\n3\nab ba\n", "missing string"},
        {"1\n-1\n", "negative n"},
        {"1\n2\nab Ba\n", "upper-case letter"},
        {"1\n2\nab b{\n", "byte past z"},
        {"x\n", "malformed count"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

}  // namespace overlap_testing
