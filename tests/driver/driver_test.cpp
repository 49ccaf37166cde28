// The driver's private stack and its stops: deep recursion under an 8 MiB stack limit, a thrown
// allocation failure, truncated input.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/process.hpp"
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

// Recursion beyond the stack, private or (under an address-space cap) the caller's, is input
// deeper than the contract: status 3 and one line, never a signal. Any other fault stays a crash.
TEST(Driver, ExhaustedStackStopsWithStatus3) {
    struct row {
        const char* what;
        const char* input;
        bool capped;
    };
    for (const auto& [what, input, capped] : {row{"private stack", "1\n10000000\n", false},
                                               row{"caller's stack", "1\n1000000\n", true}}) {
        support::run_options opt;
        opt.stack_limit = 8u << 20;
        if (capped) {
#ifdef __SANITIZE_ADDRESS__
            continue;  // the sanitizer's shadow memory does not fit under an address-space cap
#endif
            opt.memory_limit = 128u << 20;
        }
        auto r = testing_support::run_bin("driver_probe", input, opt);
        testing_support::expect_clean_stop(r, what);
        EXPECT_EQ(r.exit_code, 3) << what;
        EXPECT_NE(r.err.find("input too deep"), std::string::npos) << what << ": " << r.err;
    }
    auto fault = testing_support::run_bin("driver_probe", "1\n-2\n");
    EXPECT_FALSE(fault.exited(3)) << fault.describe() << "\n" << fault.err;
    EXPECT_TRUE(fault.signal == SIGSEGV || fault.err.find("AddressSanitizer: SEGV") != std::string::npos)
        << fault.describe() << "\n" << fault.err;
}

TEST(Driver, StopsCleanly) {
    testing_support::expect_clean_stop(testing_support::run_bin("driver_probe", "1\n-1\n"), "allocation failure");
    testing_support::expect_clean_stop(testing_support::run_bin("driver_probe", "2\n5\n"), "truncated input");
    auto r = testing_support::run_bin("driver_probe", "0\n");
    testing_support::expect_ok(r);
    EXPECT_EQ(r.out, "");
}

}  // namespace
