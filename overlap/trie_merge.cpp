// Exact overlap-pair solver: a trie of all strings and their reverses, walked bottom-up while
// secondary tries of the walked parts merge lighter-into-heavier. About L log L node steps, after
// sorting the 2n texts.
//
// Layout, chosen for memory traffic (the result is that of the plain pointer trie, pair for pair):
// - the main trie is never built: its nodes in walk order are the texts sorted with their common
//   prefixes, so the walk runs over the sorted texts with a stack of the open nodes that hold
//   something; a node with one child and no end only adds 1 to the weight passing through it;
// - secondary-trie nodes are 32 bytes, children in a short list sorted by letter or in a table, and
//   a text's chain is one tail node until a merge reaches into it;
// - a merged-in trie is consumed: where the destination lacks a child, the source's subtree moves
//   over instead of being copied (nothing in a copied subtree can pair, its destination was empty);
// - only a trie's root weight is ever compared, so only roots carry one;
// - a merge that can only meet pairs worth no more than the best so far is skipped (see offer).
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/node_store.hpp"
#include "overlap/trie.hpp"

namespace {

using namespace overlap;

// arr[2i] is string i, arr[2i + 1] its reverse, all in one buffer rather than a string object
// each, so that the texts a merge reads lie close together.
struct text_table {
    static constexpr std::size_t pad = 8;  // zero bytes past the last text: a key reads 8 at once
    std::vector<char> letters;
    std::vector<std::size_t> start;  // text x is letters[start[x], start[x + 1])

    std::string_view operator[](std::int32_t x) const {
        return {letters.data() + start[x], start[x + 1] - start[x]};
    }
    std::size_t size() const { return start.size() - 1; }

