// Overlap-pair solver bisecting the answer: value m is reachable when, for some split x + (m - x),
// a prefix hash meets a reversed-suffix hash of a long-enough earlier string. O(Σ L · log L · log n) per test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/hash.hpp"

#if HASH_BITS == 128
using Hash = overlap::hash128;
#elif HASH_BITS == 64
using Hash = overlap::hash64;
#else
#error "HASH_BITS must be 128 or 64"
#endif

namespace {

using hash_pair = std::pair<std::int64_t, std::int64_t>;

// first: hashes of the first k letters; second: hashes of the last k letters read backwards.
std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>> hash(const std::string& s) {
    std::vector<std::int64_t> pre(s.size() + 1), rev(s.size() + 1);
    for (std::size_t k = 0; k < s.size(); ++k) {
        pre[k + 1] = Hash::step(pre[k], s[k]);
        rev[k + 1] = Hash::step(rev[k], s[s.size() - 1 - k]);
    }
    return {std::move(pre), std::move(rev)};
}

struct test_state {
    std::vector<std::pair<std::string, std::int32_t>> list;  // (text, input position), longest first
    std::vector<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> hashes;
};

// Some earlier entry j and a later entry i with x letters of one side and m - x of the other matching.
bool feasible(const test_state& st, std::int32_t m) {
    for (std::int32_t x = 0; x <= m; ++x) {
        std::set<hash_pair> seen;
        const std::size_t need = std::max(x, m - x);
        for (std::size_t i = 0; i < st.list.size() && st.list[i].first.size() >= need; ++i) {
            const auto& [pre, rev] = st.hashes[i];
            if (seen.count({pre[x], rev[m - x]})) return true;
            seen.insert({rev[x], pre[m - x]});
        }
    }
    return false;
}

// Writes the first pair met for value m: smallest split, then sorted order; false if none matches.
bool write_pair(const test_state& st, std::int32_t m) {
    for (std::int32_t x = 0; x <= m; ++x) {
        std::map<hash_pair, std::int32_t> stored;
        const std::size_t need = std::max(x, m - x);
        for (std::size_t i = 0; i < st.list.size() && st.list[i].first.size() >= need; ++i) {
            const auto& [pre, rev] = st.hashes[i];
            auto it = stored.find({pre[x], rev[m - x]});
            if (it != stored.end()) {
                std::cout << st.list[it->second].second + 1 << ' ' << st.list[i].second + 1 << '\n';
                return true;
            }
            stored[{rev[x], pre[m - x]}] = static_cast<std::int32_t>(i);
        }
    }
    return false;
}

void solve() {
    test_state st;
    const auto n = drv::read_size<std::int32_t>("string count");
    // Grown string by string: a count beyond the tokens given stops at the missing one, unallocated.
    for (std::int32_t i = 0; i < n; ++i) drv::read_letters(st.list.emplace_back(std::string(), i).first);
    std::sort(st.list.begin(), st.list.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& e : st.list) st.hashes.push_back(hash(e.first));

    // An empty test has no longest string; its bound is that of length 0.
    const auto longest = n > 0 ? static_cast<std::int32_t>(st.list[0].first.size()) : 0;
    std::int32_t lo = 0, hi = 2 * longest + 1;
    while (hi - lo > 1) {
        const std::int32_t mid = (lo + hi) >> 1;
        if (feasible(st, mid)) lo = mid;
        else hi = mid;
    }
    std::cout << lo << '\n';
    write_pair(st, lo);
}

}  // namespace

int main() { return drv::each_test(solve); }
