// The shrinker with a synthetic failure: keeps the input valid (the count matches) and failing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "suite/generation/shrink.hpp"

namespace {

// "t, then t lines a b": valid when the count matches; fails when some value exceeds 700.
bool big_value(const std::string& text) {
    std::istringstream in(text);
    long t;
    if (!(in >> t) || t < 1) return false;
    bool big = false;
    for (long i = 0; i < t; ++i) {
        long a, b;
        if (!(in >> a >> b) || a < 0 || b < 0) return false;
        big = big || a > 700 || b > 700;
    }
    std::string rest;
    return !(in >> rest) && big;
}

// Strings of letters with a count: fails when two strings share a letter 'z'.
bool two_with_z(const std::string& text) {
    std::istringstream in(text);
    long n;
    if (!(in >> n) || n < 1) return false;
    int with = 0;
    for (long i = 0; i < n; ++i) {
        std::string s;
        if (!(in >> s)) return false;
        for (char c : s)
            if (c < 'a' || c > 'z') return false;
        with += s.find('z') != std::string::npos;
    }
    std::string rest;
    return !(in >> rest) && with >= 2;
}

TEST(SuiteShrink, RemovesRecordsAndLowersValues) {
    std::mt19937 rng(3);
    std::string input = "40\n";
    for (int i = 0; i < 40; ++i) input += std::to_string(rng() % 1000) + " " + std::to_string(rng() % 1000) + "\n";
    ASSERT_TRUE(big_value(input));
    suite::shrink_stats st;
    const std::string small = suite::shrink(input, big_value, 2000, &st);
    EXPECT_TRUE(small == "1\n701 0\n" || small == "1\n0 701\n") << small;
    EXPECT_LT(st.tries, 2000);
}

TEST(SuiteShrink, ShortensWordsAndKeepsCounts) {
    const std::string input = "5\nabcz\nqqqq\nzyx\nmmmmzmmmm\nab\n";
    const std::string small = suite::shrink(input, two_with_z, 500);
    EXPECT_EQ(small, "2\nz\nz\n");
}

// "t, then per test n and n words": fails when some word of the fifth test holds a 'z'.
bool fifth_has_z(const std::string& text) {
    std::istringstream in(text);
    long t;
    if (!(in >> t) || t < 1) return false;
    bool z = false;
    for (long i = 0; i < t; ++i) {
        long n;
        if (!(in >> n) || n < 1) return false;
        for (long k = 0; k < n; ++k) {
            std::string w;
            if (!(in >> w)) return false;
            z = z || (i == 4 && w.find('z') != std::string::npos);
        }
    }
    std::string rest;
    return !(in >> rest) && z;
}

TEST(SuiteShrink, RemovesWholeRecords) {
    std::mt19937 rng(5);
    std::string input = "12\n";
    for (int i = 0; i < 12; ++i) {
        const int n = 3 + static_cast<int>(rng() % 5);
        input += std::to_string(n) + "\n";
        for (int k = 0; k < n; ++k) input += std::string(1 + rng() % 6, static_cast<char>('v' + rng() % 5)) + "\n";
    }
    ASSERT_TRUE(fifth_has_z(input));
    suite::shrink_stats st;
    const std::string small = suite::shrink(input, fifth_has_z, 3000, &st);
    // Four tests stay before the fifth, each cut to one letter.
    EXPECT_EQ(small.substr(0, 2), "5\n") << small;
    EXPECT_EQ(small.substr(small.size() - 4), "1\nz\n") << small;
    EXPECT_LT(small.size(), 30u) << small;
    EXPECT_LT(st.tries, 1500);
}

TEST(SuiteShrink, BudgetBoundsTheWork) {
    int calls = 0;
    const std::string input = "3\n1 900\n2 2\n3 3\n";
    const std::string small = suite::shrink(input, [&](const std::string& s) { return ++calls, big_value(s); }, 5);
    EXPECT_LE(calls, 6);  // the re-spaced original, then the budget
    EXPECT_TRUE(big_value(small));
}

}  // namespace
