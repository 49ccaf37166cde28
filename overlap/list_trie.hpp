// Trie node that lists the ids of every string whose path passes through it, and a
// stack-free release for this and the other 26-way tries of the walking solvers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace overlap {

struct node {
    std::array<node*, 26> child{};
    std::vector<std::int32_t> list;
};

// Frees a trie of any node type with a 26-way child array, without recursion.
template <class T>
void free_trie(T* root) {
    std::vector<T*> todo;
    if (root) todo.push_back(root);
    while (!todo.empty()) {
        T* v = todo.back();
        todo.pop_back();
        for (T* c : v->child)
            if (c) todo.push_back(c);
        delete v;
    }
}

}  // namespace overlap
