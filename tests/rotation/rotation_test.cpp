// The three rotation deliverables: worked examples, the planted input the candidate search
// misses, differential runs against exact 64-bit sums, large inputs, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/rotation/rotation_testing.hpp"
#include "tests/support/testing.hpp"

using namespace rotation_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

const char* const kLinear = "rotation_linear_scan";
const char* const kStep = "rotation_step_search";
const char* const kExtreme = "rotation_extreme_candidates";

constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();

// Runs every test in one process and returns one printed value per test.
std::vector<std::int64_t> answers(const char* deliverable, const std::vector<values>& tests, double wall_limit = 300) {
    support::run_options opt;
    opt.wall_limit = wall_limit;
    auto r = run_bin(deliverable, format(tests), opt);
    expect_ok(r, deliverable);
    auto out = parse(r.out);
    EXPECT_EQ(out.size(), tests.size()) << deliverable;
    out.resize(tests.size());
    return out;
}

struct example {
    values a;
    std::int64_t linear, step, extreme;
};

const std::vector<example> kExamples = {
    {{7}, 7, 7, 7},
    {{1, 2, 3}, 10, 10, 10},
    {{5, 4, 8, 1, 7, 3}, 84, 92, 84},  // the step search stops at rotation 5
    {{0, 0, 2, 0, 0, 1}, 6, 9, 6},     // the step search keeps rotation 0 on ties with 4 and 2
    {{2147483647, 0}, -2, 2147483647, 2147483647},  // rotation 0 is 2^32 - 2, wrapped to -2
    {{}, 0, 0, 0},
    {{-5}, -5, -5, -5},
};

TEST(Rotation, WorkedExamples) {
    EXPECT_EQ(all_sums({5, 4, 8, 1, 7, 3}), (std::vector<std::int64_t>{102, 100, 104, 84, 106, 92}));
    EXPECT_EQ(all_sums({0, 0, 2, 0, 0, 1}), (std::vector<std::int64_t>{9, 12, 15, 6, 9, 12}));
    std::vector<values> tests;
    for (const auto& ex : kExamples) tests.push_back(ex.a);
    const auto linear = answers(kLinear, tests), step = answers(kStep, tests), extreme = answers(kExtreme, tests);
    for (std::size_t i = 0; i < kExamples.size(); ++i) {
        const auto& ex = kExamples[i];
        EXPECT_EQ(linear[i], ex.linear) << describe(ex.a);
        EXPECT_EQ(step[i], ex.step) << describe(ex.a);
        EXPECT_EQ(extreme[i], ex.extreme) << describe(ex.a);
    }
}

TEST(Rotation, OutputIsOneDecimalLinePerTest) {
    for (const char* d : {kLinear, kStep, kExtreme}) {
        auto r = run_bin(d, "2\n3\n1 2 3\n0\n");
        expect_ok(r, d);
        EXPECT_EQ(r.out, "10\n0\n") << d;
        auto z = run_bin(d, "0\n");
        expect_ok(z, d);
        EXPECT_EQ(z.out, "") << d;
    }
}

// Only the step search reads 64-bit values; the others stop on a value outside 32 bits.
TEST(Rotation, ValueWidths) {
    auto r = run_bin(kStep, "1\n2\n5000000000 -3\n");
    expect_ok(r, kStep);
    EXPECT_EQ(r.out, "4999999994\n");  // rotation 1: 2 * -3 + 5000000000
    for (const char* d : {kLinear, kExtreme})
        expect_clean_stop(run_bin(d, "1\n2\n5000000000 -3\n"), std::string(d) + ": value past 32 bits");
}

// The pairs -(1000 + i), 1000 + i for i = 1..count, then 1 and -1: the best rotation starts with
// that -1, right after the 1.
values pairs_then_one_minus_one(std::int64_t count) {
    values a;
    for (std::int64_t i = 1; i <= count; ++i) {
        a.push_back(-(1000 + i));
        a.push_back(1000 + i);
    }
    a.push_back(1);
    a.push_back(-1);
    return a;
}

// With 1001 pairs, neither the 1 nor the -1 is among the 1001 largest or smallest values, so the
// best rotation is never evaluated.
TEST(RotationExtremeCandidates, PlantedInputMissesTheBestRotation) {
    const values a = pairs_then_one_minus_one(1001);
    const auto sums = all_sums(a);
    const auto got = answers(kExtreme, {a});
    EXPECT_GT(got[0], minimum(sums));
    EXPECT_EQ(got[0], candidate_minimum(a, sums));
}

// With 1000 pairs and one extra value, the best rotation is reached by one pass only, through its
// 1001st value: a -2 in front makes the 1 the 1001st largest (and the -1 only the 1002nd smallest);
// a 2 in the middle makes the -1 the 1001st smallest (and the 1 only the 1002nd largest).
TEST(RotationExtremeCandidates, EachPassReachesItsLastCandidate) {
    values large_last = pairs_then_one_minus_one(1000), small_first = large_last;
    large_last.insert(large_last.begin(), -2);
    small_first.insert(small_first.begin() + 1000, 2);
    const std::vector<values> tests = {large_last, small_first};
    const auto got = answers(kExtreme, tests);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const auto sums = all_sums(tests[i]);
        EXPECT_EQ(got[i], minimum(sums)) << (i ? "small-first" : "large-last");
        EXPECT_NE(candidate_minimum(tests[i], sums, 1000), minimum(sums)) << "fixture: needs the 1001st candidate";
    }
}

