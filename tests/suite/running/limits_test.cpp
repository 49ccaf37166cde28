// The limits of packages in the open format, through the suite command on the fixture packages
// of fixture/formats/lim*: a time limit derived when none is given, memory capped as address
// space, output past the output limit. Each case builds and runs a tiny package (seconds each).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;

// A copy of the fixture package `name` in a scratch folder of its own, with an --out beside it.
fs::path copy_fixture(const std::string& name) {
    const fs::path root = suite_testing::fresh_folder("suite-limits", name);
    suite_testing::copy_fixture(name, root);
    return root;
}

support::process_outcome suite_on(const fs::path& root, const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {args.front(), (root / name).string(), "--out", (root / "out").string()};
    all.insert(all.end(), args.begin() + 1, args.end());
    return suite_testing::run_suite(all);
}

nlohmann::json task_of(const fs::path& root) { return suite_testing::report_of(root / "out").at("tasks").at(0); }

// Per solution, its verdicts in test order ("AAT").
std::map<std::string, std::string> verdict_rows(const fs::path& root) {
    std::map<std::string, std::string> rows;
    for (const auto& r : suite::read_report((root / "out/report.json").string()).runs)
        rows[r.solution] += support::letter(r.v);
    return rows;
}

double slowest_of(const fs::path& root, const std::string& solution) {
    double t = 0;
    for (const auto& r : suite::read_report((root / "out/report.json").string()).runs)
        if (r.solution == solution) t = std::max(t, r.cpu);
    return t;
}

// The format's rule: the smallest multiple of the resolution at least multiplier x slowest
// (legacy: resolution 1, so at least 1 s).
double rule(double resolution, double multiplier, double slowest) {
    return std::max(resolution, std::ceil(multiplier * slowest / resolution - 1e-9) * resolution);
}

struct derived_case {
    const char* package;
    double resolution, multiplier;
};

class DerivedTimeLimit : public ::testing::TestWithParam<derived_case> {};

// The limit is derived before the matrix, printed with what it came from, used for every run
// and recorded; `suite timelimit` applies the same rule to the recorded runs.
TEST_P(DerivedTimeLimit, ComesFromTheSlowestLowerBoundRunAndIsUsed) {
    const derived_case c = GetParam();
    const fs::path root = copy_fixture(c.package);
    const auto run = suite_on(root, c.package, {"run", "--jobs", "2"});
    ASSERT_TRUE(run.exited(0)) << run.out << run.err;
    std::smatch m;
    const std::regex line(std::string("suite run: ") + c.package +
                          R"(: no time limit given; time limit ([0-9.]+) s: the smallest multiple of ([0-9.]+) s at least ([0-9.]+) x ([0-9.]+) s, the slowest lower-bound run \(spin on secret/2\)\n)");
    ASSERT_TRUE(std::regex_search(run.out, m, line)) << run.out;
    const double limit = std::stod(m[1]), slowest = std::stod(m[4]);
    EXPECT_DOUBLE_EQ(std::stod(m[2]), c.resolution);
    EXPECT_DOUBLE_EQ(std::stod(m[3]), c.multiplier);
    EXPECT_GT(slowest, 0.05) << "the accepted run's time is measured, not a default";
    EXPECT_NEAR(limit, rule(c.resolution, c.multiplier, slowest), 1e-9);
    EXPECT_NEAR(task_of(root).at("time_limit").get<double>(), limit, 1e-9);
    // The derivation's runs are the matrix's. The slowest one was measured alone for the
    // derivation, but it lies far below the limit it derived: not near the limit, in the record
    // or in the matrix (upper case).
    for (const auto& r : suite::read_report((root / "out/report.json").string()).runs)
        if (r.solution == "spin") {
            EXPECT_FALSE(r.near_limit) << r.test << " " << r.cpu;
            EXPECT_LT(r.cpu, 0.5 * limit);
        }
    EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nspin +AAA )"))) << run.out;
    // The kill's two largest runs are followed to 4 x TL; the other stops at 1.5 x TL, short of the
    // legacy margin 2 x TL: its depth decides nothing.
    int deep = 0, shallow = 0;
    for (const auto& r : suite::read_report((root / "out/report.json").string()).runs)
        if (r.solution == "loop") {
            EXPECT_TRUE(r.capped) << r.test;
            deep += r.cpu >= 4 * limit;
            shallow += r.cpu >= 1.5 * limit && r.cpu <= 1.5 * 1.02 * limit + 0.07;
        }
    EXPECT_EQ(deep, 2) << run.out;
    EXPECT_EQ(shallow, 1) << run.out;
    const auto rows = verdict_rows(root);
    EXPECT_EQ(rows.at("spin"), "AAA");
    EXPECT_EQ(rows.at("loop"), "TTT");

    const auto tl = suite_on(root, c.package, {"timelimit"});
    ASSERT_TRUE(tl.exited(0)) << tl.out << tl.err;
    std::smatch t;
    ASSERT_TRUE(std::regex_search(tl.out, t, std::regex(R"(time limit ([0-9.]+) s \(resolution [0-9.]+ s; the package gives none)")))
        << tl.out;
    EXPECT_NEAR(std::stod(t[1]), rule(c.resolution, c.multiplier, slowest_of(root, "spin")), 1e-9) << tl.out;
    fs::remove_all(root);
}

