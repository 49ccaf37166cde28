// The overlap package: the strict validator's table, the checker's table of outputs, generator
// determinism against the committed checksums, and the kill tests the manifest claims (each
// wrong-answer target fails through the checker on its test; time-limit targets are measured in
// notes.md instead).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/package_testing.hpp"
#include "support/sha256.hpp"
#include "tests/support/testing.hpp"
#include "support/process.hpp"

using namespace overlap_testing;
using testing_support::bin;
using testing_support::expect_ok;
using testing_support::run_bin;
using support::sha256;
using package_testing::entry;
using package_testing::scratch;
using package_testing::slurp;
using package_testing::spill;
using package_testing::words;

namespace {

const package_testing::package pkg{PACKAGE_DIR, 300};
constexpr int kAccepted = 42, kWrong = 43;

// Input and main answer of a manifest test, made once per process: several tests read the large
// ones, and the sanitizer build runs the generator and the main solution several times slower.
struct made {
    std::string in, answer;
};
const made& cached(const entry& e) {
    static std::map<std::string, made> cache;
    auto it = cache.find(e.name);
    if (it == cache.end()) {
        std::string in = pkg.input_of(e), answer = pkg.run_main(in);
        it = cache.emplace(e.name, made{std::move(in), std::move(answer)}).first;
    }
    return it->second;
}

// Expected verdict sets of submissions.yaml, one deliverable a line.
std::map<std::string, std::string> expectations() {
    std::ifstream in(pkg.dir + "/submissions.yaml");
    std::map<std::string, std::string> out;
    for (std::string line; std::getline(in, line);)
        if (auto colon = line.find(':'); line.rfind("overlap_", 0) == 0 && colon != std::string::npos)
            out[line.substr(0, colon)] = line.substr(colon + 1);
    return out;
}

// --- the input validator ---

// The k-th string of a family of distinct strings over a..z, each `length` letters long.
std::string nth(long k, int length) {
    std::string s(length, 'a');
    for (int i = length - 1; i >= 0 && k > 0; --i, k /= 26) s[i] = static_cast<char>('a' + k % 26);
    return s;
}

std::string one_test(long n, int length = 4, long from = 0) {
    std::string s = std::to_string(n) + "\n";
    for (long i = 0; i < n; ++i) s += nth(from + i, length) + "\n";
    return s;
}

TEST(OverlapValidator, RejectsEveryBrokenRule) {
    const std::string a250k(250000, 'a');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "empty file"},
        {"0\n", "no tests"},
        {"10001\n" + [] { std::string s; for (int i = 0; i < 10001; ++i) s += "2\na\nb\n"; return s; }(), "one test too many"},
        {"1\n1\na\n", "n = 1"},
        {"1\n0\n", "n = 0"},
        {"1\n100001\n" + one_test(100001).substr(7), "n one past the bound"},
        {"2\n" + one_test(50001) + one_test(50000), "sum of n one past the bound"},
        {"1\n2\n" + a250k + "\n" + std::string(250001, 'b') + "\n", "total length one past the bound"},
        {"2\n2\n" + a250k + "\nb\n2\n" + a250k + "\nbb\n", "total length past the bound over two tests"},
        {"1\n3\nab\ncd\nab\n", "a repeated string"},
        {"1\n2\nAb\nba\n", "upper-case letter"},
        {"1\n2\na1\nba\n", "digit in a string"},
        {"1\n2\n\nab\n", "empty string line"},
        {"1\n2\nab ba\n", "two strings on one line"},
        {"1\n2 ab\nba\n", "n and a string on one line"},
        {"1\n2\n ab\nba\n", "leading blank"},
        {"1\n2\nab \nba\n", "trailing blank"},
        {"1\n2\nab\tx\nba\n", "tab"},
        {"1\n2\nab\r\nba\n", "carriage return"},
        {"1\n2\nab\nba", "no final line feed"},
        {"1\n2\nab\nba\n\n", "blank line at the end"},
        {"1\n2\nab\nba\nx\n", "junk at the end"},
        {"1\n3\nab\nba\n", "too few strings"},
        {"1\n2\nab\nba\ncd\n", "too many strings"},
        {"2\n2\nab\nba\n", "a test missing"},
        {"01\n2\nab\nba\n", "leading zero in T"},
        {"1\n02\nab\nba\n", "leading zero in n"},
        {"+1\n2\nab\nba\n", "plus sign"},
        {"1\n-2\nab\nba\n", "negative n"},
        {"1 \n2\nab\nba\n", "blank after T"},
        {"99999999999999999999\n2\nab\nba\n", "T past 64 bits"},
    };
    for (const auto& [in, what] : cases) {
        auto r = run_bin("overlap_validator", in);
        EXPECT_EQ(r.exit_code, kWrong) << what << ": " << r.describe();
        EXPECT_FALSE(r.err.empty()) << what;
    }
}

