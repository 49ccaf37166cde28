// suffix_array and sparse_table against naive suffix sorting and direct comparison. Built with
// the library's bounds assertions, so a write past a work array fails here in every build type.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "overlap/suffix_array.hpp"

namespace {

using overlap::sparse_table;
using overlap::suffix_array;
using text = std::vector<std::int32_t>;

TEST(SuffixArray, ThreeEqualValues) {
    const suffix_array sa(text{5, 5, 5});
    EXPECT_EQ(sa.suf, (text{3, 2, 1, 0}));
    EXPECT_EQ(sa.rank, (text{3, 2, 1, 0}));
    EXPECT_EQ(sa.lcp, (text{0, 0, 1, 2}));
    // Ranks 1 and 3 are the suffixes at 2 and 0: min(lcp[2], lcp[3]).
    EXPECT_EQ(sa.common_prefix(1, 3), 1);
    EXPECT_EQ(sa.common_prefix(2, 3), 2);
    EXPECT_EQ(sa.common_prefix(0, 3), 0);
}

TEST(SuffixArray, EmptyTextBuildsNothing) {
    const suffix_array sa(text{});
    EXPECT_TRUE(sa.suf.empty());
    EXPECT_TRUE(sa.rank.empty());
    EXPECT_TRUE(sa.lcp.empty());
    EXPECT_TRUE(sa.table.levels.empty());
}

// Distinct values are final classes after the first sort; negative values and the lowest
// representable-plus-one value still leave room for the sentinel.
TEST(SuffixArray, DistinctValues) {
    const text s = {7, -3, 12, 0, std::numeric_limits<std::int32_t>::min() + 1};
    const suffix_array sa(s);
    EXPECT_EQ(sa.suf, (text{5, 4, 1, 3, 0, 2}));
    EXPECT_EQ(sa.lcp, (text{0, 0, 0, 0, 0, 0}));
}

text naive_suffix_array(const text& s) {
    text suf(s.size());
    std::iota(suf.begin(), suf.end(), 0);
    std::sort(suf.begin(), suf.end(), [&](std::int32_t x, std::int32_t y) {
        return std::lexicographical_compare(s.begin() + x, s.end(), s.begin() + y, s.end());
    });
    return suf;
}

std::int32_t direct_common_prefix(const text& s, std::int32_t x, std::int32_t y) {
    std::int32_t h = 0;
    while (x + h < static_cast<std::int32_t>(s.size()) && y + h < static_cast<std::int32_t>(s.size()) &&
           s[x + h] == s[y + h])
        ++h;
    return h;
}

// Thousands of texts: short and long, tiny and wide alphabets (periodic texts need many
// doubling passes, wide ones none), against the naive sort and direct comparison.
TEST(SuffixArray, RandomTextsAgainstNaiveSort) {
    std::mt19937 rng(20261214);
    for (int iter = 0; iter < 4000; ++iter) {
        const int len = static_cast<int>(rng() % (iter % 10 == 0 ? 300 : 30)) + 1;
        const int alphabet = 1 + static_cast<int>(rng() % (iter % 3 == 0 ? 2 : 8));
        const std::int32_t base = static_cast<std::int32_t>(rng() % 100) - 50;
        text s(len);
        for (auto& c : s) c = base + static_cast<std::int32_t>(rng() % alphabet);
        if (iter % 7 == 0)  // a periodic text
            for (int i = 3; i < len; ++i) s[i] = s[i % 3];

        const suffix_array sa(s);
        text ext = s;
        ext.push_back(*std::min_element(s.begin(), s.end()) - 1);
        const auto n = static_cast<std::int32_t>(ext.size());
        ASSERT_EQ(sa.suf, naive_suffix_array(ext)) << "iteration " << iter;
        for (std::int32_t r = 0; r < n; ++r) ASSERT_EQ(sa.rank[sa.suf[r]], r);
        ASSERT_EQ(sa.lcp[0], 0);
        for (std::int32_t r = 1; r < n; ++r)
            ASSERT_EQ(sa.lcp[r], direct_common_prefix(ext, sa.suf[r - 1], sa.suf[r])) << "iteration " << iter;
        for (int q = 0; q < 30; ++q) {
            std::int32_t l = static_cast<std::int32_t>(rng() % n), r = static_cast<std::int32_t>(rng() % n);
            if (l == r) continue;
            if (l > r) std::swap(l, r);
            ASSERT_EQ(sa.common_prefix(l, r), direct_common_prefix(ext, sa.suf[l], sa.suf[r]))
                << "iteration " << iter << ", ranks " << l << " " << r;
        }
    }
}

TEST(SparseTable, LevelsHoldRangeMinima) {
    std::mt19937 rng(5);
    for (int len : {0, 1, 2, 3, 7, 8, 9, 64, 100}) {
        text a(len);
        for (auto& v : a) v = static_cast<std::int32_t>(rng() % 50);
        const sparse_table t(a);
        const std::size_t expected_levels = len <= 1 ? 1 : std::bit_width(static_cast<unsigned>(len));
        ASSERT_EQ(t.levels.size(), expected_levels) << "length " << len;
        for (std::size_t g = 0; g < t.levels.size(); ++g) {
            const std::size_t span = std::size_t{1} << g;
            ASSERT_EQ(t.levels[g].size(), len + 1 - std::min<std::size_t>(span, len + 1)) << "length " << len;
            for (std::size_t j = 0; j < t.levels[g].size(); ++j)
                EXPECT_EQ(t.levels[g][j], *std::min_element(a.begin() + j, a.begin() + j + span));
        }
    }
}

}  // namespace
