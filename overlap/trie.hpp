// Trie node of the overlap trie solvers and add(): every string and its reverse in one trie,
// each node remembering up to two ids per kind that end at it or pass through it. add is O(|text|).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace overlap {

enum kind : int { forward = 0, reversed = 1 };

// Up to two different positions of one kind; -1 marks an empty slot, slot 0 fills first.
struct id_slots {
    std::int32_t slot[2] = {-1, -1};
    void record(std::int32_t id) {
        if (slot[0] == -1) slot[0] = id;
        else if (slot[1] == -1) slot[1] = id;
    }
};

// The first pair a merge meets: a's ids, kind 0 then kind 1, slot order, each against the other
// kind's slots of b (slot 0, then slot 1, never the same position). {-1, -1} when none pairs.
template <class NodeT>
std::pair<std::int32_t, std::int32_t> first_pair(const NodeT& a, const NodeT& b) {
    for (int k = 0; k < 2; ++k) {
        const id_slots& other = b.pass_ids[1 - k];
        for (std::int32_t p : a.pass_ids[k].slot) {
            if (p == -1) continue;
            for (std::int32_t q : other.slot)
                if (q != -1 && q != p) return {p, q};
        }
    }
    return {-1, -1};
}

// Both kinds of b's passing ids into a's free slots.
template <class NodeT>
void union_ids(NodeT& a, const NodeT& b) {
    for (int k = 0; k < 2; ++k)
        for (std::int32_t id : b.pass_ids[k].slot)
            if (id != -1) a.pass_ids[k].record(id);
}

struct Node {
    std::array<Node*, 26> child{};
    id_slots end_ids[2];
    id_slots pass_ids[2];
    std::int32_t weight = 1;  // merge weight: 1 plus the lengths of the strings added through it
};

// The main trie's texts: position i's string at 2i and its reverse at 2i + 1 (the list is moved from).
inline std::vector<std::string> texts_with_reverses(std::vector<std::string>& list) {
    std::vector<std::string> arr(2 * list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        arr[2 * i] = std::move(list[i]);
        arr[2 * i + 1].assign(arr[2 * i].rbegin(), arr[2 * i].rend());
    }
    return arr;
}

inline Node* new_node() { return new Node; }
inline void delete_node(Node* v) { delete v; }

// Walks text from node, creating children with make(); every node on the path, start and end
// included, records id as passing and (when weigh) gains |text| in weight; the end node records
// id as ending.
template <class NodeT = Node, class Make = NodeT* (*)()>
void add(NodeT* node, std::string_view text, int k, std::int32_t id, bool weigh = true, Make make = new_node) {
    const auto len = static_cast<std::int32_t>(text.size());
    for (char ch : text) {
        if (weigh) node->weight += len;
        node->pass_ids[k].record(id);
        NodeT*& next = node->child[ch - 'a'];
        if (!next) next = make();
        node = next;
    }
    if (weigh) node->weight += len;
    node->pass_ids[k].record(id);
    node->end_ids[k].record(id);
}

// Frees a trie without recursion, so a deep trie cannot exhaust the stack.
template <class Release = void (*)(Node*)>
void clear(Node* root, Release release = delete_node) {
    std::vector<Node*> todo;
    if (root) todo.push_back(root);
    while (!todo.empty()) {
        Node* v = todo.back();
        todo.pop_back();
        for (Node* c : v->child)
            if (c) todo.push_back(c);
        release(v);
    }
}

}  // namespace overlap
