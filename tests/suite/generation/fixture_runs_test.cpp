// `suite generate` and `suite stress` on the fixture packages: unchanged tests skipped, bad ones
// refused, the validator and checker proved, answers that follow the main solution and survive a
// kill, a failing test found and shrunk.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/process.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

TEST_F(SuiteFixtures, GenerateSkipsUnchangedAndRefusesBadTests) {
    const fs::path r = copy_of_root("generate");
    const auto again = cli(r, {"generate", "sum"});
    EXPECT_TRUE(again.exited(0)) << again.err;
    EXPECT_NE(again.out.find("sum: 3 tests valid, 0 answers written, 3 unchanged"), std::string::npos) << again.out;
    const struct {
        const char* generate;
        const char* said;
    } rows[] = {
        {"sum_gen_unseeded --t 5", "secret/01-small: generator is not deterministic"},
        {"sum_gen --t 0", "secret/01-small: invalid (sum_validator exit 43): line 1: t 0 outside [1, 100000]"},
        {"sum_gen --bad 1", "secret/01-small: generator exit 1"},
        {"sum_gen --t 3 --max 2000000000", "outside [0, 1000000000]"},
    };
    for (const auto& row : rows) {
        const fs::path tests = r / "sum/package/tests.yaml";
        const std::string keep = read_text(tests);
        replace_in(tests, "sum_gen --t 5 --max 1000 --seed 1", row.generate);
        const auto out = cli(r, {"generate", "sum"});
        EXPECT_EQ(out.exit_code, 1) << row.generate;
        EXPECT_NE(out.err.find(row.said), std::string::npos) << out.err;
        std::ofstream(tests) << keep;
    }
}

// The fixture's strict validator records its bounds: the table says which ends the tests reach,
// every mutant is rejected and the self-test folders pass; a lax validator (a up to 10^9 + 1) and
// a checker that rejects a valid output each fail generate, naming what went wrong.
TEST_F(SuiteFixtures, GenerateProvesValidatorAndChecker) {
    ASSERT_TRUE(generated.exited(0)) << generated.out << generated.err;
    const auto s = nlohmann::json::parse(read_text(root / "out/selfcheck/sum.json"));
    EXPECT_GT(s["mutants"].get<int>(), 0);
    EXPECT_EQ(s["mutants"], s["mutants_rejected"]);
    EXPECT_EQ(s["self_tests"].size(), 4u);
    for (const auto& t : s["self_tests"]) EXPECT_TRUE(t["ok"].get<bool>()) << t.dump();
    EXPECT_TRUE(s["errors"].empty()) << s.dump();
    std::map<std::string, nlohmann::json> rows;
    for (const auto& b : s["bounds"]) rows[b["bound"]] = b;
    ASSERT_EQ(rows.size(), 3u) << s.dump();
    // t: 2, 5 and 20000 lines; its high end waived, its low end warned about.
    EXPECT_EQ(rows["t"]["smallest"], 2);
    EXPECT_EQ(rows["t"]["largest"], 20000);
    EXPECT_TRUE(rows["t"]["low_tests"].empty());
    EXPECT_NE(rows["t"]["high_waiver"], "");
    EXPECT_EQ(rows["a"]["high_tests"][0], "sample/1");  // the sample's 10^9
    EXPECT_NE(generated.out.find("warning: no test reaches the low end of `t`"), std::string::npos) << generated.out;
    EXPECT_EQ(generated.out.find("high end of `t`"), std::string::npos) << generated.out;

    const struct {
        const char *from, *to, *said;
    } rows_broken[] = {
        {"validator: sum_validator", "validator: sum_validator_lax", "(`a` high + 1) not rejected by sum_validator_lax"},
        {"validator: sum_validator", "validator: sum_validator_lax", "the validator reads `a` in 0..1000000001"},
        {"checker: sum_checker", "checker: sum_checker_picky", "valid_output/no-final-line-feed"},
        {"line: 1,", "line: 2,", "invalid_input/t-zero (t one below its range): rejected, but the message does not name line 2"},
    };
    for (const auto& row : rows_broken) {
        const fs::path r = copy_of_root("selfcheck");
        replace_in(r / "sum/package/tests.yaml", row.from, row.to);
        const auto out = cli(r, {"generate", "sum"});
        EXPECT_EQ(out.exit_code, 1) << row.to;
        EXPECT_NE(out.out.find(row.said), std::string::npos) << out.out << out.err;
        EXPECT_NE(out.err.find("self-check error"), std::string::npos) << out.err;
    }
}
TEST_F(SuiteFixtures, StressFindsAndShrinks) {
    const fs::path r = copy_of_root("stress");
    const auto out = cli(r, {"stress", "sum_wrong_big", "--generator", "sum_gen", "--t", "8", "--max", "1000",
                             "--seed", "1", "--iterations", "20"});
    ASSERT_TRUE(out.exited(0)) << out.out << out.err;
    const auto at = out.out.find("saved as ");
    ASSERT_NE(at, std::string::npos) << out.out;
    const std::string in = out.out.substr(at + 9, out.out.find(".in;", at) + 3 - at - 9);
    const std::string saved = read_text(in);
    EXPECT_TRUE(saved == "1\n701 0\n" || saved == "1\n0 701\n") << saved;
    EXPECT_EQ(read_text(in.substr(0, in.size() - 3) + ".ans"), "701\n");
    EXPECT_NE(out.out.find("targets: [sum_wrong_big]"), std::string::npos);
}
// The expected answer of a sum test, from the fixture's correct solution.
std::string correct_answer(const fs::path& in) {
    support::run_options o;
    const auto r = support::run(std::string(FIXTURE_BIN) + "/sum_correct", read_text(in), o);
    EXPECT_TRUE(r.exited(0));
    return r.out;
}