// Stopped at its first failure, a kill is followed deep on the run the report keeps, not on runs
// past the stop that finished before the stop was known.
TEST(DerivedTimeLimitFirstFailure, TheKeptKillIsFollowedDeep) {
    const fs::path root = copy_fixture("limtime");
    const auto run = suite_on(root, "limtime", {"run", "--jobs", "2", "--first-failure"});
    ASSERT_TRUE(run.exited(0)) << run.out << run.err;
    const double limit = task_of(root).at("time_limit").get<double>();
    const auto runs = suite::read_report((root / "out/report.json").string()).runs;
    int loops = 0;
    for (const auto& r : runs)
        if (r.solution == "loop") {
            ++loops;
            EXPECT_GE(r.cpu, 4 * limit) << r.test;
        }
    EXPECT_EQ(loops, 1) << run.out;
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Formats, DerivedTimeLimit,
                         ::testing::Values(derived_case{"limtime", 1, 5}, derived_case{"limtime25", 0.1, 2}),
                         [](const auto& info) { return std::string(info.param.package); });

// A given limit is used as it is; what cannot derive one says so in one line and runs nothing.
TEST(DerivedTimeLimitRefusals, GivenLimitNoLowerBoundAndSplitRuns) {
    const fs::path root = copy_fixture("limtime");
    const auto given = suite_on(root, "limtime", {"run", "--time-limit", "0.5", "--tests", "sample/1"});
    EXPECT_TRUE(given.exited(0)) << given.out << given.err;
    EXPECT_EQ(given.out.find("no time limit given"), std::string::npos) << given.out;
    EXPECT_NEAR(task_of(root).at("time_limit").get<double>(), 0.5, 1e-9);

    for (const std::vector<std::string>& split : {std::vector<std::string>{"--shard", "1/2"}, {"--slurm"}}) {
        std::vector<std::string> args{"run"};
        args.insert(args.end(), split.begin(), split.end());
        const auto refused = suite_on(root, "limtime", args);
        EXPECT_FALSE(refused.exited(0)) << split[0];
        EXPECT_NE(refused.err.find("limtime: no time limit given: --slurm and --shard need a fixed one"), std::string::npos)
            << split[0] << "\n" << refused.err;
    }

    fs::remove_all(root / "limtime/submissions/accepted");
    const auto none = suite_on(root, "limtime", {"run"});
    EXPECT_FALSE(none.exited(0));
    EXPECT_NE(none.err.find("limtime: no time limit given, and no accepted submission"), std::string::npos) << none.err;
    EXPECT_EQ(none.out.find("TLE"), std::string::npos) << "nothing runs: " << none.out;
    fs::remove_all(root);
}

struct verdict_case {
    const char* package;
    std::map<std::string, std::string> rows;  // per solution, its verdicts in test order
};
// CTest lists a case by its package, not its bytes.
[[maybe_unused]] void PrintTo(const verdict_case& c, std::ostream* os) { *os << c.package; }
[[maybe_unused]] void PrintTo(const derived_case& c, std::ostream* os) { *os << c.package; }

class FormatJudging : public ::testing::TestWithParam<verdict_case> {};

