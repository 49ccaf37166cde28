// Exact overlap-pair solver that evaluates every pair in O(1) through the Euler-order LCP index:
// about n x (long strings) + (short strings)^2 evaluations after a linear build.
// Built in checked-container mode: repeated strings or n = 0 stop it with the library's diagnostic.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"
#include "overlap/lcp_index.hpp"

namespace {

using namespace overlap;

// Longer strings are paired with everything; the short ones only among themselves.
constexpr std::size_t short_max = 10;

void solve3(int n, std::vector<std::string>& list) {
    lcp_index<20> index;
    index.build(list);

    std::int32_t best = 0;
    std::pair<std::int32_t, std::int32_t> pair{0, 1};
    auto consider = [&](std::int32_t l, std::int32_t m) {
        if (m == l) return;
        const std::int32_t v = index.measure(l, m);
        if (v > best) {
            best = v;
            pair = {l, m};
        }
    };

    std::vector<std::int32_t> long_ids, short_ids;
    for (std::int32_t j = 0; j < n; ++j) (list[j].size() > short_max ? long_ids : short_ids).push_back(j);
    std::sort(short_ids.begin(), short_ids.end(),
              [&](std::int32_t x, std::int32_t y) { return index.pos[x] < index.pos[y]; });

    for (std::int32_t l = 0; l < n; ++l)
        for (std::int32_t m : long_ids) consider(l, m);
    for (std::int32_t l : short_ids)
        for (std::int32_t m : short_ids) consider(l, m);

    write_answer(best, pair.first, pair.second);
}

}  // namespace

int main() { return drv::each_string_list(solve3); }
