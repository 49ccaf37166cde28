// The driver's private stack and its stops: deep recursion under an 8 MiB stack limit, a thrown
// allocation failure, truncated input.
#include <gtest/gtest.h>

#include "tests/support/testing.hpp"

namespace {

TEST(Driver, DeepRecursionIgnoresTheStackLimit) {
    support::run_options opt;
    opt.stack_limit = 8u << 20;
    // About 200 MB of frames: far beyond the 8 MiB limit, within the private reserve.
    auto r = testing_support::run_bin("driver_probe", "1\n1000000\n", opt);
    testing_support::expect_ok(r);
    EXPECT_FALSE(r.out.empty());
}

// A judge's address-space cap below the reserve: the program still runs, on the caller's stack.
TEST(Driver, RunsUnderAnAddressSpaceCapBelowTheReserve) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space cap";
#endif
    support::run_options opt;
    opt.memory_limit = 128u << 20;
    auto r = testing_support::run_bin("driver_probe", "1\n1000\n", opt);
    testing_support::expect_ok(r);
    EXPECT_FALSE(r.out.empty());
}

TEST(Driver, StopsCleanly) {
    testing_support::expect_clean_stop(testing_support::run_bin("driver_probe", "1\n-1\n"), "allocation failure");
    testing_support::expect_clean_stop(testing_support::run_bin("driver_probe", "2\n5\n"), "truncated input");
    auto r = testing_support::run_bin("driver_probe", "0\n");
    testing_support::expect_ok(r);
    EXPECT_EQ(r.out, "");
}

}  // namespace
