// Overlap-pair solver with a trie of the reversed strings (first part of get) and a suffix
// array of all strings and reverses (second part); each walk step looks at the four entries
// ranked next to the string's reverse. O(L log L) for L letters; checks its answer with get().
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/list_trie.hpp"
#include "overlap/suffix_array.hpp"

namespace {

using overlap::get;
using overlap::node;

std::int32_t ans;
std::pair<std::int32_t, std::int32_t> res{-1, -1};  // kept across tests until ans rises
std::vector<std::int32_t> who;                      // per text position: its string, or n for a separator
std::vector<std::int32_t> pos, pos_rev;             // where string i and its reverse start
overlap::suffix_array suf;

// Inserts the reversed string s = b[ind]; every node on its path lists the start of string ind.
void add(const std::string& s, node* root, std::int32_t ind) {
    root->list.push_back(pos[ind]);
    node* v = root;
    for (char c : s) {
        node*& next = v->child[c - 'a'];
        if (!next) next = new node;
        v = next;
        v->list.push_back(pos[ind]);
        assert(who[pos[ind]] == ind);
    }
}

// Ranks are distinct, so every list gets a unique order.
void build(node* v) {
    if (!v) return;
    std::sort(v->list.begin(), v->list.end(), [](std::int32_t x, std::int32_t y) { return suf.rank[x] < suf.rank[y]; });
    for (node* c : v->child) build(c);
}

// The strings of list share d letters of first part with string ind; the ones ranked next to
// its reverse share the longest second part.
void upd(std::int32_t d, const std::vector<std::int32_t>& list, std::int32_t ind) {
    const std::int32_t q = suf.rank[pos_rev[ind]];
    const auto size = static_cast<std::int32_t>(list.size());
    std::int32_t lo = -1, hi = size;
    while (hi - lo > 1) {
        const std::int32_t mid = (lo + hi) / 2;
        if (suf.rank[list[mid]] > q) hi = mid;
        else lo = mid;
    }
    for (std::int32_t k = std::max(lo - 2, 0); k < std::min(lo + 2, size); ++k) {
        const std::int32_t p = list[k];
        if (who[p] == ind) continue;
        const std::int32_t l = std::min(suf.rank[p], q), r = std::max(suf.rank[p], q);
        assert(l < r);
        const std::int32_t x = suf.common_prefix(l, r);
        if (d + x > ans) {
            ans = d + x;
            res = {ind, who[p]};
        }
    }
}

// Walks string ind down the trie of reversed strings, one upd per depth reached.
void solve(const std::string& s, std::int32_t ind, node* root) {
    upd(0, root->list, ind);
    node* v = root;
    for (std::size_t i = 0; i < s.size(); ++i) {
        v = v->child[s[i] - 'a'];
        if (!v) return;
        upd(static_cast<std::int32_t>(i + 1), v->list, ind);
    }
}

void solve() {
    ans = -1;
    who.clear();
    pos.clear();
    pos_rev.clear();
    const auto n = drv::read_size<std::int32_t>("string count");
    std::vector<std::string> a, b;
    // Grown string by string: a count beyond the tokens given stops at the missing one, unallocated.
    for (std::int32_t i = 0; i < n; ++i) {
        drv::read_letters(a.emplace_back());
        b.emplace_back(a[i].rbegin(), a[i].rend());
    }

    // Letters sit above every separator 2i, 2i + 1, so no common prefix crosses a string's end.
    const std::int64_t shift = 2 * static_cast<std::int64_t>(n) + 50;
    std::vector<std::int32_t> v;
    auto append = [&](const std::string& s, std::int32_t i, std::vector<std::int32_t>& start, std::int32_t separator) {
        who.insert(who.end(), s.size(), i);
        start.push_back(static_cast<std::int32_t>(v.size()));
        for (char c : s) v.push_back(static_cast<std::int32_t>(static_cast<unsigned char>(c) + shift));
        who.push_back(n);
        v.push_back(separator);
    };
    for (std::int32_t i = 0; i < n; ++i) {
        append(a[i], i, pos, 2 * i);
        append(b[i], i, pos_rev, 2 * i + 1);
    }
    suf = overlap::suffix_array(v);

    node* root = new node;
    for (std::int32_t j = 0; j < n; ++j) add(b[j], root, j);
    build(root);
    for (std::int32_t j = 0; j < n; ++j) solve(a[j], j, root);
    overlap::free_trie(root);

    std::cout << ans << '\n';
    // With fewer than two strings nothing is found; res then names no strings of this test.
    if (ans >= 0) assert(get(a[res.first], a[res.second]) == ans);
    std::cout << res.first + 1 << ' ' << res.second + 1 << '\n';
}

}  // namespace

int main() {
    return drv::each_test([] { solve(); });
}
