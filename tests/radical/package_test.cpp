// The radical-range package: the strict validator's table, the exact-token checker on this task's
// answers, generator determinism against the committed checksums, the small generated tests
// against brute force, the fault queries against the models of their families, and the kill
// tests the manifest claims (each wrong-answer target gets a wrong answer through the checker).
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "tests/radical/radical_testing.hpp"
#include "tests/support/package_testing.hpp"
#include "tests/support/testing.hpp"

using namespace radical_testing;
using testing_support::bin;
using testing_support::expect_ok;
using testing_support::run_bin;
using package_testing::entry;
using package_testing::scratch;
using package_testing::slurp;
using package_testing::words;

namespace {

const package_testing::package pkg{PACKAGE_DIR, 120};
constexpr int kAccepted = 42, kWrong = 43;

// Roles whose failure is a time limit: a unit test does not wait for one (notes.md has the times).
const std::set<std::string> kSlowRoles = {"radical_smooth_scan_slow", "radical_scan_trial_slow"};
const std::set<std::string> kWrongRoles = {"radical_smooth_scan_wrong", "radical_dfs_wrong"};
// Accepted besides the main solution (the trial-division scan only as far as its time allows).
const std::set<std::string> kAcceptedRoles = {"radical_enum", "radical_enum_fast_io", "radical_enum_filtered",
                                              "radical_scan_sieve", "radical_scan_trial_int"};

std::vector<query> queries_of(const std::string& input) {
    std::istringstream in(input);
    std::size_t n = 0;
    in >> n;
    std::vector<query> qs(n);
    for (auto& q : qs) in >> q.x >> q.a >> q.b;
    return qs;
}

// The value of a generator option in a manifest command, or -1.
i64 option_of(const entry& e, const std::string& key) {
    for (std::size_t i = 0; i + 1 < e.generate.size(); ++i)
        if (e.generate[i] == "--" + key) return std::stoll(e.generate[i + 1]);
    return -1;
}

// --- the input validator ---

std::string lines(const std::string& first, int times, const std::string& each) {
    std::string out = first;
    for (int i = 0; i < times; ++i) out += each;
    return out;
}

TEST(RadicalValidator, RejectsEveryBrokenRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty file"},
        {"0\n", "no queries"},
        {lines("2501\n", 2501, "6 2 9\n"), "one query too many"},
        {"1\n0 2 9\n", "x = 0"},
        {"1\n1000000000000000001 2 9\n", "x one past the bound"},
        {"1\n99999999999999999999 2 9\n", "x past 64 bits"},
        {"1\n6 0 9\n", "a = 0"},
        {"1\n6 2 0\n", "b = 0"},
        {"1\n6 1000001 9\n", "a one past the bound"},
        {"1\n6 2 1000001\n", "b one past the bound"},
        {"1\n-6 2 9\n", "negative x"},
        {"1\n6 -2 9\n", "negative a"},
        {"1\n+6 2 9\n", "plus sign"},
        {"1\n06 2 9\n", "leading zero"},
        {"01\n6 2 9\n", "leading zero in Q"},
        {"1\n6.0 2 9\n", "decimal point"},
        {"1\n6e0 2 9\n", "exponent"},
        {"1\n6 2 9", "no final line feed"},
        {"1\n6  2 9\n", "two blanks"},
        {"1\n 6 2 9\n", "leading blank"},
        {"1\n6 2 9 \n", "trailing blank"},
        {"1\n6\t2 9\n", "tab"},
        {"1\n6 2 9\r\n", "carriage return"},
        {"1 \n6 2 9\n", "blank after Q"},
        {"1 6 2 9\n", "Q and the query on one line"},
        {"1\n6 2\n9\n", "a query over two lines"},
        {"1\n6 2\n", "too few numbers"},
        {"1\n6 2 9 4\n", "too many numbers"},
        {"2\n6 2 9\n", "a query missing"},
        {"1\n6 2 9\n\n", "blank line at the end"},
        {"1\n6 2 9\nx\n", "junk at the end"},
        {"1\n5 2 9\n", "the prime 2 of a does not divide x"},
        {"1\n6 2 10\n", "the prime 5 of b does not divide x"},
        {"1\n1 1 2\n", "x = 1 under b = 2"},
        {"1\n999999999999999989 5 5\n", "a prime x past the primes of a and b"},
        {"1\n999983 999983 1000000\n", "the primes 2 and 5 of b missing, the prime of a present"},
    };
    for (const auto& [in, what] : cases) {
        auto r = run_bin("radical_validator", in);
        EXPECT_EQ(r.exit_code, kWrong) << what << ": " << r.describe();
        EXPECT_FALSE(r.err.empty()) << what;
    }
}

