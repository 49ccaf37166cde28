// The guessing package: the strict validator's table and its acceptance of every manifest test,
// generator determinism against the committed checksums and the kinds it promises, the samples'
// dialogues, both solutions winning every test, and the kill tests the manifest claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/guess/guess_testing.hpp"
#include "tests/support/package_testing.hpp"
#include "support/sha256.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/support/testing.hpp"

using namespace guess_testing;
using support::verdict;
using testing_support::bin;
using support::sha256;
using package_testing::entry;
using package_testing::slurp;

namespace {

const package_testing::package pkg{PACKAGE_DIR};
// The judge ends with the same two statuses, and the sample test below uses kValid for its
// acceptance too, so changing one program's convention breaks both uses.
constexpr int kValid = 42, kInvalid = 43;

support::process_outcome validate(const std::string& text) { return testing_support::run_bin("guess_validator", text); }

// --- validator ---

TEST(GuessPackage, ValidatorRejectsEachBrokenRule) {
    // The identity of 99999 on one line, with no blank or line feed at its end. It serves both
    // sides of the bound on the sum of n: 100000 + 99999 + 2 = 200001 must be rejected, while in
    // the accepted list two tests of 100000 reach exactly 200000.
    const std::string perm99999 = [] {
        std::string s;
        for (int i = 1; i <= 99999; ++i) s += (i > 1 ? " " : "") + std::to_string(i);
        return s;
    }();
    // The second string of each pair only labels a failed expectation; it is not compared with
    // what the validator prints. Each text should therefore break just the rule it names, or the
    // case could pass on account of another one.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "empty file"},
        {"1\n3\n1 2 3", "missing final line feed"},
        {"1\n3\n1 2 3\n\n", "blank line at the end"},
        {"1\n3\n1 2 3\nx", "junk after the last test"},
        {"2\n3\n1 2 3\n", "fewer tests than T"},
        {"0\n", "T = 0"},
        {"1001\n", "T one past its bound"},
        {"1\n1\n1\n", "n = 1"},
        {"1\n100001\nadaptive\n", "n one past its bound"},
        {"2\n100000\nadaptive\n100001\nadaptive\n", "n past its bound after a valid test"},
        {"3\n100000\nadaptive\n99999\n" + perm99999 + "\n2\n2 1\n", "sum of n one past its bound"},
        {"1\n3\n1 2\n", "too few values"},
        {"1\n3\n1 2 3 1\n", "too many values"},
        {"1\n3\n1 2 2\n", "repeated value"},
        {"1\n3\n1 2 4\n", "value above n"},
        {"1\n3\n0 1 2\n", "value 0"},
        {"1\n3\n1 -2 3\n", "negative value"},
        {"1\n3\n01 2 3\n", "leading zero"},
        {"1\n3\n+1 2 3\n", "plus sign"},
        {"1\n3\n1  2 3\n", "double blank"},
        {"1\n3\n 1 2 3\n", "leading blank"},
        {"1\n3\n1 2 3 \n", "trailing blank"},
        {"1\n3\n1\t2 3\n", "tab separator"},
        {"1\n3\n1 2 3\r\n", "carriage return"},
        {"1\n3 1 2 3\n", "permutation on the line of n"},
        {"1 3\n1 2 3\n", "n on the line of T"},
        {"1\n3\nAdaptive\n", "word in another case"},
        {"1\n3\nadaptivee\n", "longer word"},
        {"1\n3\nadaptive 1 2 3\n", "word and permutation"},
        {"1\n3\n\n", "empty test line"},
        {"01\n3\n1 2 3\n", "leading zero in T"},
        {"1\n99999999999999999999\nadaptive\n", "huge n"},
    };
    for (const auto& [text, why] : bad) {
        auto r = validate(text);
        EXPECT_TRUE(r.exited(kInvalid)) << why << ": " << r.describe();
        EXPECT_FALSE(r.err.empty()) << why;
        // The first line feed must also be the last character, which means exactly one line. An
        // empty message would satisfy this as well, because size() - 1 wraps to npos and find
        // returns npos, hence the separate check for emptiness before it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << why << ": one line expected: " << r.err;
    }
    // These sit on the edges of the rules: the smallest n, both forms of a test in one file, the
    // largest n twice, and a full permutation of nearly the largest size.
    const std::vector<std::string> good = {"1\n2\n2 1\n", "2\n3\nadaptive\n2\n1 2\n",
                                           "2\n100000\nadaptive\n100000\nadaptive\n", "1\n99999\n" + perm99999 + "\n"};
    for (const auto& ok : good) {
        auto r = validate(ok);
        // The prefix keeps a failure readable, since the last text holds more than half a million
        // characters.
        EXPECT_TRUE(r.exited(kValid)) << ok.substr(0, 40) << ": " << r.describe() << " " << r.err;
    }
}

