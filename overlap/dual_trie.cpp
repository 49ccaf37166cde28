// Quadratic overlap-pair solvers over two tries of the strings seen so far: each new string is
// compared by get() with every earlier string listed on its walk down the trie of reversed
// strings, and takes lower bounds from the trie of forward strings. Up to n^2 comparisons.
// Build switches (0 or 1): REPEAT_RULE values a repeated string at twice its length unseen;
// DEPTH_RECORDS takes walk depths as lower bounds; ONE_LETTER_PASS finds value 2 for one-letter strings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/list_trie.hpp"

#if !defined(REPEAT_RULE) || !defined(DEPTH_RECORDS) || !defined(ONE_LETTER_PASS)
#error "REPEAT_RULE, DEPTH_RECORDS and ONE_LETTER_PASS must be defined at build time"
#endif

namespace {

using overlap::node;

constexpr bool repeat_rule = REPEAT_RULE;
constexpr bool depth_records = DEPTH_RECORDS;
constexpr bool one_letter_pass = ONE_LETTER_PASS;

// Forward-trie node: only the last string that passed through it.
struct node1 {
    std::array<node1*, 26> child{};
    std::int32_t id = -1;
};

std::int32_t ans;
std::pair<std::int32_t, std::int32_t> res;  // zero-initialised, kept across tests until updated
std::int32_t mn;
std::vector<std::pair<std::string, std::int32_t>> a;

// get() that gives up on pairs too short to beat ans.
std::int32_t get(const std::string& s, const std::string& t) {
    const std::int64_t m = std::min(s.size(), t.size());
    if (2 * m <= ans || m <= 0) return 0;
    return overlap::get(s, t);
}

void add(const std::string& s, node* root, std::int32_t i) {
    node* v = root;
    v->list.push_back(i);
    for (char c : s) {
        node*& next = v->child[c - 'a'];
        if (!next) next = new node;
        v = next;
        v->list.push_back(i);
    }
}

void add1(const std::string& s, node1* root1, std::int32_t i) {
    node1* v = root1;
    v->id = i;
    for (char c : s) {
        node1*& next = v->child[c - 'a'];
        if (!next) next = new node1;
        v = next;
        v->id = i;
    }
}

inline std::int32_t first_id(const node1* v) { return v->id; }
inline std::int32_t first_id(const node* v) { return v->list.empty() ? -1 : v->list[0]; }

// One depth-record step of a walk at node v of depth d: the lower bound d from v, or d + 1 from
// the child, each paired with the first string listed there, only above the best so far.
// Returns the node to go on from, or nullptr where the walk stops.
template <class Node>
Node* record_depth(Node* v, Node* child, std::int32_t d, std::int32_t i) {
    const std::int32_t best = ans;
    if (best < d && first_id(v) != -1) {
        ans = d;
        res = {i, first_id(v)};
        if (!child) return nullptr;
    } else {
        if (!child) return nullptr;
        if (best >= d + 1) return child;
    }
    if (first_id(child) != -1) {
        ans = d + 1;
        res = {i, first_id(child)};
    }
    return child;
}

// Every string at depth d of the forward trie starts with the first d letters of r, the reversed
// string i: the second part of its measure with i is at least d.
void get1(const std::string& r, node1* root1, std::int32_t i) {
    node1* v = root1;
    std::int32_t d = 0;
    for (char c : r) {
        v = record_depth(v, v->child[c - 'a'], d, i);
        if (!v) return;
        ++d;
    }
}

// Every string listed at depth d of the backward trie ends with the first d letters of s
// reversed; those of depths mn .. |s| - 1 are compared in full.
void get(const std::string& s, node* root, std::int32_t i) {
    node* v = root;
    std::int32_t d = 0;
    for (char c : s) {
        if (d >= mn)
            for (std::int32_t q : v->list) {
                const std::int32_t val = get(s, a[q].first);
                if (val > ans) {
                    ans = val;
                    res = {q, i};
                }
            }
        node* child = v->child[c - 'a'];
        if constexpr (depth_records) v = record_depth(v, child, d, i);
        else v = child;
        if (!v) return;
        ++d;
    }
}

// A one-letter string x and a string that starts and ends with x have measure 2, which the walks
// above cannot see; only worth it while nothing better is known. Writes the answer when it finds one.
bool one_letter_answer(std::int32_t n) {
    std::array<std::vector<std::int32_t>, 26> bucket;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::string& t = a[k].first;
        if (!t.empty() && t.front() == t.back()) bucket[t[0] - 'a'].push_back(k);
    }
    const std::int32_t c = ans;
    for (std::int32_t k = 0; k < n; ++k) {
        if (a[k].first.size() != 1) continue;
        for (std::int32_t e : bucket[a[k].first[0] - 'a'])
            if (e != k && c <= 1) {
                overlap::write_answer(2, k, e);
                return true;
            }
    }
    return false;
}

void solve() {
    const auto n = drv::read_size<std::int32_t>("string count");
    mn = 1;
    a.clear();  // grown string by string: a count beyond the tokens given costs no memory
    ans = -1;
    node* root = new node;
    node1* root1 = new node1;
    std::map<std::string, std::int32_t> first_seen;

    for (std::int32_t i = 0; i < n; ++i) {
        drv::read_letters(a.emplace_back(std::string(), i).first);
        const std::string& s = a[i].first;
        if constexpr (repeat_rule) {
            if (auto it = first_seen.find(s); it != first_seen.end()) {
                ans = std::max<std::int32_t>(ans, 2 * static_cast<std::int32_t>(s.size()));
                res = {it->second, i};
                a[i].first.clear();
                continue;
            }
            first_seen.emplace(s, i);
        }
        const std::string r(s.rbegin(), s.rend());
        get1(r, root1, i);
        add1(s, root1, i);
        get(s, root, i);
        add(r, root, i);
    }
    overlap::free_trie(root);
    overlap::free_trie(root1);

    if (one_letter_pass && one_letter_answer(n)) return;
    overlap::write_answer(ans, res.first, res.second);
}

}  // namespace

int main() {
    return drv::each_test([] { solve(); });
}
