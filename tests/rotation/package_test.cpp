// The rotation package: the exact main solution against brute force, the strict validator's
// table, the exact-token checker's table, generator determinism against the committed checksums,
// and the kill tests the manifest claims (each target gets a wrong answer through the checker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/rotation/rotation_testing.hpp"
#include "tests/support/package_testing.hpp"
#include "support/sha256.hpp"
#include "tests/support/testing.hpp"
#include "support/process.hpp"

using namespace rotation_testing;
using testing_support::bin;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;
using support::sha256;
using package_testing::scratch;
using package_testing::slurp;
using package_testing::spill;
using package_testing::words;

namespace {

// Shared by the tests below, which read the manifest, inputs and main solution through it.
// PACKAGE_DIR has to be defined by the build.
const package_testing::package pkg{PACKAGE_DIR};
// Exit codes for the two verdicts, used by both validator and checker. Plain 0 is neither, so a
// program that merely ends normally does not count as accepting.
constexpr int kAccepted = 42, kWrong = 43;


// --- the main solution ---

TEST(RotationExact, IsTheManifestsMainSolution) { EXPECT_EQ(pkg.main_solution(), "rotation_exact"); }

TEST(RotationExact, MatchesBruteForceOnManySmallTests) {
    std::mt19937_64 rng(81);
    std::vector<values> tests;
    for (int i = 0; i < 6000; ++i) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 30)(rng);
        // Cycles through three ranges: values within ±3 give many equal sums and repeated values,
        // while the wider ones give large sums of both signs.
        const std::int64_t bound = i % 3 == 0 ? 3 : i % 3 == 1 ? 1000000 : 1000000000;
        tests.push_back(random_values(rng, n, -bound, bound));
    }
    // An empty test is legal for the main solution and must give 0, although the validator rejects
    // n = 0.
    tests.push_back({});
    auto r = run_bin("rotation_exact", format(tests));
    expect_ok(r);
    const auto got = parse(r.out);
    ASSERT_EQ(got.size(), tests.size());
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        // The reference is the smallest direct sum over all n rotations, computed one by one.
        // Starting from rotation 0 rather than from 0 matters, since the minimum can be positive;
        // only an empty test starts from 0.
        std::int64_t best = tests[i].empty() ? 0 : direct_sum(tests[i], 0);
        for (std::size_t k = 0; k < tests[i].size(); ++k) best = std::min(best, direct_sum(tests[i], k));
        EXPECT_EQ(got[i], best) << describe(tests[i]);
        // Counts each query after the first failure, because HasFailure covers the whole test, and
        // so limits how much is printed.
        failures += ::testing::Test::HasFailure();
    }
}

// Sums past 64 bits stay exact: 128-bit carries and their decimal form, both signs.
TEST(RotationExact, SumsBeyond64Bits) {
    // Positions weigh 1 to n. Two values of 2^63 - 1 give 3·(2^63 - 1) in either rotation. In the
    // fourth test the best rotation puts -2^63 last: 3·(2^63 - 1) - 3·2^63 = -3.
    const std::string in =
        "5\n2\n9223372036854775807 9223372036854775807\n2\n-9223372036854775808 -9223372036854775808\n"
        "1\n-9223372036854775808\n3\n9223372036854775807 -9223372036854775808 9223372036854775807\n1\n0\n";
    auto r = run_bin("rotation_exact", in);
    expect_ok(r);
    EXPECT_EQ(r.out, "27670116110564327421\n-27670116110564327424\n-9223372036854775808\n-3\n0\n");
}

TEST(RotationExact, BadInputStopsCleanly) {
    // The last value is 2^63, one more than a signed 64-bit integer holds; its negative is a legal
    // value in the test above. The n of two billion comes with three values, so the input runs out
    // long before n is reached.
    for (const auto& [in, what] : std::vector<std::pair<std::string, std::string>>{
             {"", "empty input"}, {"1\n", "missing n"}, {"1\n3\n1 2\n", "missing value"}, {"1\n-1\n", "negative n"},
             {"1\n2\n1 x\n", "malformed value"}, {"1\n2000000000\n1 2 3\n", "n beyond the values given"},
             {"1\n1\n9223372036854775808\n", "value past 64 bits"}})
        expect_clean_stop(run_bin("rotation_exact", in), what);
}

// --- the input validator ---