TEST(OverlapValidator, AcceptsTheBoundsThemselves) {
    const std::string a250k(250000, 'a');
    std::string many = "10000\n";
    for (int i = 0; i < 10000; ++i) many += "2\n" + nth(2 * i, 3) + "\n" + nth(2 * i + 1, 3) + "\n";
    for (const std::string& in : std::vector<std::string>{
             "1\n2\na\nb\n", "1\n" + one_test(100000), "2\n" + one_test(50000) + one_test(50000, 4, 7),
             "1\n2\n" + a250k + "\n" + std::string(250000, 'b') + "\n",
             "1\n3\nab\nba\naba\n", many}) {
        auto r = run_bin("overlap_validator", in);
        EXPECT_EQ(r.exit_code, kAccepted) << in.substr(0, 40) << "\n" << r.err;
    }
}

TEST(OverlapValidator, AcceptsEveryTestOfTheManifest) {
    for (const auto& e : pkg.manifest()) {
        auto r = run_bin("overlap_validator", cached(e).in);
        EXPECT_EQ(r.exit_code, kAccepted) << e.name << ": " << r.err;
    }
}

// --- the output validator ---

TEST(OverlapChecker, TableOfOutputs) {
    scratch s;
    const std::string input = "2\n2\nab\nba\n3\naba\nab\nb\n", answer = "4\n1 2\n2\n1 2\n";
    struct row {
        std::string output;
        int code;
        std::string message;  // a part of judgemessage.txt
    };
    const std::vector<row> rows = {
        {"4\n1 2\n2\n1 2\n", kAccepted, "2 tests correct"},
        {"4\n2 1\n2\n2 1\n", kAccepted, ""},  // either order
        {"4 1 2 2 1 2", kAccepted, ""},        // tokens, whatever the blanks
        {"4\n1 2\n2\n2 1", kAccepted, ""},     // no final line feed
        {"4\n1 2\n2\n1 3\n", kWrong, "test 2: the pair 1 3 measures 0, not 2"},
        {"4\n1 2\n1\n3 2\n", kWrong, "test 2: value 1, expected 2"},
        {"4\n1 2\n3\n1 2\n", kWrong, "test 2: value 3, expected 2"},
        {"4\n1 1\n2\n1 2\n", kWrong, "names position 1 twice"},
        {"4\n0 2\n2\n1 2\n", kWrong, "position 0 outside 1..2"},
        {"4\n1 3\n2\n1 2\n", kWrong, "position 3 outside 1..2"},
        {"4\n1 2\n2\n1 -2\n", kWrong, "position -2 outside 1..3"},
        {"4\n1 2\n2\n1 2\n5\n", kWrong, "extra output `5` after the last test"},
        {"4\n1 2\n2\n1 2\n1 2\n", kWrong, "extra output"},
        {"4\n1 2\n2\n1\n", kWrong, "test 2: output ends, expected the second position"},
        {"4\n1 2\n", kWrong, "test 2: output ends, expected the value"},
        {"", kWrong, "test 1: output ends, expected the value"},
        {"4\n1 2\nx\n1 2\n", kWrong, "expected the value, got `x`"},
        {"4.0\n1 2\n2\n1 2\n", kWrong, "got `4.0`"},
        {"4\n1 99999999999999999999\n2\n1 2\n", kWrong, "got `99999999999999999999`"},
        {"99999999999999999999\n1 2\n2\n1 2\n", kWrong, "expected the value"},
        {"-4\n1 2\n2\n1 2\n", kWrong, "value -4, expected 4"},
        {"4\n1 2\n2\n1 +2\n", kWrong, "got `+2`"},
        {"04\n1 2\n2\n1 2\n", kWrong, "got `04`"},  // canonical numbers only, as a token comparison
        {"4\n1 2\n2\n1 02\n", kWrong, "got `02`"},
        {"4\n1 2\n-0\n1 2\n", kWrong, "got `-0`"},
        {"4\n1 2\n2\n1\nx\n", kWrong, "test 2 (output line 5): expected the second position"},
        {"4\n1 2 2\n1 2 3\n", kWrong, "extra output `3`"},  // tokens, not lines, are read
        {std::string("4\n1 \0\xff\n", 7), kWrong, "got `??`"},
        {std::string(100000, '7'), kWrong, "..."},
    };
    for (const auto& r : rows) {
        const auto got = pkg.check(s, input, answer, r.output);
        EXPECT_EQ(got.code, r.code) << r.output.substr(0, 40);
        EXPECT_NE(got.message.find(r.message), std::string::npos) << r.output.substr(0, 40) << ": " << got.message;
    }
}

