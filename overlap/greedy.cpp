// Greedy overlap-pair heuristic: each string is paired only with the 2 x WINDOW strings whose
// reverse is nearest in trie order, once as read and once with every string reversed.
// About 8 x WINDOW x n evaluations of O(1) per test, after the index build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/lcp_index.hpp"

#ifndef WINDOW
#error "WINDOW (the window half-width) must be defined at build time"
#endif

namespace {

using namespace overlap;

constexpr std::int32_t levels = 18;
// Query spans must stay below 2^levels, and the index holds 2n ids.
constexpr std::int32_t max_strings = std::int32_t{1} << (levels - 1);

struct result {
    std::int32_t value, first, second;
    auto operator<=>(const result&) const = default;
};

using entry = std::pair<std::int32_t, std::int32_t>;  // (position in order, string index)

// Pairs every outer entry with the window of the other list around its own position.
void scan(const lcp_index<levels>& index, const std::vector<entry>& outer, const std::vector<entry>& other,
          result& best) {
    const auto size = static_cast<std::int32_t>(other.size());
    for (const auto& [p, i] : outer) {
        const auto q = static_cast<std::int32_t>(std::lower_bound(other.begin(), other.end(), entry{p, -1}) - other.begin());
        for (std::int32_t k = std::max(q - WINDOW, 0); k < std::min(q + WINDOW, size); ++k) {
            const std::int32_t j = other[k].second;
            if (j == i) continue;
            const std::int32_t v = index.measure(i, j);
            if (v > best.value) best = {v, i, j};
        }
    }
}

result solve(int n, std::vector<std::string>& list) {
    lcp_index<levels> index;
    index.build_order(list);
    // Equal strings share a trie end, so an id is missing from order.
    if (index.order.size() != 2 * static_cast<std::size_t>(n)) drv::fail("repeated strings are not supported");
    index.build_table();

    std::vector<entry> forward_list, reverse_list;
    for (std::int32_t k = 0; k < 2 * n; ++k) {
        const std::int32_t id = index.order[k];
        if (id < n) forward_list.push_back({k, id});
        else reverse_list.push_back({k, id - n});
    }
    result best{0, 0, 1};
    scan(index, forward_list, reverse_list, best);
    scan(index, reverse_list, forward_list, best);
    return best;
}

void answer(int n, std::vector<std::string>& list) {
    if (n == 0) drv::fail("a test needs at least one string");
    if (n > max_strings) drv::fail("more strings than the range-minimum table covers");
    const result r1 = solve(n, list);
    // get() is unchanged when both strings are reversed, but the trie neighbourhoods change.
    for (auto& s : list) std::reverse(s.begin(), s.end());
    const result r2 = solve(n, list);
    const result& r = r2 > r1 ? r2 : r1;
    write_answer(r.value, r.first, r.second);
}

}  // namespace

int main() { return drv::each_string_list(answer); }
