// The Euler-order LCP index against sorting and direct comparison on random string sets: trie
// order, neighbour prefixes, any-pair queries and the measure of every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "overlap/lcp_index.hpp"
#include "tests/overlap/overlap_testing.hpp"

namespace {

using namespace overlap_testing;

std::int32_t direct_common_prefix(const std::string& x, const std::string& y) {
    std::size_t k = 0;
    while (k < x.size() && k < y.size() && x[k] == y[k]) ++k;
    return static_cast<std::int32_t>(k);
}

// Texts of the ids: strings first, then their reverses.
std::vector<std::string> texts(const test_case& t) {
    std::vector<std::string> all = t;
    for (const auto& s : t) all.emplace_back(s.rbegin(), s.rend());
    return all;
}

template <int Levels>
void check_index(const test_case& t) {
    std::vector<std::string> list = t;
    overlap::lcp_index<Levels> index;
    index.build(list);
    ASSERT_EQ(list, t) << "the strings are restored";
    const auto n = static_cast<std::int32_t>(t.size());
    const auto all = texts(t);

    // Lexicographic order; a forward id before a reversed one with the same text.
    std::vector<std::int32_t> expected(2 * n);
    for (std::int32_t id = 0; id < 2 * n; ++id) expected[id] = id;
    std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t x, std::int32_t y) { return all[x] < all[y]; });
    ASSERT_EQ(index.order, expected) << describe(t);
    ASSERT_EQ(index.lcp.size(), static_cast<std::size_t>(2 * n - 1));
    for (std::int32_t k = 0; k + 1 < 2 * n; ++k)
        ASSERT_EQ(index.lcp[k], direct_common_prefix(all[index.order[k]], all[index.order[k + 1]]));
    for (std::int32_t k = 0; k < 2 * n; ++k) ASSERT_EQ(index.pos[index.order[k]], k);

    for (std::int32_t x = 0; x < 2 * n; ++x)
        for (std::int32_t y = 0; y < 2 * n; ++y)
            if (x != y) {
                ASSERT_EQ(index.query(x, y), direct_common_prefix(all[index.order[x]], all[index.order[y]]));
            }
    for (std::int32_t a = 0; a < n; ++a)
        for (std::int32_t b = 0; b < n; ++b)
            if (a != b) {
                ASSERT_EQ(index.measure(a, b), measure(t[a], t[b])) << describe(t);
            }
}

TEST(LcpIndex, RandomDistinctStringsAgainstSorting) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 1500; ++iter) {
        const test_case t = random_case(rng, 1, 12, 1, iter % 5 == 0 ? 14 : 5, 2 + iter % 3, /*distinct=*/true);
        check_index<20>(t);
        check_index<18>(t);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Palindromes and strings that are each other's reverse put a forward and a reversed id on
// the same trie node.
TEST(LcpIndex, SharedEnds) {
    check_index<18>({"aba", "ab", "ba", "a", "abba", "b"});
    check_index<18>({"abc", "cba", "c"});
}

// A set large enough that queries use the highest levels a level count allows.
TEST(LcpIndex, WideSpans) {
    std::mt19937 rng(12);
    test_case t;
    for (int i = 0; i < 700; ++i) t.push_back(std::to_string(i * 7919));
    for (auto& s : t)
        for (char& c : s) c = static_cast<char>('a' + (c - '0'));
    std::vector<std::string> list = t;
    overlap::lcp_index<11> index;
    index.build(list);
    for (int q = 0; q < 20000; ++q) {
        const auto a = static_cast<std::int32_t>(rng() % t.size()), b = static_cast<std::int32_t>(rng() % t.size());
        if (a != b) {
            ASSERT_EQ(index.measure(a, b), measure(t[a], t[b]));
        }
    }
}

}  // namespace