// Every manifest test is valid, its generator is deterministic, and the bytes match checksums.txt;
// every .ans is empty (the judge reads the hidden permutations from the input).
TEST(GuessPackage, EveryTestValidReproducibleAndChecksummed) {
    // Kept as a modifiable copy because the lookups below use the subscript, which adds an absent
    // name with an empty sum. A name not listed thus fails its own comparison.
    auto sums = pkg.checksums();
    const std::string empty_sum = sha256("");
    // The well-known test vector for "abc" pins the hash helper itself, so that a mismatch further
    // down points at the data and not at the hashing.
    EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::size_t generated = 0;
    for (const auto& e : pkg.manifest()) {
        const std::string text = pkg.input_of(e);
        auto r = validate(text);
        EXPECT_TRUE(r.exited(kValid)) << e.name << ": " << r.describe() << " " << r.err;
        // Tests without a generator command have their answer file read from the package folder
        // and leave before the counter, so they must have no lines in checksums.txt. For generated
        // tests the answer is checked only through its listed sum, which must be that of empty
        // text.
        if (e.generate.empty()) {
            EXPECT_EQ(slurp(pkg.dir + "/data/" + e.name + ".ans"), "") << e.name;
            continue;
        }
        ++generated;
        EXPECT_EQ(pkg.generate(e.generate), text) << e.name << ": generator not deterministic";
        EXPECT_EQ(sums["data/" + e.name + ".in"], sha256(text)) << e.name << ": differs from checksums.txt";
        EXPECT_EQ(sums["data/" + e.name + ".ans"], empty_sum) << e.name;
    }
    // Two lines per generated test, one for .in and one for .ans; with the lookups above having
    // covered those names, any surplus here is a stray line.
    EXPECT_EQ(sums.size(), 2 * generated) << "checksums.txt lists tests the manifest does not have";
}

// --- generator ---

std::vector<hidden> parse_input(const std::string& text) {
    std::istringstream in(text);
    std::size_t t = 0;
    in >> t;
    std::vector<hidden> out(t);
    for (auto& h : out) {
        in >> h.n;
        // Read as a string because this token is either the word or the first value. For "3 1 2"
        // the 3 is converted here and the loop reads the remaining n - 1 values.
        std::string first;
        in >> first;
        if (first == "adaptive") continue;
        h.p.push_back(std::stoi(first));
        for (std::int32_t i = 1; i < h.n; ++i) h.p.push_back(0), in >> h.p.back();
    }
    return out;
}

