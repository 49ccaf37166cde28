// Overlap-pair solver for pairwise different strings: each string walks the sorted reverses letter
// by letter (forward part) and bisects prefix hashes for the backward part. O(L log L log n) per string.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"

namespace {

// Both residues come from the previous first one, so the pair is only as strong as `first`.
struct Hash {
    std::int32_t first = 0, second = 0;
    auto operator<=>(const Hash&) const = default;
};

Hash append(Hash h, char c) {
    const std::int64_t v = 97 * static_cast<std::int64_t>(h.first) + (c - 96);
    return {static_cast<std::int32_t>(v % 1000000007), static_cast<std::int32_t>(v % 1000000009)};
}

struct test_state {
    std::int32_t n = 0;
    std::vector<std::string> s, rev, t;  // t: the reverses in ascending order, indexed by rank
    std::vector<std::int32_t> rank;
    std::vector<std::vector<Hash>> revhash;
    std::map<Hash, std::vector<std::int32_t>> prefixes;  // prefix hash -> ascending ranks
};

// A rank in [lo, hi), other than p's own, whose string starts with the text hashed by key; -1 if none.
std::int32_t partner(test_state& st, std::int32_t p, const Hash& key, std::int32_t lo, std::int32_t hi) {
    const auto& list = st.prefixes[key];
    auto it = std::lower_bound(list.begin(), list.end(), lo);
    if (it != list.end() && *it == st.rank[p]) ++it;
    return it != list.end() && *it < hi ? *it : -1;
}

// Narrows [lo, hi), whose texts share their first j letters, to those continuing with c.
bool narrow(const std::vector<std::string>& t, std::size_t j, char c, std::int32_t& lo, std::int32_t& hi) {
    auto at = [&](std::int32_t r) { return t[r].size() > j ? static_cast<int>(t[r][j]) : -1; };
    const int head = at(lo);
    if (head > c) return false;
    if (head != c) {
        if (hi - lo <= 1) return false;
        std::int32_t l = lo, e = hi;
        while (e - l > 1) {
            const std::int32_t m = (l + e) / 2;
            if (at(m) >= c) e = m;
            else l = m;
        }
        if (e >= hi || at(e) != c) return false;
        lo = e;
    }
    std::int32_t a = 1, b = hi - lo + 1;
    while (b - a > 1) {
        const std::int32_t m = (a + b) / 2;
        if (at(lo + m - 1) == c) a = m;
        else b = m;
    }
    hi = lo + a;
    return true;
}

void build(test_state& st) {
    const std::int32_t n = st.n;
    st.rev.resize(n);
    for (std::int32_t i = 0; i < n; ++i) st.rev[i].assign(st.s[i].rbegin(), st.s[i].rend());
    std::vector<std::int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return st.rev[a] < st.rev[b]; });
    st.rank.resize(n);
    for (std::int32_t r = 0; r < n; ++r) st.rank[order[r]] = r;
    st.t = st.rev;
    std::sort(st.t.begin(), st.t.end());

    st.revhash.resize(n);
    for (std::int32_t i = 0; i < n; ++i) {
        auto& h = st.revhash[i];
        h.assign(1, Hash{});
        for (auto c = st.s[i].rbegin(); c != st.s[i].rend(); ++c) h.push_back(append(h.back(), *c));
    }
    // t[r] read from its end is the original string: its prefixes, the empty one included.
    for (std::int32_t r = 0; r < n; ++r) {
        Hash h{};
        st.prefixes[h].push_back(r);
        for (auto c = st.t[r].rbegin(); c != st.t[r].rend(); ++c) {
            h = append(h, *c);
            st.prefixes[h].push_back(r);
        }
    }
}

void solve() {
    test_state st;
    st.n = drv::read_size<std::int32_t>("string count");
    // Grown string by string: a count beyond the tokens given stops at the missing one, unallocated.
    for (std::int32_t i = 0; i < st.n; ++i) drv::read_letters(st.s.emplace_back());
    build(st);

    std::int32_t best = -1, bi = 0, br = 1;
    for (std::int32_t p = 0; p < st.n; ++p) {
        const std::string& x = st.s[p];
        const auto len = static_cast<std::int32_t>(x.size());
        std::int32_t lo = 0, hi = st.n, j = 0;
        // [lo, hi) holds exactly the ranks whose text starts with x[0, j): forward part at least j.
        for (;;) {
            // a ends as L: the longest reversed suffix of x that a partner in range starts with.
            std::int32_t a = 0, b = len + 1;
            while (b - a > 1) {
                const std::int32_t m = (a + b) / 2;
                if (partner(st, p, st.revhash[p][m], lo, hi) >= 0) a = m;
                else b = m;
            }
            const std::int32_t r = partner(st, p, st.revhash[p][a], lo, hi);
            const std::int32_t candidate = r >= 0 ? j + a : -1000000000 + j;
            if (candidate > best) {
                best = candidate;
                bi = p;
                br = r;
            }
            if (j == len || !narrow(st.t, j, x[j], lo, hi)) break;
            ++j;
        }
    }

    // With n = 1 no partner was found and br is a rank that does not exist: it is printed as is.
    std::int32_t mate = br;
    if (br >= 0 && br < st.n)
        for (std::int32_t i = 0; i < st.n; ++i)
            if (st.rev[i] == st.t[br]) {
                mate = i;
                break;
            }
    overlap::write_answer(best, bi, mate);
}

}  // namespace

int main() {
    return drv::run(drv::mode::fast, [] { drv::ascending(drv::read<std::int32_t>("the test count"), solve); });
}