// The verdicts the format's judges agree on: 512 MiB asked for and never touched is over a
// 512 MiB address-space limit (MLE, which the format's RTE admits), as is 600 MiB touched; 100
// MiB is fine. Output without end runs into the time limit; 20 MiB and exit 0 is over the output
// limit (RTE).
TEST_P(FormatJudging, VerdictsOfThePeers) {
    const verdict_case c = GetParam();
    const fs::path root = copy_fixture(c.package);
    const auto run = suite_on(root, c.package, {"run", "--jobs", "2"});
    EXPECT_TRUE(run.exited(0)) << run.out << run.err;
    EXPECT_EQ(verdict_rows(root), c.rows) << run.out;
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, FormatJudging,
    ::testing::Values(verdict_case{"limmem", {{"honest100", "AA"}, {"reserve512", "MM"}, {"touch600", "MM"}}},
                      verdict_case{"limmem25", {{"honest100", "AA"}, {"reserve512", "MM"}, {"touch600", "MM"}}},
                      verdict_case{"limout", {{"echo", "AA"}, {"endless", "TT"}, {"print20", "RR"}}},
                      verdict_case{"limout25", {{"echo", "AA"}, {"endless", "TT"}, {"print20", "RR"}}}),
    [](const auto& info) { return std::string(info.param.package); });

// What is kept of an output past the limit is its beginning, byte for byte: after the first
// chunk that does not fit, no later one is written either.
TEST(FormatJudgingOutput, KeptOutputIsThePrefixWithinTheLimit) {
    const fs::path root = copy_fixture("limout");
    const auto run = suite_on(root, "limout", {"run", "--solutions", "print20,endless", "--tests", "secret/1",
                                                "--keep-outputs", (root / "kept").string()});
    EXPECT_TRUE(run.exited(0)) << run.out << run.err;
    for (const char* solution : {"print20", "endless"}) {
        std::ifstream in(root / "kept/limout" / solution / "secret/1.out", std::ios::binary);
        const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_LE(out.size(), std::size_t{8} << 20) << solution;
        EXPECT_GT(out.size(), std::size_t{7} << 20) << solution;
        EXPECT_EQ(out.rfind("5\n", 0), 0u) << solution;
        EXPECT_EQ(out.find_first_not_of('\n', 2), std::string::npos) << solution;
    }
    fs::remove_all(root);
}

}  // namespace

// The speed window of a task: a kill that ends at twice the limit holds only up to a judge 1.3x
// as fast, so `--require-window 0.5,2` fails and names it; an endless loop is followed to the deep
// cap (4x the limit), so that window covers 2x, and its deep runs are reused from the store.
TEST(SpeedWindow, ShallowKillFailsRequiredWindowAndDeepKillsAreKept) {
    const fs::path root = copy_fixture("winshallow");
    const auto shallow = suite_on(root, "winshallow", {"run", "--jobs", "2", "--require-window", "0.5,2"});
    EXPECT_TRUE(shallow.exited(1)) << shallow.out << shallow.err;
    EXPECT_NE(shallow.out.find("expectations: 3 of 3 met; 1 speed window(s) short of --require-window"), std::string::npos)
        << shallow.out;
    EXPECT_TRUE(std::regex_search(shallow.out, std::regex(R"(FAILED --require-window 0.5,2: on a judge 2.00x as fast, )"
                                                          R"(shallow on [a-z]+/1 \([0-9.]+ s here\) would finish within the time-out margin)")))
        << shallow.out;
    const nlohmann::json high = task_of(root).at("speed_window").at("high");
    EXPECT_EQ(high.at("solution"), "shallow");
    EXPECT_FALSE(high.at("at_least").get<bool>());
    EXPECT_NEAR(high.at("factor").get<double>(), 0.4 / (1.5 * 0.2), 0.25) << high;

    for (bool again : {false, true}) {
        const auto deep = suite_on(root, "winshallow", {"run", "--jobs", "2", "--solutions", "spin,loop", "--require-window", "0.5,2"});
        EXPECT_TRUE(deep.exited(0)) << deep.out << deep.err;
        EXPECT_NE(deep.out.find("speed window: holds on a judge"), std::string::npos) << deep.out;
        const nlohmann::json task = task_of(root), w = task.at("speed_window").at("high");
        EXPECT_EQ(w.at("solution"), "loop");
        EXPECT_TRUE(w.at("at_least").get<bool>());
        EXPECT_GE(w.at("factor").get<double>(), 4 / 1.5) << w;
        for (const auto& r : task.at("runs")) {
            if (r.at("solution") == "loop") {
                EXPECT_GE(r.at("cpu").get<double>(), 4 * 0.2) << r;
            }
            if (again) {
                EXPECT_TRUE(r.at("reused").get<bool>()) << r;
            }
        }
    }
    fs::remove_all(root);
}
