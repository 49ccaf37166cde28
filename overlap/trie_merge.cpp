// Exact overlap-pair solver: a trie of all strings and their reverses, walked bottom-up while
// secondary tries of the walked parts merge lighter-into-heavier. About L log L node steps.
//
// Layout, chosen for memory traffic (the result is that of the plain pointer trie, pair for pair):
// - the main trie is never built: its nodes in walk order are the texts sorted with their common
//   prefixes, so the walk runs over the sorted texts with a stack of the open nodes that hold
//   something; a node with one child and no end only adds 1 to the weight passing through it;
// - secondary-trie nodes are 32 bytes, children in a list sorted by letter;
// - a merged-in trie is consumed: where the destination lacks a child, the source's subtree moves
//   over instead of being copied (nothing in a copied subtree can pair, its destination was empty);
// - only a trie's root weight is ever compared, so only roots carry one.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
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

constexpr std::int32_t none = -1;

struct snode {
    id_slots pass_ids[2];
    std::int32_t child;   // first child, none when a leaf
    std::int32_t next;    // next sibling, its letter larger
    std::int32_t letter;  // letter - 'a' on the edge from the parent
    std::int32_t unused;  // pads to 32 bytes: a node never straddles two cache lines
};
static_assert(sizeof(snode) == 32);

// Secondary-trie nodes of the current test. Merges create none, so the test needs at most one per
// letter of every end's text plus one root each, and nothing is freed before the next test.
node_store<snode> nodes;
std::int32_t nodes_used;

std::int32_t make_node(std::int32_t letter) {
    if (nodes_used == std::numeric_limits<std::int32_t>::max()) drv::fail("test too large for the node store");
    nodes.ensure(static_cast<std::size_t>(nodes_used));
    nodes[nodes_used] = {{}, none, none, letter, 0};
    return nodes_used++;
}

// A secondary trie: its root and the root's merge weight.
struct trie {
    std::int32_t root;
    std::int32_t weight;
};

// The trie of one text of kind k: a fresh root of weight 1 gains |text|, every node records id.
trie add(const std::string& text, int k, std::int32_t id) {
    const std::int32_t root = make_node(none);
    nodes[root].pass_ids[k].record(id);
    std::int32_t* link = &nodes[root].child;
    for (char ch : text) {
        const std::int32_t v = make_node(ch - 'a');
        nodes[v].pass_ids[k].record(id);
        *link = v;  // valid: node_store never moves a node
        link = &nodes[v].child;
    }
    return {root, 1 + static_cast<std::int32_t>(text.size())};
}

// Merges trie b into trie a, consuming b; d is the main-trie depth of the merge, e the depth
// inside the secondary tries. b's children are visited in ascending letter order.
void merge(std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t e) {
    snode& na = nodes[a];
    const snode& nb = nodes[b];
    if (d + e > ANS) {
        // Every candidate of this call has the value d + e: only the first pair can raise ANS.
        if (const auto pair = first_pair(na, nb); pair.first != none) {
            ANS = d + e;
            ANSS = pair;
        }
    }
    union_ids(na, nb);
    std::int32_t* link = &na.child;  // where the next child of b belongs in a's sorted list
    for (std::int32_t bc = nb.child; bc != none;) {
        snode& c = nodes[bc];
        const std::int32_t after = c.next;
        while (*link != none && nodes[*link].letter < c.letter) link = &nodes[*link].next;
        if (*link != none && nodes[*link].letter == c.letter) {
            merge(*link, bc, d, e + 1);
        } else {
            c.next = *link;
            *link = bc;
        }
        link = &nodes[*link].next;
        bc = after;
    }
}

// An open main-trie node of the walk and the trie of what has been walked below it (root none
// while nothing has).
struct frame {
    std::int32_t depth;
    trie r;
};

// Offers a trie to the node of frame f: the first one only gains the weight 1 of the node's own
// empty start; later ones merge lighter into heavier, the trie built so far winning ties.
void offer(frame& f, trie t) {
    if (f.r.root == none) {
        f.r = {t.root, t.weight + 1};
        return;
    }
    if (t.weight > f.r.weight) std::swap(f.r, t);
    f.r.weight += t.weight;
    merge(f.r.root, t.root, f.depth, 0);
}

// Closes the open nodes deeper than h, the depth at which the next text leaves the current path;
// each hands its trie to the nearest node above that receives more than it, through the chain of
// single-child nodes between them.
void close_below(std::vector<frame>& open, std::int32_t h) {
    while (open.back().depth > h) {
        const frame done = open.back();
        open.pop_back();
        const std::int32_t target = std::max(h, open.back().depth);
        trie t = done.r;
        t.weight += done.depth - 1 - target;
        if (open.back().depth < target) open.push_back({target, {none, 0}});
        offer(open.back(), t);
    }
}

std::int32_t common_prefix(const std::string& s, const std::string& t) {
    const std::size_t m = std::min(s.size(), t.size());
    std::size_t i = 0;
    while (i < m && s[i] == t[i]) ++i;
    return static_cast<std::int32_t>(i);
}

// The bottom-up walk of the main trie of all texts. At a node, the ends come first: up to two
// positions per kind in position order, kind 0 first; a forward end brings the reverse of its
// string, a reversed end the string itself. Then the children in letter order.
void dfs() {
    std::vector<std::int32_t> order(arr.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [](std::int32_t x, std::int32_t y) {
        const int c = arr[x].compare(arr[y]);
        return c < 0 || (c == 0 && x < y);
    });
    std::vector<frame> open = {{0, {none, 0}}};
    const std::string* prev = nullptr;
    for (std::size_t i = 0; i < order.size();) {
        const std::string& text = arr[order[i]];
        close_below(open, prev ? common_prefix(*prev, text) : 0);
        open.push_back({static_cast<std::int32_t>(text.size()), {none, 0}});
        id_slots ends[2];
        for (; i < order.size() && arr[order[i]] == text; ++i) ends[order[i] & 1].record(order[i] >> 1);
        for (int k = 0; k < 2; ++k)
            for (std::int32_t x : ends[k].slot)
                if (x != none) offer(open.back(), add(arr[2 * x + 1 - k], 1 - k, x));
        prev = &text;
    }
    close_below(open, 0);
}

void solve(int count, std::vector<std::string>& list) {
    nodes_used = 0;
    n = count;
    arr = texts_with_reverses(list);
    ANS = 0;
    ANSS = {0, 1};
    dfs();
    write_answer(ANS, ANSS.first, ANSS.second);
}

}  // namespace

int main() { return drv::d4(solve); }
