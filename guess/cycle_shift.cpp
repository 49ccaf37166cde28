// Cycle shift: the second guess rotates the values of the listed positions in the judge's order
// (or swaps a single listed position with position 1 or 2), so it agrees nowhere. O(n) per test.
// The judge closing the stream at a test boundary or instead of a reply word ends the run with 0.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "guess/contract.hpp"

namespace {

// The next reply, or lose when the stream has ended: both stop the run quietly.
guess::reply read_reply_or_stop() {
    std::string word;
    if (!(std::cin >> word)) return guess::reply::lose;
    return guess::classify(word);
}

void send_identity(std::int32_t n) { guess::send(n, [](std::int32_t i) { return i; }, guess::blanks::between); }

// Returns false when the run stops.
bool test() {
    if (!(std::cin >> std::ws) || std::cin.eof()) return false;  // closed between tests
    const std::int32_t n = guess::read_n();
    send_identity(n);
    const guess::reply r = read_reply_or_stop();
    if (r != guess::reply::list) return r == guess::reply::win;

    const auto L = guess::read_list(n);
    const std::size_t k = L.size();
    std::vector<std::int32_t> q(static_cast<std::size_t>(n) + 1);
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = static_cast<std::int32_t>(i);
    if (k > 1) {
        for (std::size_t c = 1; c <= k; ++c) q[static_cast<std::size_t>(L[c - 1])] = L[c % k];
    } else {
        const auto x = static_cast<std::size_t>(L[0]);
        // With n = 1 there is no second position to take the listed value.
        if (n < 2) drv::fail("single position listed with n below 2: no position to swap with");
        std::swap(q[1], q[x == 1 ? 2 : x]);
    }
    guess::send(n, [&](std::int32_t i) { return q[static_cast<std::size_t>(i)]; }, guess::blanks::between);
    return read_reply_or_stop() != guess::reply::lose;
}

}  // namespace

int main() {
    return drv::run(drv::mode::plain, [] {
        std::int32_t t = 0;
        if (!(std::cin >> t)) return;
        // Counted down in unsigned arithmetic: a negative count must not overflow the counter.
        for (auto left = static_cast<std::uint32_t>(t); left != 0; --left)
            if (!test()) return;
    });
}