// A pair of equal-measure strings other than the answer file's is as good as the answer's own.
TEST(OverlapChecker, AnyPairReachingTheValue) {
    scratch s;
    const std::string input = "1\n4\naa\nab\nba\nbb\n";  // (1 2), (2 3), (3 4)... only 2 3 reaches 4
    EXPECT_EQ(pkg.check(s, input, "4\n2 3\n", "4\n3 2\n").code, kAccepted);
    EXPECT_EQ(pkg.check(s, input, "4\n2 3\n", "4\n1 2\n").code, kWrong);
    EXPECT_EQ(pkg.check(s, "1\n3\nab\nba\nxab\n", "4\n1 2\n", "4\n2 1\n").code, kAccepted);
}

// A pair that truly beats the answer file proves the file wrong: a judge error, not a wrong answer.
// One that only claims more is the solution's fault.
TEST(OverlapChecker, AnOutputBetterThanTheAnswerFileIsAJudgeError) {
    scratch s;
    spill(s.path("in"), "1\n3\nab\nba\nb\n");  // 1 2 reaches 4
    spill(s.path("ans"), "2\n2 3\n");
    const auto opt = pkg.with_args({s.path("in"), s.path("ans"), s.dir});
    const auto better = run_bin("overlap_checker", "4\n1 2\n", opt);
    EXPECT_TRUE(better.signal == 0 && better.exit_code != kAccepted && better.exit_code != kWrong) << better.describe();
    EXPECT_NE(better.err.find("more than the answer file's 2"), std::string::npos) << better.err;
    EXPECT_EQ(run_bin("overlap_checker", "4\n1 3\n", opt).exit_code, kWrong);  // claims 4, measures less
}

TEST(OverlapChecker, JudgeErrorsAreNeitherVerdict) {
    scratch s;
    spill(s.path("in"), "1\n2\nab\nba\n");
    spill(s.path("ans"), "4\n1 2\n");
    spill(s.path("bad"), "4\n");
    spill(s.path("huge"), "1\n100000000\nab\nba\n");  // strings sized from n would take gigabytes
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {s.path("in"), s.path("missing"), s.dir},
             {s.path("missing"), s.path("ans"), s.dir},
             {s.path("in"), s.path("bad"), s.dir},
             {s.path("in"), s.path("ans"), s.path("no/such/dir")},
             {s.path("huge"), s.path("ans"), s.dir}}) {
        auto opt = pkg.with_args(args);
#ifndef __SANITIZE_ADDRESS__
        opt.memory_limit = 512ul << 20;  // the sanitizer's shadow memory does not fit under a cap
#endif
        auto r = run_bin("overlap_checker", "4\n1 2\n", opt);
        EXPECT_TRUE(r.signal == 0 && r.exit_code != kAccepted && r.exit_code != kWrong) << r.describe();
        EXPECT_LT(r.max_rss_kib, 64 << 10) << r.describe();
    }
}

// --- generated data ---

// Same arguments, same bytes; the bytes of every .in and .ans are the committed ones; and the
// main solution's answer passes the checker.
TEST(OverlapPackage, GenerationIsReproducible) {
    scratch s;
    auto committed = pkg.checksums();
    int generated = 0;
    for (const auto& e : pkg.manifest()) {
        const auto& [in, answer] = cached(e);
        EXPECT_EQ(pkg.check(s, in, answer, answer).code, kAccepted) << e.name;
        if (e.generate.empty()) {
            EXPECT_EQ(answer, slurp(pkg.dir + "/data/" + e.name + ".ans")) << e.name;
            continue;
        }
        ++generated;
        EXPECT_EQ(in, pkg.input_of(e)) << e.name << ": two runs differ";
        EXPECT_EQ(sha256(in), committed["data/" + e.name + ".in"]) << e.name;
        EXPECT_EQ(sha256(answer), committed["data/" + e.name + ".ans"]) << e.name;
    }
    EXPECT_EQ(committed.size(), 2u * generated) << "checksums.txt lists exactly the generated files";
}

TEST(OverlapPackage, SeedsChangeTheRandomTests) {
    const std::string args = "random --tests 3 --n-min 5 --n-max 9 --len-min 1 --len-max 5 --alphabet 3 --seed ";
    auto a = support::run(bin("overlap_gen"), "", pkg.with_args(words(args + "1")));
    auto b = support::run(bin("overlap_gen"), "", pkg.with_args(words(args + "2")));
    expect_ok(a);
    expect_ok(b);
    EXPECT_NE(a.out, b.out);
}

