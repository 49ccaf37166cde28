// Exact overlap-pair solver: a trie of all strings and their reverses, walked bottom-up while
// secondary tries of the walked parts merge lighter-into-heavier. About L log L node steps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/node_store.hpp"
#include "overlap/trie.hpp"

namespace {

using namespace overlap;

// arr[2i] is string i, arr[2i + 1] its reverse; sized per test.
std::vector<std::string> arr;
int n;
std::int32_t ANS;
std::pair<std::int32_t, std::int32_t> ANSS;

// Node allocation: a freed node goes to a free list (linked through child[0]) and is reused
// before fresh memory is touched; the walk frees about as many nodes as it creates.
node_store<Node> nodes;
std::size_t nodes_used;
Node* free_nodes;

Node* make_node() {
    if (Node* v = free_nodes) {
        free_nodes = v->child[0];
        return new (v) Node;
    }
    nodes.ensure(nodes_used);
    return new (&nodes[nodes_used++]) Node;
}

void free_node(Node* v) {
    v->child[0] = free_nodes;
    free_nodes = v;
}

// Merges b into a; d is the main-trie depth of the merge, e the depth inside the secondary tries.
void merge(Node* a, Node* b, std::int32_t d, std::int32_t e) {
    a->weight += b->weight;
    if (d + e > ANS) {
        // Every candidate of this call has the value d + e: only the first pair can raise ANS.
        if (const auto pair = first_pair(*a, *b); pair.first != -1) {
            ANS = d + e;
            ANSS = pair;
        }
    }
    union_ids(*a, *b);
    for (int c = 0; c < 26; ++c) {
        if (!b->child[c]) continue;
        if (!a->child[c]) a->child[c] = make_node();
        merge(a->child[c], b->child[c], d, e + 1);
    }
}

// Keeps the heavier of r and c (r on ties), merges the other into it and frees that one.
Node* absorb(Node* r, Node* c, std::int32_t d) {
    if (c->weight > r->weight) std::swap(r, c);
    merge(r, c, d, 0);
    clear(c, free_node);
    return r;
}

// R starts as a fresh empty node of weight 1. Every trie offered to it weighs at least 2, so the
// first merge always goes into the offered trie and only adds 1 to its weight: R is therefore
// created only when nothing is offered, which keeps one node per level of the walk off the heap.
Node* dfs(Node* v, std::int32_t d) {
    Node* R = nullptr;
    auto offer = [&](Node* t) {
        if (R) {
            R = absorb(R, t, d);
        } else {
            t->weight += 1;
            R = t;
        }
    };
    for (int k = 0; k < 2; ++k)
        for (std::int32_t x : v->end_ids[k].slot) {
            if (x == -1) continue;
            Node* N = make_node();
            // A forward end brings the reverse of its string, a reversed end the string itself.
            if (k == forward) add(N, arr[2 * x + 1], reversed, x, true, make_node);
            else add(N, arr[2 * x], forward, x, true, make_node);
            offer(N);
        }
    for (Node* child : v->child)
        if (child) offer(dfs(child, d + 1));
    return R ? R : make_node();
}

void solve(int count, std::vector<std::string>& list) {
    nodes_used = 0;
    free_nodes = nullptr;
    Node* root = make_node();
    n = count;
    arr = texts_with_reverses(list);
    for (int i = 0; i < n; ++i) {
        add(root, arr[2 * i], forward, i, true, make_node);
        add(root, arr[2 * i + 1], reversed, i, true, make_node);
    }
    ANS = 0;
    ANSS = {0, 1};
    clear(dfs(root, 0), free_node);
    clear(root, free_node);
    write_answer(ANS, ANSS.first, ANSS.second);
}

}  // namespace

int main() { return drv::d4(solve); }