TEST_F(SuiteFixtures, AnswersFollowTheMainSolution) {
    const fs::path r = copy_of_root("main-changed");
    // Another build whose main solution is wrong on large sums: every answer is written again.
    const fs::path other = r / "other-bin";
    fs::create_directories(other);
    for (const auto& e : fs::directory_iterator(FIXTURE_BIN)) fs::create_symlink(e.path(), other / e.path().filename());
    fs::remove(other / "sum_correct");
    fs::copy_file(fs::path(FIXTURE_BIN) / "sum_wrong_big", other / "sum_correct");
    const fs::path ans = r / "sum/package/data/secret/02-long.ans";
    const std::string right = read_text(ans);
    auto changed = cli(r, {"generate", "sum", "--write-checksums"}, other.string());
    EXPECT_TRUE(changed.exited(0)) << changed.err;
    EXPECT_NE(changed.out.find("3 answers written, 0 unchanged"), std::string::npos) << changed.out;
    EXPECT_NE(read_text(ans), right);
    // The same build again: nothing to do; the first build again: its answers come back.
    EXPECT_NE(cli(r, {"generate", "sum"}, other.string()).out.find("0 answers written, 3 unchanged"), std::string::npos);
    changed = cli(r, {"generate", "sum"});
    EXPECT_EQ(changed.exit_code, 1);  // the data no longer matches the checksums written above
    EXPECT_NE(changed.out.find("3 answers written"), std::string::npos) << changed.out;
    EXPECT_NE(changed.err.find("data/secret/02-long.ans: differs from checksums.txt"), std::string::npos) << changed.err;
    EXPECT_EQ(read_text(ans), right);
}

// A generate killed at any moment leaves no answer that the next one keeps: after the rerun
// every answer is the main solution's answer to the input beside it.
TEST_F(SuiteFixtures, InterruptedGenerateKeepsNoStaleAnswer) {
    const fs::path r = copy_of_root("interrupted-generate");
    const fs::path tests = r / "sum/package/tests.yaml";
    replace_in(tests, "main: sum_correct", "main: sum_near_limit");  // slow enough to be caught mid-test
    int seed = 0;  // new inputs each time: the fixture's seeds are 1 and 2
    for (const double kill_after : {0.2, 0.5, 0.8, 1.1, 1.4}) {
        for (const auto& [max, first] : {std::pair{"1000 ", 1}, std::pair{"1000000000 ", 2}})
            replace_in(tests, "--max " + std::string(max) + "--seed " + std::to_string(first + seed) + "\n",
                       "--max " + std::string(max) + "--seed " + std::to_string(first + seed + 10) + "\n");
        seed += 10;
        // Killed after `kill_after` seconds: the whole process group gets SIGKILL.
        run_suite({"--root", r.string(), "--bin", FIXTURE_BIN, "--out", (r / "out").string(), "generate", "sum"}, kill_after);
        const auto again = cli(r, {"generate", "sum", "--write-checksums"});
        ASSERT_TRUE(again.exited(0)) << again.err;
        for (const char* t : {"sample/1", "secret/01-small", "secret/02-long"}) {
            const fs::path in = r / "sum/package/data" / (std::string(t) + ".in");
            EXPECT_EQ(read_text(fs::path(in).replace_extension(".ans")), correct_answer(in)) << t << " after a kill at " << kill_after;
        }
    }
}

}  // namespace
