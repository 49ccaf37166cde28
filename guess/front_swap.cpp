// Front swap: answers a list reply by exchanging position 1 with the first position whose listed
// status differs from it (or a 3-cycle when everything is listed). O(n) per test.
// SHUFFLED_ABOVE / REPEAT_ABOVE: n above which the first guess is shuffled (with rnd, or with a
// per-test engine that is then resent after every list reply).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "driver/driver.hpp"
#include "driver/rnd.hpp"
#include "guess/contract.hpp"

#ifndef SHUFFLED_ABOVE
#define SHUFFLED_ABOVE INT32_MAX
#endif
#ifndef REPEAT_ABOVE
#define REPEAT_ABOVE INT32_MAX
#endif

namespace {

constexpr std::int32_t shuffled_above = SHUFFLED_ABOVE;
constexpr std::int32_t repeat_above = REPEAT_ABOVE;

using guess_t = std::vector<std::int32_t>;  // g[1..n]; g[0] is never sent

void send(const guess_t& g) {
    guess::send(static_cast<std::int32_t>(g.size()) - 1, [&](std::int32_t i) { return g[static_cast<std::size_t>(i)]; });
}

// Sends the guess line value(1..n); returns whether the test was won, exits on "LOSE".
template <class Value>
bool won(std::int32_t n, Value&& value) {
    guess::send(n, value);
    const guess::reply r = guess::read_reply();
    if (r == guess::reply::lose) guess::lose();
    return r == guess::reply::win;
}

bool won(const guess_t& g) {
    return won(static_cast<std::int32_t>(g.size()) - 1, [&](std::int32_t i) { return g[static_cast<std::size_t>(i)]; });
}

// x = the smallest position from 2 upward whose listed status differs from position 1's.
void front_swap(guess_t& g, const std::vector<bool>& listed) {
    const std::size_t n = g.size() - 1;
    std::size_t x = 2;
    while (x <= n && listed[x] == listed[1]) ++x;
    // Only a list of every position leaves no such x; the identity branches never get here with one.
    if (x > n) drv::fail("every position listed: no position to swap with position 1");
    std::swap(g[1], g[x]);
}

// Every position listed after the identity: the hidden permutation is the identity.
void cyclic_fix(guess_t& g) {
    if (g.size() < 4) drv::fail("every position listed with n below 3: no cyclic fix exists");
    g[1] = 2, g[2] = 3, g[3] = 1;
}

void last_word() {
    if (guess::read_reply() == guess::reply::lose) guess::lose();
}

// The same shuffled guess again after every list reply, until "WIN" or "LOSE".
void repeat_test(guess_t& g) {
    std::mt19937 engine(drv::steady_seed());
    std::shuffle(g.begin() + 1, g.end(), engine);
    while (!won(g)) guess::read_list(static_cast<std::int32_t>(g.size()) - 1);
}

guess_t identity(std::int32_t n) {
    guess_t g(static_cast<std::size_t>(n) + 1);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<std::int32_t>(i);
    return g;
}

void solve() {
    const std::int32_t n = guess::read_n();
    if (n > repeat_above) {
        guess_t g = identity(n);
        repeat_test(g);
        return;
    }
    const bool shuffled = n > shuffled_above;
    guess_t g;
    if (shuffled) {
        g = identity(n);
        std::shuffle(g.begin() + 1, g.end(), drv::rnd);
        if (won(g)) return;
    } else {
        // The identity goes out from the positions: memory of size n only once the judge has
        // read the whole line and sent a list, never for a claimed n alone.
        if (won(n, [](std::int32_t i) { return i; })) return;
        g = identity(n);
    }

    std::vector<bool> listed(g.size());
    const auto list = guess::read_list(n);
    for (std::int32_t p : list) listed[static_cast<std::size_t>(p)] = true;
    if (!shuffled && static_cast<std::int32_t>(list.size()) >= n) cyclic_fix(g);
    else front_swap(g, listed);
    send(g);
    last_word();
}

}  // namespace

int main() { return drv::each_test_flushing(solve); }