// Value ranges from a few units up to the full signed 32-bit range and its two ends.
values random_case(std::mt19937_64& rng, int kind) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    switch (kind % 5) {
        case 0: return random_values(rng, n, -3, 3);
        case 1: return random_values(rng, n, -1000, 1000);
        case 2: return random_values(rng, n, -1000000, 1000000);
        case 3: return random_values(rng, n, kMin32, kMax32);
        default: {
            values a = random_values(rng, n, -4, 4);
            for (auto& x : a) x = x > 0 ? kMax32 - x + 1 : x < 0 ? kMin32 - x - 1 : 0;
            return a;
        }
    }
}

std::vector<values> random_batch(std::uint64_t seed, int count) {
    std::mt19937_64 rng(seed);
    std::vector<values> tests;
    for (int i = 0; i < count; ++i) tests.push_back(random_case(rng, i));
    return tests;
}

TEST(RotationDifferential, LinearScanIsExactModulo2To32) {
    const auto tests = random_batch(51, 5000);
    const auto got = answers(kLinear, tests);
    int wrapped = 0, failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto sums = all_sums(tests[i]);
        for (std::size_t k = 0; k < sums.size(); ++k) ASSERT_EQ(sums[k], direct_sum(tests[i], k));
        const bool fits = std::all_of(sums.begin(), sums.end(), [](std::int64_t s) { return s == wrap32(s); });
        if (fits) {
            EXPECT_EQ(got[i], minimum(sums)) << describe(tests[i]);
        }
        EXPECT_EQ(got[i], wrapped_minimum(sums)) << describe(tests[i]);
        wrapped += got[i] != minimum(sums);
        failures += ::testing::Test::HasFailure();
    }
    EXPECT_GT(wrapped, 500) << "the batch should reach the wrap often";
}

TEST(RotationDifferential, StepSearchPrintsTheRotationItsStepsReach) {
    auto tests = random_batch(52, 5000);
    std::mt19937_64 rng(53);
    for (int i = 0; i < 300; ++i)
        tests.push_back(random_values(rng, std::uniform_int_distribution<std::size_t>(1, 40)(rng), -1000000000000000,
                                      1000000000000000));
    const auto got = answers(kStep, tests);
    int missed = 0, failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto sums = all_sums(tests[i]);
        EXPECT_GE(got[i], minimum(sums)) << describe(tests[i]);
        if (!sums.empty()) {
            EXPECT_NE(std::find(sums.begin(), sums.end(), got[i]), sums.end()) << describe(tests[i]);
        }
        EXPECT_EQ(got[i], step_search_result(sums)) << describe(tests[i]);
        missed += got[i] != minimum(sums);
        failures += ::testing::Test::HasFailure();
    }
    EXPECT_GT(missed, 100) << "the batch should include inputs the steps miss";
}

TEST(RotationDifferential, ExtremeCandidatesExactUpTo1001) {
    auto tests = random_batch(54, 5000);
    std::mt19937_64 rng(55);
    // Near the threshold, with many equal values so that ties meet the candidate cut.
    for (std::size_t n : {1000, 1001}) tests.push_back(random_values(rng, n, -3, 3));
    for (int i = 0; i < 4; ++i) tests.push_back(random_values(rng, 1001, kMin32, kMax32));
    const auto got = answers(kExtreme, tests);
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        EXPECT_EQ(got[i], minimum(all_sums(tests[i]))) << describe(tests[i]);
        failures += ::testing::Test::HasFailure();
    }
}

// Above 1001 values the answer is the best of the candidate rotations (distinct values fix them).
TEST(RotationDifferential, ExtremeCandidatesAbove1001EvaluateTheirCandidates) {
    std::mt19937_64 rng(56);
    std::vector<values> tests;
    for (int i = 0; i < 12; ++i)
        tests.push_back(distinct_values(rng, std::uniform_int_distribution<std::size_t>(1002, 1300)(rng),
                                        i % 2 ? kMax32 : 2000));
    const auto got = answers(kExtreme, tests);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const auto sums = all_sums(tests[i]);
        EXPECT_GE(got[i], minimum(sums)) << describe(tests[i]);
        EXPECT_EQ(got[i], candidate_minimum(tests[i], sums)) << describe(tests[i]);
    }
}

// Magnitudes up to 10^8 keep every 64-bit sum in range at these sizes.
TEST(RotationLarge, LinearScanAndStepSearchOn200000Values) {
    std::mt19937_64 rng(57);
    const values a = random_values(rng, 200000, -100000000, 100000000);
    const auto sums = all_sums(a);
    EXPECT_EQ(answers(kLinear, {a})[0], wrapped_minimum(sums));
    const auto step = answers(kStep, {a})[0];
    EXPECT_GE(step, minimum(sums));
    EXPECT_EQ(step, step_search_result(sums));
}

TEST(RotationLarge, ExtremeCandidatesOn20000Values) {
    std::mt19937_64 rng(58);
    const values a = distinct_values(rng, 20000, 100000000);
    const auto sums = all_sums(a);
    const auto got = answers(kExtreme, {a})[0];
    EXPECT_GE(got, minimum(sums));
    EXPECT_EQ(got, candidate_minimum(a, sums));
}

TEST(Rotation, BadInputStopsCleanly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty input"},
        {"x\n", "malformed count"},
        {"1\n", "missing n"},
        {"1\n3\n1 2\n", "missing value"},
        {"2\n1\n5\n", "missing second test"},
        {"1\n-1\n", "negative n"},
        {"1\n2\n1 x\n", "malformed value"},
        {"1\n2000000000\n1 2 3\n", "n far beyond the values given"},
    };
    for (const char* d : {kLinear, kStep, kExtreme})
        for (const auto& [in, what] : cases) expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
