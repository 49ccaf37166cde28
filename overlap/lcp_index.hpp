// Euler-order LCP index over the 2n texts of a test (id j: string j, id n + j: its reverse):
// the ids in trie order and a sparse range-minimum table over the neighbours' common prefixes.
// Build O(total length + n log n); the common prefix of any two ids, and so get(), in O(1).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "overlap/trie.hpp"

namespace overlap {

// Appends the ids ending at node and below in trie order; lcp[k] becomes the common prefix of
// order[k] and order[k + 1]. Only slot 0 of each kind is read, so a repeated text appears once.
inline void dfs1(Node* node, std::vector<std::int32_t>& order, std::vector<std::int32_t>& lcp, std::int32_t depth) {
    for (const id_slots& ends : node->end_ids)
        if (ends.slot[0] != -1) {
            order.push_back(ends.slot[0]);
            lcp.push_back(depth);
        }
    for (Node* c : node->child)
        if (c) {
            dfs1(c, order, lcp, depth + 1);
            lcp.push_back(depth);
        }
    lcp.pop_back();  // the entry after the subtree's last id; the caller appends the right one
}

// Levels: how many levels the range-minimum table keeps (spans below 2^Levels).
template <int Levels>
struct lcp_index {
    std::int32_t n = 0;
    std::vector<std::int32_t> order, lcp, pos;
    std::vector<std::vector<std::int32_t>> min_table;

    // Fills order and lcp. Needs n >= 1 and pairwise different strings; each string of list is
    // reversed in place for its insertion and restored.
    void build_order(std::vector<std::string>& list) {
        n = static_cast<std::int32_t>(list.size());
        Node* root = new Node;
        for (std::int32_t j = 0; j < n; ++j) {
            add(root, list[j], forward, j, /*weigh=*/false);
            std::reverse(list[j].begin(), list[j].end());
            add(root, list[j], reversed, n + j, /*weigh=*/false);
            std::reverse(list[j].begin(), list[j].end());
        }
        order.clear();
        lcp.clear();
        dfs1(root, order, lcp, 0);
        clear(root);
    }

    // Fills min_table and pos; order must hold all 2n ids.
    void build_table() {
        const std::size_t ids = 2 * static_cast<std::size_t>(n), len = lcp.size();
        min_table.assign(Levels, std::vector<std::int32_t>(ids));
        std::copy(lcp.begin(), lcp.end(), min_table[0].begin());
        for (std::size_t t = 1; t < Levels && (std::size_t{1} << t) <= len; ++t)
            for (std::size_t k = 0; k + (std::size_t{1} << t) <= len; ++k)
                min_table[t][k] = std::min(min_table[t - 1][k], min_table[t - 1][k + (std::size_t{1} << (t - 1))]);
        pos.assign(ids, 0);
        for (std::size_t k = 0; k < ids; ++k) pos[order[k]] = static_cast<std::int32_t>(k);
    }

    void build(std::vector<std::string>& list) {
        build_order(list);
        build_table();
    }

    // Common prefix of the texts at two different positions x, y of order.
    std::int32_t query(std::int32_t x, std::int32_t y) const {
        const std::int32_t lo = std::min(x, y), hi = std::max(x, y);
        const int t = std::bit_width(static_cast<std::uint32_t>(hi - lo)) - 1;
        return std::min(min_table[t][lo], min_table[t][hi - (std::int32_t{1} << t)]);
    }

    // get(string a, string b): prefix of a against b reversed, plus prefix of b against a reversed.
    std::int32_t measure(std::int32_t a, std::int32_t b) const {
        return query(pos[a], pos[n + b]) + query(pos[n + a], pos[b]);
    }
};

}  // namespace overlap