TEST(RadicalValidator, AcceptsTheBoundsThemselves) {
    for (const std::string& in : std::vector<std::string>{
             "1\n1 1 1\n", "1\n1000000000000000000 1000000 1000000\n", lines("2500\n", 2500, "6 2 9\n"),
             "4\n6 9 2\n10 1 1000000\n999983 1 999983\n999999999999999990 5 5\n"}) {
        auto r = run_bin("radical_validator", in);
        EXPECT_EQ(r.exit_code, kAccepted) << in.substr(0, 40) << "\n" << r.err;
    }
}

TEST(RadicalValidator, AcceptsEveryTestOfTheManifest) {
    for (const auto& e : pkg.manifest()) {
        auto r = run_bin("radical_validator", pkg.input_of(e));
        EXPECT_EQ(r.exit_code, kAccepted) << e.name << ": " << r.err;
    }
}

// --- the output validator, on this task's answer lines ---

TEST(RadicalChecker, TableOfOutputs) {
    scratch s;
    const std::string input = "3\n6 2 9\n4 2 64\n14 2 8\n", answer = "3 8\n-1 -1\n7 7\n";
    const std::vector<std::pair<std::string, int>> rows = {
        {"3 8\n-1 -1\n7 7\n", kAccepted},
        {"3 8 -1 -1 7 7", kAccepted},           // tokens, not lines
        {"3 8\n-1 -1\n7 7", kAccepted},         // no final line feed
        {"3 8\n4 32\n7 7\n", kWrong},           // a pair where there is none
        {"3 8\n-1 -1\n-1 -1\n", kWrong},        // none where there is a pair
        {"3 8\n-1 7\n7 7\n", kWrong},           // half a pair
        {"8 3\n-1 -1\n7 7\n", kWrong},          // swapped ends
        {"3 8\n-1 -1\n", kWrong},               // a line missing
        {"3 8\n-1 -1\n7 7\n7 7\n", kWrong},     // an extra line
        {"3 8\n-1 -1\n7.0 7\n", kWrong},        // not an integer
        {"3 8\n-01 -1\n7 7\n", kWrong},         // not the canonical form
        {"3 8\n-1 -1\n7 7\n-\n", kWrong},       // junk after the answer
        {"", kWrong},
    };
    for (const auto& [output, code] : rows) EXPECT_EQ(pkg.check(s, input, answer, output).code, code) << output;
    EXPECT_NE(pkg.check(s, input, answer, "3 8\n4 32\n7 7\n").message.find("expected `-1`, got `4`"), std::string::npos);
}

// --- generated data ---

TEST(RadicalPackage, GenerationIsReproducible) { package_testing::expect_generation_reproducible(pkg); }

TEST(RadicalPackage, SeedsChangeTheRandomTests) {
    for (const char* command : {"random --queries 20 --max-b 50", "dense --queries 5", "bigx --queries 5",
                                "twin --queries 5", "gap --queries 5 --min-gap 1000", "deep --queries 5 --min-gap 1000", "fault --kind square --queries 5 --max-b 50"}) {
        auto with_seed = [&](const char* seed) { return pkg.generate(words(std::string("radical_gen ") + command + " --seed " + seed)); };
        EXPECT_NE(with_seed("1"), with_seed("2")) << command;
    }
}