std::string repeat(const std::string& s, int times) {
    // A count of zero or less gives an empty string, which one_test relies on for n = 1.
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

std::string one_test(int n, const std::string& value = "0") {
    return "1\n" + std::to_string(n) + "\n" + value + repeat(" " + value, n - 1) + "\n";
}

TEST(RotationValidator, RejectsEveryBrokenRule) {
    // Cases are meant to break one rule at a time. For the sum of n, substr(2) strips the "1" line
    // from two tests, and 50001 + 50000 = 100001 is one too many though each n is allowed. The
    // 10001 tests of one value stay well within that sum, so only T is out of range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty file"},
        {"0\n", "no tests"},
        {"10001\n" + repeat("1\n0\n", 10001), "one test too many"},
        {"1\n0\n\n", "n = 0"},
        {one_test(100001), "n one past the bound"},
        {"2\n" + one_test(50001).substr(2) + one_test(50000).substr(2), "sum of n one past the bound"},
        {"1\n2\n1000000001 0\n", "value one past the bound"},
        {"1\n2\n0 -1000000001\n", "value one below the bound"},
        {"1\n1\n99999999999999999999999\n", "value far past 64 bits"},
        {"1\n3\n1 2 3", "no final line feed"},
        {"1\n3\n1  2 3\n", "two blanks"},
        {"1\n3\n 1 2 3\n", "leading blank"},
        {"1\n3\n1 2 3 \n", "trailing blank"},
        {"1\n3\n1\t2 3\n", "tab"},
        {"1\n3\n1 2 3\r\n", "carriage return"},
        {"1 \n3\n1 2 3\n", "blank after T"},
        {"1\n3 1 2 3\n", "n and values on one line"},
        {"1\n3\n1 2\n3\n", "values over two lines"},
        {"1\n3\n1 2\n", "too few values"},
        {"1\n3\n1 2 3 4\n", "too many values"},
        {"2\n3\n1 2 3\n", "a test missing"},
        {"1\n3\n1 2 3\n\n", "blank line at the end"},
        {"1\n3\n1 2 3\nx\n", "junk at the end"},
        {"1\n3\n01 2 3\n", "leading zero"},
        {"1\n3\n-0 2 3\n", "minus zero"},
        {"1\n3\n+1 2 3\n", "plus sign"},
        {"1\n3\n1.0 2 3\n", "decimal point"},
        {"1\n3\n1e3 2 3\n", "exponent"},
        {"1\n3\n- 2 3\n", "lone minus"},
        {"01\n3\n1 2 3\n", "leading zero in T"},
        {"1\n-3\n1 2 3\n", "negative n"},
    };
    for (const auto& [in, what] : cases) {
        auto r = run_bin("rotation_validator", in);
        EXPECT_EQ(r.exit_code, kWrong) << what << ": " << r.describe();
        // A rejection must also say why on stderr; the exit code alone is not enough.
        EXPECT_FALSE(r.err.empty()) << what;
    }
}

TEST(RotationValidator, AcceptsTheBoundsThemselves) {
    // Counterparts of the one-past cases above: n = 100000 in one test, T = 10000, and values at
    // both ends of ±10^9. A bound moved in the validator has to move in both tables.
    for (const std::string& in : std::vector<std::string>{one_test(1), one_test(100000, "1000000000"), one_test(100000, "-1000000000"),
                                  "10000\n" + repeat("1\n-7\n", 10000), "2\n3\n1 -2 0\n1\n10\n"}) {
        // Inputs here can hold 100000 values, so a failure shows the first 40 characters only.
        auto r = run_bin("rotation_validator", in);
        EXPECT_EQ(r.exit_code, kAccepted) << in.substr(0, 40) << "\n" << r.err;
    }
}

// Runs the committed or generated inputs through the same strict rules, so a manifest entry that
// breaks the format fails under its own name.
TEST(RotationValidator, AcceptsEveryTestOfTheManifest) {
    for (const auto& e : pkg.manifest()) {
        auto r = run_bin("rotation_validator", pkg.input_of(e));
        EXPECT_EQ(r.exit_code, kAccepted) << e.name << ": " << r.err;
    }
}

// --- the output validator ---

TEST(RotationChecker, TableOfOutputs) {
    scratch s;
    const std::string answer = "10\n84\n-6\n";
    struct row {
        std::string output;
        int code;
        // Matched as a substring; an empty one matches whatever the checker wrote and leaves the
        // text unchecked.
        std::string message;  // a part of judgemessage.txt
    };
    // Whitespace only separates tokens, so blanks, tabs, CRLF and empty lines are accepted, while
    // tokens compare as text: 010 and +10 differ from 10. The row with a NUL passes the length 5
    // explicitly, since a plain literal would end at that byte; its two unprintable bytes are
    // reported as question marks. The 100000-digit row expects a shortened message.
    const std::vector<row> rows = {
        {"10\n84\n-6\n", kAccepted, "3 tokens"},
        {"10 84 -6", kAccepted, ""},
        {"\n\n  10\r\n84\t-6\n\n", kAccepted, ""},
        {"10\n92\n-6\n", kWrong, "token 2 (output line 2): expected `84`, got `92`"},
        {"10\n84\n", kWrong, "token 3 (output line 3): output ends, expected `-6`"},
        {"10\n84\n-6\n0\n", kWrong, "token 4 (output line 4): extra output `0`"},
        {"", kWrong, "token 1"},
        {"010\n84\n-6\n", kWrong, "expected `10`, got `010`"},
        {"+10\n84\n-6\n", kWrong, "got `+10`"},
        {"10\n84\n-6.0\n", kWrong, "got `-6.0`"},
        {"10 84 - 6\n", kWrong, "got `-`"},
        {"1084-6\n", kWrong, "got `1084-6`"},
        {std::string("10\n\0\xff\n", 5), kWrong, "got `??`"},
        {std::string(100000, '7'), kWrong, "..."},
    };
    for (const auto& r : rows) {
        const auto got = pkg.check(s, "1\n1\n1\n", answer, r.output);
        EXPECT_EQ(got.code, r.code) << r.output.substr(0, 40);
        EXPECT_NE(got.message.find(r.message), std::string::npos) << got.message;
    }
    EXPECT_EQ(pkg.check(s, "", "-1 -1\nabc\n", "-1 -1\nABC\n").code, kWrong) << "case-sensitive";
    EXPECT_EQ(pkg.check(s, "", "", "").code, kAccepted) << "an empty answer takes an empty output";
}

