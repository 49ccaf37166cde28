// Suffix array of an integer text (prefix doubling with counting sort), its LCP array (Kasai)
// and a sparse range-minimum table: O(N log N) build, then the common prefix of two suffixes in O(1).
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace overlap {

// Level g, entry j: the minimum of a[j .. j + 2^g - 1].
struct sparse_table {
    std::vector<std::vector<std::int32_t>> levels;

    sparse_table() = default;
    explicit sparse_table(const std::vector<std::int32_t>& a) {
        const std::size_t n = a.size();
        const int top = std::bit_width(std::max<std::size_t>(n, 1)) - 1;
        levels.reserve(top + 1);
        levels.push_back(a);
        for (int g = 0; g < top; ++g) {
            const std::size_t half = std::size_t{1} << g;
            std::vector<std::int32_t> next(n - 2 * half + 1);
            for (std::size_t j = 0; j < next.size(); ++j) next[j] = std::min(levels[g][j], levels[g][j + half]);
            levels.push_back(std::move(next));
        }
    }
};

struct suffix_array {
    std::vector<std::int32_t> suf;   // suf[r]: start of the suffix of rank r
    std::vector<std::int32_t> rank;  // inverse of suf
    std::vector<std::int32_t> lcp;   // lcp[r]: common prefix of ranks r - 1 and r; lcp[0] = 0
    sparse_table table;              // over lcp

    suffix_array() = default;

    // Appends a sentinel below every value (so the values must be above the int32 minimum);
    // every member then has one entry per position of the extended text. An empty text builds nothing.
    explicit suffix_array(std::vector<std::int32_t> s) {
        if (s.empty()) return;
        const std::int32_t lowest = *std::min_element(s.begin(), s.end());
        assert(lowest > std::numeric_limits<std::int32_t>::min() && "no room for the sentinel");
        s.push_back(lowest - 1);
        const auto n = static_cast<std::int32_t>(s.size());

        suf.resize(n);
        std::iota(suf.begin(), suf.end(), 0);
        std::sort(suf.begin(), suf.end(), [&](std::int32_t x, std::int32_t y) { return s[x] < s[y]; });
        rank.resize(n);
        rank[suf[0]] = 0;
        for (std::int32_t r = 1; r < n; ++r) rank[suf[r]] = rank[suf[r - 1]] + (s[suf[r]] != s[suf[r - 1]]);

        // rank holds classes of cyclic substrings of length k until all n classes differ.
        std::vector<std::int32_t> next_suf(n), next_rank(n);
        for (std::int64_t k = 1; rank[suf[n - 1]] < n - 1; k *= 2) {
            const std::int32_t top = rank[suf[n - 1]];
            // Counts go to index class + 1, up to top + 1; the last count is never read.
            std::vector<std::int32_t> cnt(static_cast<std::size_t>(top) + 2, 0);
            for (std::int32_t i = 0; i < n; ++i)
                if (rank[i] + 1 < n) ++cnt[rank[i] + 1];
            for (std::int32_t c = 1; c <= top; ++c) cnt[c] += cnt[c - 1];
            for (std::int32_t p : suf) {
                const auto j = static_cast<std::int32_t>((p - k + n) % n);
                next_suf[cnt[rank[j]]++] = j;
            }
            auto second = [&](std::int32_t j) { return rank[(j + k) % n]; };
            next_rank[next_suf[0]] = 0;
            for (std::int32_t r = 1; r < n; ++r) {
                const std::int32_t cur = next_suf[r], prev = next_suf[r - 1];
                const bool differs = rank[cur] != rank[prev] || second(cur) != second(prev);
                next_rank[cur] = next_rank[prev] + differs;
            }
            suf.swap(next_suf);
            rank.swap(next_rank);
        }
        assert(suf[0] == n - 1);

        // The unique sentinel ends every comparison before the end of the text.
        lcp.assign(n, 0);
        for (std::int32_t i = 0, h = 0; i < n - 1; ++i) {
            const std::int32_t r = rank[i], j = suf[r - 1];
            while (s[i + h] == s[j + h]) ++h;
            lcp[r] = h;
            h = std::max(h - 1, 0);
        }
        table = sparse_table(lcp);
    }

    // Common prefix of the suffixes of ranks l < r: the minimum of lcp[l + 1 .. r].
    std::int32_t common_prefix(std::int32_t l, std::int32_t r) const {
        const int g = 31 - std::countl_zero(static_cast<std::uint32_t>(r - l));
        const auto& level = table.levels[g];
        return std::min(level[l + 1], level[r - (std::int32_t{1} << g) + 1]);
    }
};

}  // namespace overlap
