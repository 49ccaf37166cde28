// Exact overlap-pair solver on an index-addressed node pool: the trie merge walk with new nodes
// weighing 0 and missing children linked instead of copied. Nothing is freed; the pool is reused.
#include <cstddef>
#include <cstdint>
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

struct vertex {
    std::int32_t child[26];  // 0 = absent: record 0 is the main root, never anyone's child
    id_slots end_ids[2];
    id_slots pass_ids[2];
    std::int32_t weight;
};
constexpr vertex empty_vertex{{}, {}, {}, 0};

// Grows on demand instead of reserving 5000000 records up front: a small test stays small, and
// records never move, so references into the pool stay valid across allocations.
node_store<vertex> vertexes;
std::int32_t IDX;

std::vector<std::string> arr;
int n;
std::int32_t ANS;
std::pair<std::int32_t, std::int32_t> ANSS;

std::int32_t new_vertex() {
    if (IDX == std::numeric_limits<std::int32_t>::max()) drv::fail("test too large for the node pool");
    vertexes.ensure(static_cast<std::size_t>(IDX));
    vertexes[IDX] = empty_vertex;
    return IDX++;
}

void add(std::int32_t v, std::string_view text, int k, std::int32_t id) {
    const auto len = static_cast<std::int32_t>(text.size());
    for (char ch : text) {
        vertexes[v].weight += len;
        vertexes[v].pass_ids[k].record(id);
        std::int32_t next = vertexes[v].child[ch - 'a'];
        if (!next) {
            next = new_vertex();
            vertexes[v].child[ch - 'a'] = next;
        }
        v = next;
    }
    vertexes[v].weight += len;
    vertexes[v].pass_ids[k].record(id);
    vertexes[v].end_ids[k].record(id);
}

std::int32_t merge(std::int32_t ai, std::int32_t bi, std::int32_t d, std::int32_t e) {
    vertex& a = vertexes[ai];
    const vertex& b = vertexes[bi];
    a.weight += b.weight;
    if (d + e > ANS) {
        // Every candidate of this call has the value d + e: only the first pair can raise ANS.
        if (const auto pair = first_pair(a, b); pair.first != -1) {
            ANS = d + e;
            ANSS = pair;
        }
    }
    union_ids(a, b);
    for (int c = 0; c < 26; ++c) {
        if (!a.child[c]) a.child[c] = b.child[c];
        else if (b.child[c]) merge(a.child[c], b.child[c], d, e + 1);
    }
    return ai;
}

std::int32_t absorb(std::int32_t r, std::int32_t c, std::int32_t d) {
    if (vertexes[c].weight > vertexes[r].weight) std::swap(r, c);
    return merge(r, c, d, 0);
}

std::int32_t dfs(std::int32_t v, std::int32_t d) {
    std::int32_t R = new_vertex();
    for (int k = 0; k < 2; ++k)
        for (int s = 0; s < 2; ++s) {
            const std::int32_t x = vertexes[v].end_ids[k].slot[s];
            if (x == -1) continue;
            const std::int32_t N = new_vertex();
            if (k == forward) add(N, arr[2 * x + 1], reversed, x);
            else add(N, arr[2 * x], forward, x);
            R = absorb(R, N, d);
        }
    for (int c = 0; c < 26; ++c)
        if (const std::int32_t child = vertexes[v].child[c]) R = absorb(R, dfs(child, d + 1), d);
    return R;
}

void solve(int count, std::vector<std::string>& list) {
    vertexes.ensure(0);
    vertexes[0] = empty_vertex;
    IDX = 1;
    n = count;
    arr = texts_with_reverses(list);
    for (int i = 0; i < n; ++i) {
        add(0, arr[2 * i], forward, i);
        add(0, arr[2 * i + 1], reversed, i);
    }
    ANS = 0;
    ANSS = {0, 1};
    dfs(0, 0);
    write_answer(ANS, ANSS.first, ANSS.second);
}

}  // namespace

int main() { return drv::each_string_list(solve); }