    void fill(const std::vector<std::string>& list) {
        std::size_t total = 0;
        for (const auto& s : list) {
            // Offsets into a text and weights are 32-bit.
            if (s.size() >= std::numeric_limits<std::int32_t>::max() / 2) drv::fail("string too long");
            total += 2 * s.size();
        }
        letters.assign(total + pad, 0);
        start.assign(1, 0);
        char* out = letters.data();
        for (const auto& s : list) {
            out = std::copy(s.begin(), s.end(), out);
            start.push_back(static_cast<std::size_t>(out - letters.data()));
            out = std::copy(s.rbegin(), s.rend(), out);
            start.push_back(static_cast<std::size_t>(out - letters.data()));
        }
    }
} arr;
int n;
std::int32_t ANS;
std::pair<std::int32_t, std::int32_t> ANSS;

constexpr std::int32_t none = -1;

// A secondary-trie node, in one of three forms. A list node keeps its children in a list sorted by
// letter; past a few children it turns into a table node, whose children sit in a table indexed by
// letter (walking a long list costs a cache miss a step). A tail stands for the unshared end of one
// text's chain: itself and a node per remaining letter, each holding only that text's id, so the
// chain is built one node at a time as merges reach into it. Every node the walk creates starts as
// a tail.
struct snode {
    id_slots pass_ids[2];
    std::int32_t child;    // list: first child (none for a leaf); table: its table; tail: text index in arr
    std::int32_t next;     // next sibling in the parent's list, its letter larger
    std::int16_t letter;   // letter - 'a' on the edge from the parent
    std::int16_t degree;   // list: number of children
    std::int32_t tail;     // tail: offset of its next letter in the text; else list_form or table_form
};
static_assert(sizeof(snode) == 32);  // a node never straddles two cache lines

constexpr std::int32_t list_form = -1, table_form = -2;
constexpr std::int16_t max_list = 3;  // a list node with more children becomes a table node

struct child_table {
    std::int32_t child[32];  // by letter, none where absent; 32 so that the table is 128 bytes
};

// Secondary-trie nodes and tables of the current test, never freed before the next test: one node
// per end's text plus one per chain node a merge reaches into.
node_store<snode> nodes;
std::int32_t nodes_used;
node_store<child_table> tables;
std::int32_t tables_used;

std::int32_t make_node(const snode& v) {
    if (nodes_used == std::numeric_limits<std::int32_t>::max()) drv::fail("test too large for the node store");
    nodes.ensure(static_cast<std::size_t>(nodes_used));
    nodes[nodes_used] = v;
    return nodes_used++;
}

// Turns list node v into a table node.
void make_table(snode& v) {
    tables.ensure(static_cast<std::size_t>(tables_used));  // fewer than nodes: no overflow
    child_table& t = tables[tables_used];
    std::fill(std::begin(t.child), std::end(t.child), none);
    for (std::int32_t c = v.child; c != none; c = nodes[c].next) t.child[nodes[c].letter] = c;
    v.child = tables_used++;
    v.tail = table_form;
}

// A secondary trie: its root and the root's merge weight.
struct trie {
    std::int32_t root;
    std::int32_t weight;
    std::int32_t height;  // no node deeper: the longest text merged in so far
};

// The trie of text arr[x], of length len, kind k and id `id`: a fresh root of weight 1 gains len,
// every node records the id.
trie add(std::int32_t x, std::int32_t len, int k, std::int32_t id) {
    snode v{{}, x, none, 0, 0, 0};
    v.pass_ids[k].record(id);
    return {make_node(v), 1 + len, len};
}

// Makes tail v a list node whose one child, if its text goes on, is the rest of the tail.
void expand(std::int32_t v) {
    snode& t = nodes[v];
    const std::string_view text = arr[t.child];
    std::int32_t c = none;
    if (static_cast<std::size_t>(t.tail) < text.size())
        c = make_node({{t.pass_ids[0], t.pass_ids[1]}, t.child, none, static_cast<std::int16_t>(text[t.tail] - 'a'),
                       0, t.tail + 1});
    t.child = c;
    t.degree = c != none;
    t.tail = list_form;
}

void merge(std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t e);

// Places c, a child of the trie being merged in, below a: merged with a's child of the same letter,
// or moved over when a has none. `link` walks a's list while a is a list node; b's children come in
// ascending letter order, so it only moves forward.
// The letter comes with c, so that moving c into a table never touches c itself.
void place(snode& a, std::int32_t*& link, std::int32_t c, int letter, std::int32_t d, std::int32_t e) {
    if (a.tail == table_form) {
        std::int32_t& own = tables[a.child].child[letter];
        if (own == none) own = c;
        else merge(own, c, d, e + 1);
        return;
    }
    while (*link != none && nodes[*link].letter < letter) link = &nodes[*link].next;
    if (*link != none && nodes[*link].letter == letter) {
        merge(*link, c, d, e + 1);
    } else {
        nodes[c].next = *link;
        *link = c;
        if (++a.degree > max_list) return make_table(a);
    }
    link = &nodes[*link].next;
}

// Merges trie b into trie a, consuming b; d is the main-trie depth of the merge, e the depth
// inside the secondary tries. b's children are visited in ascending letter order.
void merge(std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t e) {
    for (;; ++e) {
        if (nodes[a].tail >= 0) expand(a);
        snode& na = nodes[a];
        snode& nb = nodes[b];
        if (d + e > ANS) {
            // Every candidate of this call has the value d + e: only the first pair can raise ANS.
            if (const auto pair = first_pair(na, nb); pair.first != none) {
                ANS = d + e;
                ANSS = pair;
            }
        }
        union_ids(na, nb);
        std::int32_t* link = &na.child;
        // A b with one child (a tail, or a list of one) goes on one level down without recursion, so
        // that long chains need no deep stack.
        std::int32_t only = none;
        if (nb.tail >= 0) {
            // The rest of the tail: b's own node, one letter further, stands for it.
            const std::string_view text = arr[nb.child];
            if (static_cast<std::size_t>(nb.tail) == text.size()) return;
            nb.letter = static_cast<std::int16_t>(text[nb.tail] - 'a');
            ++nb.tail;
            only = b;
        } else if (nb.tail == list_form && nb.child != none && nodes[nb.child].next == none) {
            only = nb.child;
        }
        if (only != none) {
            const int letter = nodes[only].letter;
            std::int32_t own;
            if (na.tail == table_form) {
                own = tables[na.child].child[letter];
            } else {
                while (*link != none && nodes[*link].letter < letter) link = &nodes[*link].next;
                own = *link != none && nodes[*link].letter == letter ? *link : none;
            }
            if (own == none) return place(na, link, only, letter, d, e);
            a = own;
            b = only;
            continue;
        }
        if (nb.tail == table_form) {
            const child_table& t = tables[nb.child];
            for (int letter = 0; letter < 26; ++letter)
                if (t.child[letter] != none) place(na, link, t.child[letter], letter, d, e);
        } else {
            for (std::int32_t c = nb.child; c != none;) {
                const snode& nc = nodes[c];
                const std::int32_t after = nc.next;
                place(na, link, c, nc.letter, d, e);
                c = after;
            }
        }
        return;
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
//
// A merge is skipped where one side can no longer matter. Its nodes lie at most h deep, so every
// pair met at them, in this merge or in a later one (always at this depth or above, with ANS no
// smaller), is worth at most depth + h <= ANS and changes nothing; below h only the other side has
// nodes, exactly as if the merge had run. So the other side is kept as it is.
void offer(frame& f, trie t) {
    if (f.r.root == none) {
        f.r = {t.root, t.weight + 1, t.height};
        return;
    }
    if (t.weight > f.r.weight) std::swap(f.r, t);
    f.r.weight += t.weight;
    if (f.depth + std::min(f.r.height, t.height) > ANS) merge(f.r.root, t.root, f.depth, 0);
    else if (t.height > f.r.height) f.r.root = t.root;
    f.r.height = std::max(f.r.height, t.height);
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
        if (open.back().depth < target) open.push_back({target, {none, 0, 0}});
        offer(open.back(), t);
    }
}

// A text's sort key: its first 8 letters, big-endian, zero-padded. Letters are never zero, so keys
// order texts as the texts do unless both go on past 8 letters.
struct keyed {
    std::uint64_t key;
    std::int32_t x;    // index in arr
    std::int32_t len;  // its length, kept here so that the walk reads no text it does not compare
};

constexpr std::size_t key_letters = 8;

keyed key_of(std::int32_t x) {
    const std::string_view s = arr[x];
    std::uint64_t k;
    std::memcpy(&k, s.data(), sizeof k);  // the table's padding keeps this inside it
    if constexpr (std::endian::native == std::endian::little) k = __builtin_bswap64(k);
    if (s.size() < key_letters) k &= ~std::uint64_t{0} << 8 * (key_letters - s.size());  // texts are not empty
    return {k, x, static_cast<std::int32_t>(s.size())};
}

// The letters past the key; only called on equal keys, where both texts then have at least 8.
std::string_view past_key(std::int32_t x) { return arr[x].substr(key_letters); }

bool long_text(const keyed& p) { return static_cast<std::size_t>(p.len) > key_letters; }

// Texts in order, equal texts by index (so by position, kind 0 first).
bool text_less(const keyed& p, const keyed& q) {
    if (p.key != q.key) return p.key < q.key;
    if (long_text(p) || long_text(q))
        if (const int c = past_key(p.x).compare(past_key(q.x))) return c < 0;
    return p.x < q.x;
}

bool same_text(const keyed& p, const keyed& q) {
    return p.key == q.key && ((!long_text(p) && !long_text(q)) || past_key(p.x) == past_key(q.x));
}

// Length of the common prefix of two different texts.
std::int32_t common_prefix(const keyed& p, const keyed& q) {
    if (p.key != q.key) return std::countl_zero(p.key ^ q.key) / 8;
    const std::string_view s = past_key(p.x), t = past_key(q.x);
    std::size_t i = 0;
    while (i < s.size() && i < t.size() && s[i] == t[i]) ++i;
    return static_cast<std::int32_t>(key_letters + i);
}

// The bottom-up walk of the main trie of all texts. At a node, the ends come first: up to two
// positions per kind in position order, kind 0 first; a forward end brings the reverse of its
// string, a reversed end the string itself. Then the children in letter order.
void dfs() {
    std::vector<keyed> order(arr.size());
    for (std::size_t x = 0; x < arr.size(); ++x) order[x] = key_of(static_cast<std::int32_t>(x));
    std::sort(order.begin(), order.end(), text_less);
    std::vector<frame> open = {{0, {none, 0, 0}}};
    for (std::size_t i = 0; i < order.size();) {
        const keyed& first = order[i];
        close_below(open, i ? common_prefix(order[i - 1], first) : 0);
        open.push_back({first.len, {none, 0, 0}});
        id_slots ends[2];
        for (; i < order.size() && same_text(order[i], first); ++i) ends[order[i].x & 1].record(order[i].x >> 1);
        for (int k = 0; k < 2; ++k)
            for (std::int32_t x : ends[k].slot)
                if (x != none) offer(open.back(), add(2 * x + 1 - k, first.len, 1 - k, x));
    }
    close_below(open, 0);
}

void solve(int count, std::vector<std::string>& list) {
    nodes_used = 0;
    tables_used = 0;
    n = count;
    arr.fill(list);
    ANS = 0;
    ANSS = {0, 1};
    dfs();
    write_answer(ANS, ANSS.first, ANSS.second);
}

}  // namespace

int main() { return drv::each_string_list(solve); }
