// Overlap-pair solver split at length THRESHOLD: a long string scans every other one with get, short
// strings meet in an open-addressing table of hash pairs. O(n · Σ long L + Σ short (L + 1)²) per test.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "overlap/contract.hpp"

#ifndef THRESHOLD
#error "THRESHOLD (longest length counted as short) must be defined by the build"
#endif

namespace {

__extension__ typedef __int128 i128;

constexpr std::int32_t threshold = THRESHOLD;
constexpr std::int64_t P = 1000000000000000003;  // 10^18 + 3, prime
constexpr std::int64_t empty_mark = 1000000228;

std::int64_t step(std::int64_t h, char c) {
    return static_cast<std::int64_t>((static_cast<i128>(h) * 228 + static_cast<signed char>(c)) % P);
}

using hash_pair = std::pair<std::int64_t, std::int64_t>;

// Linear probing at load factor at most one half; value = position of the last string that stored the key.
struct pair_table {
    static constexpr std::int64_t multiplier = 1000000228;
    std::uint64_t M;
    std::vector<hash_pair> key;
    std::vector<std::int32_t> value;

    explicit pair_table(std::int64_t capacity)
        : M(static_cast<std::uint64_t>(capacity)),
          key(static_cast<std::size_t>(capacity), hash_pair{empty_mark, empty_mark}),
          value(static_cast<std::size_t>(capacity), 0) {}

    std::uint64_t slot(const hash_pair& k) const {
        const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(k.first) ^ static_cast<std::uint32_t>(k.second));
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(low) * multiplier) % M;
    }
    std::uint64_t next(std::uint64_t i) const { return i + 1 == M ? 0 : i + 1; }

    // A key whose first component is the empty mark is also "found" in an empty slot with its second one.
    bool contains(const hash_pair& k) const {
        for (std::uint64_t i = slot(k);; i = next(i)) {
            if (key[i].first == empty_mark) return k.first == empty_mark && k.second == key[i].second;
            if (key[i] == k) return true;
        }
    }
    std::uint64_t find_or_insert(const hash_pair& k) {
        std::uint64_t i = slot(k);
        while (key[i].first != empty_mark && key[i] != k) i = next(i);
        key[i] = k;
        return i;
    }
    void store(const hash_pair& k, std::int32_t position) { value[find_or_insert(k)] = position; }
};

// 20 bytes a slot; a table beyond physical memory is refused before it is touched.
std::optional<pair_table> make_table(std::int64_t capacity) {
    if (capacity == 0) return std::nullopt;
    const auto bytes = static_cast<long double>(capacity) * (sizeof(hash_pair) + sizeof(std::int32_t));
    const long double physical = static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    const std::string too_large = "pair table of " + std::to_string(capacity) + " slots does not fit in memory";
    if (physical > 0 && bytes > physical) drv::fail(too_large.c_str());
    try {
        return std::optional<pair_table>(std::in_place, capacity);
    } catch (const std::bad_alloc&) {
        drv::fail(too_large.c_str());
    }
}

void solve() {
    const auto n = drv::read_size<std::int32_t>("string count");
    std::vector<std::string> s;
    std::int64_t S = 0;  // at most 2^31 strings of (T + 1)² keys: no 64-bit overflow
    // Grown string by string: a count beyond the tokens given stops at the missing one, unallocated.
    for (std::int32_t i = 0; i < n; ++i) {
        auto& x = s.emplace_back();
        drv::read_letters(x);
        const auto L = static_cast<std::int64_t>(x.size());
        if (L <= threshold) S += (L + 1) * (L + 1);
    }
    auto table = make_table(2 * S);

    std::int32_t best = 0, bi = 0, bj = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto L = static_cast<std::int32_t>(s[i].size());
        if (L > threshold) {
            for (std::int32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const std::int32_t v = overlap::get(s[i], s[j]);
                if (v > best) {
                    best = v;
                    bi = i;
                    bj = j;
                }
            }
            continue;
        }
        // F[k]: the first k letters; B[k]: the suffix from k read backwards.
        std::vector<std::int64_t> F(L + 1), B(L + 1);
        F[0] = 0;
        for (std::int32_t k = 0; k < L; ++k) F[k + 1] = step(F[k], s[i][k]);
        B[L] = 0;
        for (std::int32_t k = L - 1; k >= 0; --k) B[k] = step(B[k + 1], s[i][k]);
        for (std::int32_t p = 0; p <= L; ++p)
            for (std::int32_t t = 0; t <= L; ++t) {
                const hash_pair key{B[L - t], F[p]};
                if (table->contains(key) && p + t > best) {
                    best = p + t;
                    bj = table->value[table->find_or_insert(key)];
                    bi = i;
                }
            }
        for (std::int32_t p = 0; p <= L; ++p)
            for (std::int32_t k = 0; k <= L; ++k) table->store({F[p], B[k]}, i);
    }
    overlap::write_answer(best, bi, bj);
}

}  // namespace

int main() { return drv::each_test(solve); }
