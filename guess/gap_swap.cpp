// Gap swap over a sorted array: exchanges the smallest listed position with the first gap of the
// list (position n when the list is 1..k). O(n + k log k) per test.
// SHUFFLED_FIRST: the first guess is the identity shuffled with rnd (seeded by the build).
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "driver/rnd.hpp"
#include "guess/contract.hpp"

namespace {

// Sends the guess line value(1..n) and returns the list reply, empty on "WIN" or a count of 0.
template <class Value>
std::vector<std::int32_t> iter(std::int32_t n, Value&& value) {
    guess::send(n, value);
    const guess::reply r = guess::read_reply();
    if (r == guess::reply::lose) guess::lose();
    if (r == guess::reply::win) return {};
    const std::int32_t k = guess::read_count();
    if (k == 0) return {};
    return guess::read_positions(n, k);
}

std::vector<std::int32_t> iter(const std::vector<std::int32_t>& guess) {
    return iter(static_cast<std::int32_t>(guess.size()), [&](std::int32_t i) { return guess[static_cast<std::size_t>(i) - 1]; });
}

std::vector<std::int32_t> identity(std::int32_t n) {
    std::vector<std::int32_t> guess(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) guess[static_cast<std::size_t>(i)] = i + 1;
    return guess;
}

// A list of all n positions leaves no gap to swap with.
void check_gap_exists(const std::vector<std::int32_t>& guessed1, std::size_t n) { assert(guessed1.size() != n); }

std::int32_t get_first_not_match(const std::vector<std::int32_t>& guessed1, std::int32_t n) {
    for (std::size_t i = 0; i < guessed1.size(); ++i)
        if (guessed1[i] != static_cast<std::int32_t>(i) + 1) return static_cast<std::int32_t>(i);
    check_gap_exists(guessed1, static_cast<std::size_t>(n));
    return n - 1;
}

void solve() {
    const std::int32_t n = guess::read_n();
#ifdef SHUFFLED_FIRST
    auto guess = identity(n);
    std::shuffle(guess.begin(), guess.end(), drv::rnd);
    auto list = iter(guess);
    if (list.empty()) return;
#else
    // The identity goes out from the positions: memory of size n only once the judge has read
    // the whole line and sent a list, never for a claimed n alone.
    auto list = iter(n, [](std::int32_t i) { return i; });
    if (list.empty()) return;
    const auto guess = identity(n);
#endif
    std::sort(list.begin(), list.end());
    const std::int32_t m = list[0];
    const std::int32_t b = get_first_not_match(list, n);
    auto second = guess;
    std::swap(second[static_cast<std::size_t>(m) - 1], second[static_cast<std::size_t>(b)]);
    iter(second);
}

}  // namespace

int main() {
    return drv::run(drv::mode::plain, [] {
        // Counted down in unsigned arithmetic: a negative count must not overflow the counter.
        drv::count_down(static_cast<std::uint32_t>(drv::read<std::int32_t>("the test count")), solve);
    });
}