TEST(RotationChecker, JudgeErrorsAreNeitherVerdict) {
    scratch s;
    spill(s.path("ans"), "1\n");
    // Three broken calls: no arguments, a second path that does not exist, and a third that is no
    // directory.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {s.path("ans"), s.path("missing"), s.dir}, {s.path("ans"), s.path("ans"), s.path("no/such/dir")}}) {
        auto r = run_bin("rotation_checker", "1\n", pkg.with_args(args));
        // The checker has to exit by itself, with a code that is neither verdict. Otherwise a
        // broken judging setup would be booked as a right or wrong submission.
        EXPECT_TRUE(r.signal == 0 && r.exit_code != kAccepted && r.exit_code != kWrong) << r.describe();
    }
}

TEST(RotationChecker, BothTaskNamesAreTheSameChecker) {
    EXPECT_EQ(slurp(bin("rotation_checker")).size(), slurp(bin("radical_checker")).size());
}

// --- generated data ---

TEST(RotationPackage, Sha256KnownDigests) {
    // The lengths exercise the padding: empty input, three bytes in one block, and 1000 bytes,
    // which fill fifteen 64-byte blocks and leave 40 bytes for a sixteenth.
    EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(RotationPackage, GenerationIsReproducible) { package_testing::expect_generation_reproducible(pkg); }

TEST(RotationPackage, SeedsChangeTheRandomTests) {
    auto a = support::run(bin("rotation_gen"), "", pkg.with_args(words("random --tests 3 --n-min 5 --n-max 9 --value 9 --seed 1")));
    auto b = support::run(bin("rotation_gen"), "", pkg.with_args(words("random --tests 3 --n-min 5 --n-max 9 --value 9 --seed 2")));
    // Both runs must succeed first, or two differing failures could pass for differing data.
    expect_ok(a);
    expect_ok(b);
    EXPECT_NE(a.out, b.out);
}

TEST(RotationPackage, GeneratorRefusesWhatTheValidatorWould) {
    // The first asks for 2·60000 = 120000 values where the validator allows 100000 in total, the
    // second for values up to 2·10^9 where the bound is 10^9. The third carries a misspelt option,
    // which must be refused rather than ignored.
    for (const char* args : {"random --tests 2 --n-min 60000 --n-max 60000 --value 1 --seed 1",
                                    "random --tests 1 --n-min 5 --n-max 5 --value 2000000000 --seed 1",
                                    "random --tests 1 --n-min 5 --n-max 5 --value 1 --seed 1 --sed 2", "pairs --k 50000 --base 1",
                                    "nonsense"}) {
        auto r = support::run(bin("rotation_gen"), "", pkg.with_args(words(args)));
        EXPECT_NE(r.exit_code, 0) << args;
        // Refusal has to come before the first byte is written, so that no partial test can be
        // mistaken for a file.
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST(RotationPackage, SampleAnswersAreTheMainSolutions) { package_testing::expect_samples_answered_by_main(pkg); }

// Every flawed deliverable is a target somewhere, and each target gets a wrong answer there.
TEST(RotationPackage, TargetedTestsRejectTheirTargets) {
    scratch s;
    std::map<std::string, int> rejected;
    for (const auto& e : pkg.manifest()) {
        if (e.targets.empty()) continue;
        const std::string in = pkg.input_of(e), answer = pkg.run_main(in);
        // Shows that the main solution's own output passes on this test, so a later rejection
        // comes from the target's answer and not from the answer file or the checker.
        EXPECT_EQ(pkg.check(s, in, answer, answer).code, kAccepted) << e.name;
        for (const auto& target : e.targets) {
            auto r = run_bin(target, in, pkg.with_args({}, 120));
            // A target must finish normally within its limit. A crash or timeout would not prove
            // that the test catches its wrong answer.
            expect_ok(r, target + " on " + e.name);
            const auto got = pkg.check(s, in, answer, r.out);
            EXPECT_EQ(got.code, kWrong) << target << " on " << e.name << ": " << got.message;
            rejected[target] += got.code == kWrong;
        }
    }
    // Looks from the other side: a solution that no manifest entry targets is default-inserted
    // with 0 and fails here, so removing its last test cannot go unnoticed.
    for (const char* d : {"rotation_linear_scan", "rotation_step_search", "rotation_extreme_candidates"})
        EXPECT_GT(rejected[d], 0) << d << " is no test's target";
}

}  // namespace