TEST(RadicalPackage, GeneratorRefusesWhatTheValidatorWould) {
    for (const char* args : {"random --queries 2501 --max-b 50 --seed 1", "random --queries 0 --max-b 50 --seed 1",
                             "random --queries 5 --max-b 1000001 --seed 1", "random --queries 5 --max-b 50 --sed 1",
                             "fault --kind cube --queries 5 --max-b 50 --seed 1", "fault --kind missing --queries 5 --max-b 50 --seed 1",
                             "gap --queries 5 --min-gap 1 --seed 1", "deep --queries 5 --min-gap 50001 --seed 1", "random --queries 5 --max-b 50 --width 1 --seed 1",
                             "edge --seed 1", "nonsense"}) {
        auto r = support::run(bin("radical_gen"), "", pkg.with_args(words(args)));
        EXPECT_NE(r.exit_code, 0) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

// Whatever its command, the generator writes only queries whose a and b have every prime in x:
// checked here against the brute-force radical, over several seeds of every random command.
TEST(RadicalPackage, GeneratorKeepsThePrimesOfAAndBInX) {
    for (const char* command : {"random --queries 300 --max-b 1000000", "random --queries 300 --max-b 30",
                                "random --queries 300 --max-b 1000000 --width 300", "dense --queries 100",
                                "bigx --queries 30", "twin --queries 30", "gap --queries 30 --min-gap 1000",
                                "deep --queries 30 --min-gap 1000",
                                "fault --kind square --queries 100 --max-b 1000000 --width 2000",
                                "fault --kind shared --queries 100 --max-b 100"})
        for (const char* seed : {"1", "2", "3"})
            for (const auto& q : queries_of(pkg.generate(words(std::string("radical_gen ") + command + " --seed " + seed))))
                ASSERT_EQ(q.x % std::lcm(rad(q.a), rad(q.b)), 0) << command << " --seed " << seed << ": " << show(q);
    for (const auto& q : queries_of(pkg.generate(words("radical_gen edge"))))
        ASSERT_EQ(q.x % std::lcm(rad(q.a), rad(q.b)), 0) << "edge: " << show(q);
}

// A deep query has one answer, near the middle of (a, b): every exhaustive scan, the one that gives
// up after an empty upward pass included, walks about half the interval from each end.
TEST(RadicalPackage, DeepQueriesHaveOneAnswerInTheMiddle) {
    const std::string in = pkg.generate(words("radical_gen deep --queries 200 --min-gap 2000 --seed 3"));
    const auto qs = queries_of(in);
    const auto answers = parse(pkg.run_main(in));
    ASSERT_EQ(answers.size(), qs.size());
    for (std::size_t i = 0; i < qs.size(); ++i) {
        const auto& q = qs[i];
        EXPECT_GE(q.b - q.a, 2000) << show(q);
        EXPECT_EQ(answers[i].lo, answers[i].hi) << show(q);
        EXPECT_GE(answers[i].lo, q.a + (q.b - q.a) / 2) << show(q);
        EXPECT_LT(answers[i].lo, q.a + (q.b - q.a) / 2 + 200) << show(q);  // the first prime past the middle
    }
}

// Where the primes of a and b divide x, the enumeration family is exact: the three builds print
// the main solution's answers on a large generated file.
TEST(RadicalPackage, EnumerationFamilyAgreesWithTheMainSolution) {
    const std::string in = pkg.generate(words("radical_gen random --queries 2500 --max-b 1000000 --width 5000 --seed 77"));
    const std::string want = pkg.run_main(in);
    int answered = 0;
    for (const auto& r : parse(want)) answered += r.lo != -1;
    EXPECT_GT(answered, 250);  // the file holds real answers, not only "-1 -1"
    for (const char* d : {"radical_enum", "radical_enum_fast_io", "radical_enum_filtered"}) {
        auto r = run_bin(d, in);
        expect_ok(r, d);
        EXPECT_EQ(r.out, want) << d;
    }
}

TEST(RadicalPackage, SampleAnswersAreTheMainSolutions) { package_testing::expect_samples_answered_by_main(pkg); }

// The answers of every test with small a and b, recomputed over d by brute force.
TEST(RadicalPackage, SmallTestsMatchBruteForce) {
    int checked = 0;
    for (const auto& e : pkg.manifest()) {
        if (!e.generate.empty() && (option_of(e, "max-b") < 1 || option_of(e, "max-b") > 300)) continue;
        const std::string in = pkg.input_of(e);
        const auto qs = queries_of(in);
        const auto got = parse(pkg.run_main(in));
        ASSERT_EQ(got.size(), qs.size()) << e.name;
        for (std::size_t i = 0; i < qs.size(); ++i) ASSERT_EQ(show(got[i]), show(brute(qs[i]))) << e.name << ": " << show(qs[i]);
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

// Every query of a small fault test has no answer, and the family it is built against, modelled
// from its rules, prints a pair there.
TEST(RadicalPackage, EveryFaultQueryFoolsItsFamily) {
    const std::map<std::string, std::vector<model>> fooled = {
        {"square", {model::smooth_wrong, model::dfs_wrong}},
        {"shared", {model::dfs_wrong}},
    };
    int checked = 0;
    for (const auto& e : pkg.manifest()) {
        if (e.generate.size() < 4 || e.generate[1] != "fault" || option_of(e, "max-b") > 300) continue;
        const std::string kind = e.generate[3];
        ASSERT_TRUE(fooled.count(kind)) << e.name;
        for (const auto& q : queries_of(pkg.input_of(e))) {
            ASSERT_EQ(brute(q), answer{}) << e.name << ": " << show(q);
            for (model m : fooled.at(kind)) ASSERT_NE(expected(m, q), answer{}) << e.name << ": " << show(q);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

TEST(RadicalPackage, ExpectedVerdictsNameEveryDeliverable) {
    const std::string text = slurp(pkg.dir + "/submissions.yaml");
    for (const auto& d : deliverables()) {
        const std::string name = d.name;
        EXPECT_NE(text.find("\n" + name + ": "), std::string::npos) << name;
        const int roles = kSlowRoles.count(name) + kWrongRoles.count(name) + kAcceptedRoles.count(name) +
                          (name == pkg.main_solution());
        EXPECT_EQ(roles, 1) << name;
    }
}

// Every flawed deliverable is a target somewhere; each wrong-answer target gets a wrong answer
// there (the time-limit targets are measured in notes.md, not here).
TEST(RadicalPackage, TargetedTestsRejectTheirTargets) {
    scratch s;
    std::map<std::string, int> targeted, rejected;
    for (const auto& e : pkg.manifest()) {
        if (e.targets.empty()) continue;
        const std::string in = pkg.input_of(e), answer = pkg.run_main(in);
        for (const auto& target : e.targets) {
            ++targeted[target];
            if (kSlowRoles.count(target)) continue;
            EXPECT_TRUE(kWrongRoles.count(target)) << target << " on " << e.name;
            auto r = run_bin(target, in, pkg.with_args({}, 300));
            expect_ok(r, target + " on " + e.name);
            const auto got = pkg.check(s, in, answer, r.out);
            EXPECT_EQ(got.code, kWrong) << target << " on " << e.name << ": " << got.message;
            rejected[target] += got.code == kWrong;
        }
    }
    for (const auto& d : kSlowRoles) EXPECT_GT(targeted[d], 0) << d << " is no test's target";
    for (const auto& d : kWrongRoles) EXPECT_GT(rejected[d], 0) << d << " is no test's target";
}

}  // namespace