TEST(GuessPackage, GeneratorKindsHoldWhatTheyPromise) {
    // The spec at index i becomes tests[i], so inserting or moving one shifts the indices used
    // below, and also changes which shuffle the seeded specs at 1 and 9 are compared with.
    entry e{"list", {"guess_gen", "list", "--seed", "5", "9:identity", "8:seeded", "7:reverse", "9:agree", "2:agree",
                     "6:first", "6:last", "9:single", "5:adaptive", "9:seeded", "30:random"},
            {}, {}};
    const auto tests = parse_input(pkg.generate(e.generate));
    ASSERT_EQ(tests.size(), 11u);
    // Lists the 1-based positions where p agrees with the identity, in ascending order: 3 2 1
    // gives {2}. This is what the judge would compare when the first guess is the identity.
    auto fixed = [](const perm& p) {
        std::vector<std::int32_t> at;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] == static_cast<std::int32_t>(i) + 1) at.push_back(static_cast<std::int32_t>(i) + 1);
        return at;
    };
    EXPECT_EQ(tests[0].p, identity(9));
    EXPECT_EQ(fixed(tests[2].p), perm{4});  // the middle of a reversal
    // The parity matters because of how the judge replies: in its scripted tests 1, 3, 5 or 9
    // agreeing positions draw a list, while 0 or 2 draw "WIN".
    EXPECT_EQ(fixed(tests[3].p).size() % 2, 1u);
    EXPECT_LT(fixed(tests[3].p).size(), 9u);
    EXPECT_EQ(tests[4].p, (perm{2, 1}));
    EXPECT_EQ(fixed(tests[5].p), perm{1});
    EXPECT_EQ(fixed(tests[6].p), perm{6});
    EXPECT_EQ(fixed(tests[7].p).size(), 1u);
    EXPECT_TRUE(tests[8].p.empty());
    // The seeded gap swap's engine shuffles once per test, whatever the test's kind.
    std::mt19937 rnd(101);
    // The loop must shuffle for every test, the adaptive one included, though only two results are
    // compared. Skipping one would leave the engine in another state and give test 9 a different
    // permutation.
    for (std::size_t i = 0; i < tests.size(); ++i) {
        perm g = identity(tests[i].n);
        // The standard does not fix the exact result of std::shuffle, so the expected values
        // depend on the standard library this test is built with.
        std::shuffle(g.begin(), g.end(), rnd);
        if (i == 1 || i == 9) {
            EXPECT_EQ(tests[i].p, g) << "test " << i;
        }
    }
    // For the last spec, 30:random, this is the only check; the others have had their kind tested
    // above but not always that each value occurs once.
    for (const auto& t : tests) {
        if (t.p.empty()) continue;
        perm s = t.p;
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, identity(t.n));
    }
}

// --- samples ---

// The statement's dialogues: the judge answers the solution's side (`>`) of each .interaction file
// exactly with its own side, and the main solution holds the same dialogue.
TEST(GuessPackage, SampleInteractionsAreTheJudgesDialogue) {
    for (const char* name : {"1", "2"}) {
        const std::string base = pkg.dir + "/data/sample/" + name;
        // A line ">1 2 3" adds "1 2 3" and a line feed to the first string, and "<WIN" adds "WIN"
        // and a line feed to the second.
        std::string from_solution, from_judge;
        for (const auto& l : lines(slurp(base + ".interaction"))) {
            // `>` marks the solution's message, `<` the judge's; the message follows the mark.
            ASSERT_GE(l.size(), 2u) << l;
            ASSERT_TRUE(l[0] == '<' || l[0] == '>') << l;
            ASSERT_NE(l[1], ' ') << l;
            (l[0] == '>' ? from_solution : from_judge) += l.substr(1) + "\n";
        }
        // The solution's side is handed over as one script, so this checks the written dialogue by
        // itself before a live solution takes part.
        auto j = run_judge(slurp(base + ".in"), from_solution);
        EXPECT_TRUE(j.r.exited(kValid)) << name << ": " << j.message;
        EXPECT_EQ(j.r.out, from_judge) << name;
        support::dialogue_options opt;
        opt.input = slurp(base + ".in");
        auto r = support::dialogue(bin("guess_front_swap"), bin("guess_judge"), opt);
        EXPECT_EQ(r.outcome, verdict::AC) << r.describe();
        EXPECT_EQ(r.judge_output(), from_judge) << name;
        std::string sent = r.solution_output();
        // The front swap writes a blank after each value, the last included, so "2 1 3 " and "2 1
        // 3" must compare equal; both become "213". Line feeds stay, so the division into guesses
        // still counts.
        sent.erase(std::remove(sent.begin(), sent.end(), ' '), sent.end());
        from_solution.erase(std::remove(from_solution.begin(), from_solution.end(), ' '), from_solution.end());
        EXPECT_EQ(sent, from_solution) << name;
    }
}

