// Gap swap over an ordered set: exchanges the smallest listed position with the first position
// from 1 that is not listed; guess lines are written from position numbers. O((n + k) log k) per test.
#include <cstdint>
#include <set>

#include "driver/driver.hpp"
#include "guess/contract.hpp"

namespace {

// A repeated position counts once, so the count may exceed n; positions must lie in 1..n.
std::set<std::int32_t> read_set(std::int32_t n) {
    const std::int32_t k = guess::read_count();
    if (k < 1) drv::fail("list count below 1");
    std::set<std::int32_t> listed;
    for (std::int32_t i = 0; i < k; ++i) {
        const auto p = drv::read<std::int32_t>("a listed position");
        if (p < 1 || p > n) drv::fail("listed position outside 1..n");
        listed.insert(p);
    }
    return listed;
}

// Returns false when "LOSE" stops the run.
bool test() {
    const std::int32_t n = guess::read_n();
    guess::send(n, [](std::int32_t i) { return i; });
    const guess::reply r = guess::read_reply();
    if (r == guess::reply::lose) return false;
    if (r == guess::reply::win) return true;

    const auto listed = read_set(n);
    const std::int32_t m = *listed.begin();
    std::int32_t d = 1;
    // With every position listed the gap is n + 1, and the line is no permutation.
    while (listed.count(d)) ++d;
    guess::send(n, [&](std::int32_t i) { return i == m ? d : i == d ? m : i; });
    return guess::read_reply() != guess::reply::lose;
}

}  // namespace

int main() {
    return drv::run(drv::mode::untied, [] {
        const auto t = drv::read<std::int32_t>("the test count");
        for (std::int32_t i = 0; i < t; ++i)
            if (!test()) return;
    });
}