TEST(OverlapPackage, GeneratorRefusesWhatTheValidatorWould) {
    for (const char* args : {"random --tests 1 --n-min 100001 --n-max 100001 --len-min 9 --len-max 9 --alphabet 26 --seed 1",
                             "random --tests 1 --n-min 1 --n-max 1 --len-min 1 --len-max 5 --alphabet 26 --seed 1",
                             "random --tests 1 --n-min 40 --n-max 40 --len-min 1 --len-max 2 --alphabet 2 --seed 1",
                             "random --tests 1 --n-min 2 --n-max 2 --len-min 250001 --len-max 250001 --alphabet 2 --seed 1",
                             "frame --n 100000 --len 6 --ends 1 --seed 1", "unary --n 2 --len 250001",
                             "window --tests 1 --decoys 60 --h 10 --seed 1 --sed 2", "collision --filler 5", "nonsense"}) {
        auto r = support::run(bin("overlap_gen"), "", pkg.with_args(words(args)));
        EXPECT_NE(r.exit_code, 0) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

// The first collision test holds the pair the collision search prints for length 10, seed 1: u and
// the reverse of v.
TEST(OverlapPackage, CollisionTestComesFromTheSearchTool) {
    auto pair = support::run(bin("overlap_hash_collision"), "", pkg.with_args({"10", "1"}));
    expect_ok(pair);
    const auto uv = words(pair.out);
    ASSERT_EQ(uv.size(), 2u);
    auto gen = support::run(bin("overlap_gen"), "", pkg.with_args(words("collision --filler 3 --seed 1")));
    expect_ok(gen);
    const auto tokens = words(gen.out);
    const std::set<std::string> first(tokens.begin() + 2, tokens.begin() + 7);
    EXPECT_TRUE(first.count(uv[0])) << gen.out;
    EXPECT_TRUE(first.count(std::string(uv[1].rbegin(), uv[1].rend()))) << gen.out;
}

// Every flawed deliverable with a wrong-answer role is a target somewhere, and each such target
// gets a wrong answer there. Time-limit targets are not run here (notes.md has their times).
TEST(OverlapPackage, TargetedTestsRejectTheirWrongAnswerTargets) {
    scratch s;
    const auto expected = expectations();
    std::map<std::string, int> rejected;
    for (const auto& e : pkg.manifest()) {
        std::vector<std::string> wa_targets;
        for (const auto& t : e.targets)
            if (expected.at(t).find("required: [WA]") != std::string::npos) wa_targets.push_back(t);
        if (wa_targets.empty()) continue;
        const auto& [in, answer] = cached(e);
        for (const auto& target : wa_targets) {
            auto r = run_bin(target, in);
            expect_ok(r, target + " on " + e.name);
            const auto got = pkg.check(s, in, answer, r.out);
            EXPECT_EQ(got.code, kWrong) << target << " on " << e.name << ": " << got.message;
            rejected[target] += got.code == kWrong;
        }
    }
    for (const auto& [d, verdicts] : expected) {
        if (verdicts.find("required: [WA]") != std::string::npos) {
            EXPECT_GT(rejected[d], 0) << d << " is no test's target";
        }
    }
}

// The narrow window test is beyond the window of 25 but inside the window of 50.
TEST(OverlapPackage, NarrowWindowTestPassesTheWiderWindow) {
    scratch s;
    for (const auto& e : pkg.manifest())
        if (e.name == "secret/16-window-narrow") {
            const auto& [in, answer] = cached(e);
            auto r = run_bin("overlap_greedy_50", in);
            expect_ok(r);
            EXPECT_EQ(pkg.check(s, in, answer, r.out).code, kAccepted);
            return;
        }
    FAIL() << "no narrow window test";
}

// Every deliverable of the task has its expected verdicts, and every deliverable that must exceed
// the time limit is some test's target.
TEST(OverlapPackage, EveryDeliverableHasVerdictsAndEverySlowOneATest) {
    const auto expected = expectations();
    EXPECT_EQ(expected.size(), 17u);
    std::set<std::string> targeted;
    for (const auto& e : pkg.manifest()) targeted.insert(e.targets.begin(), e.targets.end());
    for (const auto& [d, verdicts] : expected) {
        if (verdicts.find("required: [TLE]") != std::string::npos) {
            EXPECT_TRUE(targeted.count(d)) << d;
        }
    }
}

}  // namespace