// --- solutions and kill tests ---

support::dialogue_result play_test(const std::string& deliverable, const entry& e, const std::string& input) {
    support::dialogue_options opt;
    opt.input = input;
    // The manifest's flags for the test go to the judge, so list order and guess limit are those
    // the test was designed for.
    opt.judge_args = e.args;
    opt.wall_limit = 60;
    return support::dialogue(bin(deliverable), bin("guess_judge"), opt);
}

TEST(GuessPackage, SolutionsWinEveryTest) {
    for (const auto& e : pkg.manifest()) {
        const std::string input = pkg.input_of(e);
        for (const char* d : {"guess_front_swap", "guess_cycle_shift"}) {
            auto r = play_test(d, e, input);
            EXPECT_EQ(r.outcome, verdict::AC) << d << " on " << e.name << ": " << r.describe();
        }
    }
}

// How each flawed deliverable fails: an invalid second guess is a wrong answer; a stop before the
// second guess (assertion or no answer) is a run-time error; after "LOSE" the judge and the
// solution's exit status 1 end together, so either may be seen first.
const std::map<std::string, std::set<verdict>> kFailure = {
    {"guess_front_swap_shuffled", {verdict::RTE}},
    {"guess_front_swap_repeat", {verdict::WA, verdict::RTE}},
    {"guess_gap_swap_set", {verdict::WA}},
    {"guess_seeded_gap_swap", {verdict::RTE}},
    {"guess_plain_gap_swap", {verdict::RTE}},
};

TEST(GuessPackage, EveryTargetFailsItsTargetedTests) {
    std::set<std::string> targeted;
    for (const auto& e : pkg.manifest()) {
        if (e.targets.empty()) continue;
        const std::string input = pkg.input_of(e);
        for (const auto& d : e.targets) {
            // Must stay ahead of kFailure.at below, which throws for an unknown name.
            ASSERT_TRUE(kFailure.count(d)) << e.name << " targets " << d << ", which has no expected failure";
            targeted.insert(d);
            auto r = play_test(d, e, input);
            EXPECT_TRUE(kFailure.at(d).count(r.outcome)) << d << " on " << e.name << ": " << r.describe();
            // A sanitizer report also ends the program abnormally and could pass for the expected
            // run-time error, so the failure has to come without one.
            EXPECT_EQ(r.solution.err.find("Sanitizer"), std::string::npos) << d << " on " << e.name;
        }
    }
    // Every name in the set was found in kFailure, so equal sizes mean equal sets: each flawed
    // deliverable is targeted by at least one test.
    EXPECT_EQ(targeted.size(), kFailure.size());
}

// submissions.yaml names every deliverable of the task, and the flawed ones require a failure.
TEST(GuessPackage, SubmissionsNameEveryDeliverable) {
    const std::string text = slurp(pkg.dir + "/submissions.yaml");
    for (const auto& d : kAll) {
        // The line feed anchors the name at the start of a line and the colon ends it, so
        // guess_front_swap does not match the line of guess_front_swap_shuffled. An entry on the
        // very first line of the file would not be found.
        const auto at = text.find("\n" + d + ": ");
        ASSERT_NE(at, std::string::npos) << d;
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        // Checked in both directions: a flawed deliverable must have "required" on its line, and a
        // correct one must not.
        EXPECT_EQ(line.find("required") != std::string::npos, kFailure.count(d) == 1) << line;
    }
}

}  // namespace
