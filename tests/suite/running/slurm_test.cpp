// Runs on a cluster, host records and shards: the fixture packages through a one-node Slurm
// cluster (started by tools/slurm_cluster.sh per test process, skipped where Slurm is not
// installed) give the local run's verdicts; cancelled jobs are resubmitted or reported, never
// reused; an unreachable controller is one line; Ctrl-C cancels what was submitted; a store of
// another host class decides no timing; N merged shards equal one full run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/running/shard.hpp"
#include "support/process.hpp"
#include "support/sha256.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string cluster_script = std::string(SOURCE_ROOT) + "/tools/slurm_cluster.sh";

support::process_outcome cli(const fs::path& root, const std::string& out, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--root", root.string(), "--bin", FIXTURE_BIN, "--out", (root / out).string()};
    all.insert(all.end(), args.begin(), args.end());
    return suite_testing::run_suite(all);
}

support::process_outcome tool(const std::string& name, const std::vector<std::string>& args, double wait = 60) {
    support::run_options o;
    o.args = args;
    o.wall_limit = wait;
    for (const char* d : {"/usr/bin/", "/usr/sbin/", "/bin/"})
        if (access((d + name).c_str(), X_OK) == 0) return support::run(d + name, "", o);
    ADD_FAILURE() << name << " not found";
    return {};
}

json report(const fs::path& out) { return suite_testing::report_of(out); }

// (task, solution, test) -> verdict, over a report's runs.
std::map<std::string, std::string> verdicts(const json& doc) {
    std::map<std::string, std::string> out;
    for (const auto& t : doc.at("tasks"))
        for (const auto& r : t.at("runs"))
            out[t.at("task").get<std::string>() + " " + r.at("solution").get<std::string>() + " " +
                r.at("test").get<std::string>()] = r.at("verdict").get<std::string>();
    return out;
}

std::map<std::string, std::string> expectations(const json& doc) {
    std::map<std::string, std::string> out;
    for (const auto& t : doc.at("tasks"))
        for (const auto& e : t.at("expectations")) out[e.at("solution").get<std::string>()] = e.at("state").get<std::string>();
    return out;
}

fs::path root_made;  // removed when the test process ends

class RemoveFixtures : public ::testing::Environment {
    void TearDown() override {
        if (!root_made.empty()) fs::remove_all(root_made);
    }
};
const auto* const remove_fixtures = ::testing::AddGlobalTestEnvironment(new RemoveFixtures);

// The fixture packages, generated once per test process.
fs::path fixture_root() {
    fs::path& root = root_made;
    if (!root.empty()) return root;
    root = suite_testing::fresh_folder("suite-slurm-test");
    for (const char* task : {"sum", "pick"}) fs::copy(fs::path(FIXTURE_DIR) / task, root / task, fs::copy_options::recursive);
    const auto g = cli(root, "gen", {"generate", "sum", "pick"});
    EXPECT_TRUE(g.exited(0)) << g.out << g.err;
    return root;
}

class Cluster : public ::testing::Test {
protected:
    static inline std::string dir, skip;

    static void SetUpTestSuite() {
        if (geteuid() != 0) skip = "the one-node Slurm cluster needs root";
        else if (access("/usr/sbin/slurmctld", X_OK) != 0 || access("/usr/sbin/munged", X_OK) != 0)
            skip = "slurm-wlm and munge are not installed (tools/setup.sh installs them)";
        if (!skip.empty()) return;
        const auto r = tool("bash", {cluster_script, "start"}, 120);
        dir = r.out.substr(0, r.out.find('\n'));  // named first: stopped in the end even after a failed start
        ASSERT_TRUE(r.exited(0)) << r.out << r.err;
        setenv("SLURM_CONF", (dir + "/slurm.conf").c_str(), 1);
    }

    static void TearDownTestSuite() {
        if (!dir.empty()) {
            const auto r = tool("bash", {cluster_script, "stop", dir}, 120);
            EXPECT_TRUE(r.exited(0)) << r.err;
            fs::remove_all(dir);
        }
    }

    void SetUp() override {
        if (!skip.empty()) GTEST_SKIP() << skip;
    }

    // Ids of this cluster's suite jobs in `state` (array tasks by their own ids).
    static std::vector<std::string> jobs_in(const std::string& state) {
        const auto r = tool("squeue", {"--noheader", "--array", "--name=suite-run", "--states=" + state, "--format=%F"});
        std::vector<std::string> ids;
        std::istringstream in(r.out);
        for (std::string id; in >> id;) ids.push_back(id);
        return ids;
    }
};

TEST_F(Cluster, SameVerdictsAndExpectationsAsALocalRun) {
    const fs::path root = fixture_root();
    const auto local = cli(root, "local", {"run", "sum", "pick", "--jobs", "2"});
    ASSERT_TRUE(local.exited(0)) << local.out << local.err;
    const auto cluster = cli(root, "cluster", {"run", "sum", "pick", "--slurm", "--runs-per-job", "4"});
    ASSERT_TRUE(cluster.exited(0)) << cluster.out << cluster.err;
    const json l = report(root / "local"), c = report(root / "cluster");
    EXPECT_EQ(verdicts(c), verdicts(l));
    EXPECT_EQ(expectations(c), expectations(l));
    for (const auto& t : c.at("tasks"))
        for (const auto& r : t.at("runs")) {
            EXPECT_FALSE(r.at("host").at("node").get<std::string>().empty()) << r;
            EXPECT_GT(r.at("host").at("calibration").get<double>(), 0) << r;
        }
    EXPECT_NE(cluster.out.find("runs: 0 reused, 70 made"), std::string::npos) << cluster.out;
    // Stored results come back without a job; near-limit runs were measured alone, exclusively.
    const auto again = cli(root, "cluster", {"run", "sum", "pick", "--slurm", "--runs-per-job", "4"});
    ASSERT_TRUE(again.exited(0)) << again.out << again.err;
    EXPECT_EQ(verdicts(report(root / "cluster")), verdicts(l));
    EXPECT_EQ(again.out.find(" 0 reused"), std::string::npos) << again.out;
    EXPECT_TRUE(jobs_in("PENDING,RUNNING,CONFIGURING,COMPLETING").empty());
}

// Scoring packages through the cluster: each submission's score, its group scores and its
// expectations' states are the local run's (a 2025-09 min problem, one with require_pass and
// validator scores, a legacy one with a custom grader).
TEST_F(Cluster, ScoringPackagesGetTheLocalRunsPoints) {
    const fs::path root = fs::temp_directory_path() / ("suite-slurm-scoring-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    auto points = [](const json& doc) {
        std::map<std::string, std::string> out;
        for (const auto& e : doc.at("tasks").at(0).at("expectations"))
            out[e.at("solution").get<std::string>()] =
                e.at("state").get<std::string>() + " " + e.at("score").dump() + " " + e.at("group_scores").dump();
        return out;
    };
    for (const char* pkg : {"scoremin", "scoresum", "scoregrader"}) {
        fs::copy(fs::path(FIXTURE_DIR) / "formats" / pkg, root / pkg, fs::copy_options::recursive);
        const std::string dir = (root / pkg).string();
        const auto local = cli(root, std::string("local-") + pkg, {"run", dir, "--jobs", "2"});
        ASSERT_TRUE(local.exited(0)) << local.out << local.err;
        const auto cluster = cli(root, std::string("cluster-") + pkg, {"run", dir, "--slurm", "--runs-per-job", "4"});
        ASSERT_TRUE(cluster.exited(0)) << cluster.out << cluster.err;
        const json l = report(root / (std::string("local-") + pkg)), c = report(root / (std::string("cluster-") + pkg));
        EXPECT_EQ(points(c), points(l)) << pkg;
        EXPECT_EQ(verdicts(c), verdicts(l)) << pkg;
        EXPECT_FALSE(fs::is_empty(root / (std::string("cluster-") + pkg) / "slurm")) << pkg << ": no job was submitted";
    }
    fs::remove_all(root);
}

// A run whose job is cancelled under it has no result: it is submitted again, or, cancelled
// every time, reported as not run; never a result from the cancelled attempt.
TEST_F(Cluster, CancelledJobsAreResubmittedOrReported) {
    const fs::path root = fixture_root();
    for (const bool every_time : {false, true}) {
        SCOPED_TRACE(every_time ? "cancelled every time" : "cancelled once");
        const std::string out = every_time ? "cancel-all" : "cancel-once";
        support::process_outcome r;
        std::vector<std::string> args{"run", "sum", "--slurm", "--solutions", "sum_sleeper,sum_correct", "--tests",
                                      "secret/01-small", "--time-limit", "2"};
        // Cancelled every time, the jobs are held a few seconds and cancelled while they wait: a job
        // cancelled while running may already have finished the quick run on a loaded machine.
        if (every_time) args.push_back("--sbatch-arg=--begin=now+3");
        std::thread suite([&] { r = cli(root, out, args); });
        std::set<std::string> cancelled;
        for (int i = 0; i < 600 && (every_time ? cancelled.size() < 2 : cancelled.empty()); ++i) {
            for (const auto& id : jobs_in(every_time ? "PENDING" : "RUNNING"))
                if (cancelled.insert(id).second) tool("scancel", {id});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        suite.join();
        ASSERT_EQ(cancelled.size(), every_time ? 2u : 1u);
        EXPECT_NE(r.err.find("submitting them again"), std::string::npos) << r.err;
        const json doc = report(root / out);
        const auto got = verdicts(doc);
        if (!every_time) {
            EXPECT_TRUE(r.exited(0)) << r.out << r.err;
            EXPECT_EQ(got, (std::map<std::string, std::string>{{"sum sum_correct secret/01-small", "AC"},
                                                               {"sum sum_sleeper secret/01-small", "TLE"}}));
        } else {
            EXPECT_TRUE(r.exited(1)) << r.out << r.err;
            EXPECT_TRUE(got.empty()) << doc.dump();
            EXPECT_EQ(doc.at("tasks")[0].at("not_run").size(), 2u) << doc.dump();
            EXPECT_NE(r.err.find("no result came back from Slurm job"), std::string::npos) << r.err;
            // Nothing was stored, so the next run has everything to do.
            const auto next = cli(root, out, {"run", "sum", "--solutions", "sum_correct", "--tests", "secret/01-small",
                                              "--time-limit", "2"});
            EXPECT_NE(next.out.find("runs: 0 reused, 1 made"), std::string::npos) << next.out;
        }
    }
}

// Ctrl-C on the suite cancels the jobs it submitted and marks the report incomplete.
TEST_F(Cluster, InterruptCancelsWhatWasSubmitted) {
    const fs::path root = fixture_root();
    support::run_options o;
    o.args = {"--root", root.string(), "--bin", FIXTURE_BIN, "--out", (root / "interrupt").string(), "run", "sum",
              "--slurm", "--solutions", "sum_sleeper", "--time-limit", "5"};
    const int devnull = open("/dev/null", O_RDWR);
    support::run_limits lim;
    lim.wall_limit_s = 300;
    lim.no_new_processes = false;
    support::watched w(SUITE_EXE, o.args, devnull, devnull, devnull, lim);
    // has_exited() also lets the traced suite go on from each stop (a signal such as SIGCHLD).
    while (jobs_in("RUNNING").empty() && !w.has_exited()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(w.pid(), SIGINT);
    while (!w.has_exited()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto& outcome = w.finish();
    close(devnull);
    EXPECT_TRUE(outcome.exited(128 + SIGINT)) << outcome.describe();
    EXPECT_TRUE(jobs_in("PENDING,RUNNING,CONFIGURING,COMPLETING").empty());
    const json doc = report(root / "interrupt");
    EXPECT_FALSE(doc.at("complete").get<bool>());
    EXPECT_TRUE(verdicts(doc).empty()) << doc.dump();
}

// A controller that does not answer: one clear line and a prompt end, not a hang.
TEST_F(Cluster, StoppedControllerIsOneClearLine) {
    const fs::path root = fixture_root();
    const auto stop = tool("bash", {cluster_script, "stopctl", dir});
    ASSERT_TRUE(stop.exited(0)) << stop.err;
    const auto start = std::chrono::steady_clock::now();
    const auto r = cli(root, "unreachable", {"run", "sum", "--slurm", "--solutions", "sum_correct"});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 90);
    EXPECT_TRUE(r.exited(1)) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("the Slurm cluster cannot take the runs: sbatch failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unable to contact slurm controller"), std::string::npos) << r.err;
}

// A store record faked to come from another host, with its checksum made to match, as a store
// written on that host would have it.
void reseal(json& rec) {
    rec["check"] = support::sha256(rec["key"].dump(-1, ' ', false, json::error_handler_t::replace) + "\n" +
                                   rec["result"].dump(-1, ' ', false, json::error_handler_t::replace));
}

// Store records are rewritten with another CPU model: they decide nothing on this host, unless
// --any-host; `suite timelimit` refuses a mix of classes and takes one with --host.
TEST(HostRecords, AnotherHostClassIsNotReusedForTiming) {
    const fs::path root = fixture_root();
    const std::vector<std::string> run = {"run", "sum", "--solutions", "sum_correct,sum_loop,sum_wrong"};
    auto r = cli(root, "hosts", run);
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    ASSERT_NE(r.out.find("runs: 0 reused, 9 made"), std::string::npos) << r.out;
    const json first = report(root / "hosts");
    int rewritten = 0;
    for (const auto& e : fs::directory_iterator(root / "hosts/store")) {
        if (e.path().extension() != ".json" || e.path().filename() == "file-hashes.json") continue;
        json rec = json::parse(std::ifstream(e.path()));
        if (!rec.contains("result")) continue;
        rec["result"]["host"]["cpu"] = "Other CPU 9000";
        reseal(rec);
        std::ofstream(e.path()) << rec.dump();
        ++rewritten;
    }
    ASSERT_EQ(rewritten, 11);  // 9 runs, and sum_loop's two kills followed to the deep cap
    r = cli(root, "hosts", run);
    EXPECT_NE(r.out.find("runs: 0 reused, 9 made"), std::string::npos) << r.out;
    // The fresh runs replaced the records; fake them again and let --any-host take them.
    for (const auto& e : fs::directory_iterator(root / "hosts/store")) {
        if (e.path().extension() != ".json" || e.path().filename() == "file-hashes.json") continue;
        json rec = json::parse(std::ifstream(e.path()));
        rec["result"]["host"]["cpu"] = "Other CPU 9000";
        reseal(rec);
        std::ofstream(e.path()) << rec.dump();
    }
    r = cli(root, "hosts", {"run", "sum", "--solutions", "sum_correct", "--any-host"});
    EXPECT_NE(r.out.find("runs: 3 reused, 0 made"), std::string::npos) << r.out;
    // The record now holds sum_correct's runs from the other class and the others' from this one.
    const json mixed = report(root / "hosts");
    std::set<std::string> cpus;
    for (const auto& t : mixed.at("tasks"))
        for (const auto& x : t.at("runs")) cpus.insert(x.at("host").at("cpu").get<std::string>());
    for (const auto& x : mixed.at("earlier_runs")) cpus.insert(x.at("host").at("cpu").get<std::string>());
    ASSERT_EQ(cpus.size(), 2u);
    // Each class bounds the limit on its own, never mixed with the other's times.
    const std::string here = first.at("tasks")[0].at("runs")[0].at("host").at("cpu").get<std::string>();
    const std::string kernel = first.at("tasks")[0].at("runs")[0].at("host").at("kernel").get<std::string>();
    auto tl = cli(root, "hosts", {"timelimit", "sum"});
    EXPECT_TRUE(tl.exited(0)) << tl.out << tl.err;
    EXPECT_NE(tl.out.find("fits all 2 host classes"), std::string::npos) << tl.out;
    EXPECT_NE(tl.out.find("  Other CPU 9000, Linux " + kernel + " (calibration "), std::string::npos) << tl.out;
    EXPECT_NE(tl.out.find("  " + here + ", Linux " + kernel + " (calibration "), std::string::npos) << tl.out;
    tl = cli(root, "hosts", {"timelimit", "sum", "--host", "Other CPU 9000, Linux " + kernel});
    EXPECT_NE(tl.out.find("measured on: Other CPU 9000, Linux " + kernel), std::string::npos) << tl.out << tl.err;
    EXPECT_EQ(tl.out.find(here), std::string::npos) << tl.out;
}

// Every run lands in exactly one shard, whatever N.
TEST(Shards, PartitionTheRuns) {
    for (const int n : {1, 2, 3, 7}) {
        std::map<int, int> sizes;
        for (int s = 0; s < 30; ++s)
            for (int t = 0; t < 20; ++t) {
                const int k = suite::shard_of("task", "sol" + std::to_string(s), "secret/" + std::to_string(t), n);
                ASSERT_GE(k, 0);
                ASSERT_LT(k, n);
                ++sizes[k];
            }
        // Deterministic and roughly even: every shard gets a share.
        EXPECT_EQ(static_cast<int>(sizes.size()), n);
        EXPECT_EQ(suite::shard_of("a", "b", "c", n), suite::shard_of("a", "b", "c", n));
    }
}

// Three shards run separately and merged equal one full run; a missing or repeated shard is
// refused.
TEST(Shards, MergedShardsEqualOneFullRun) {
    const fs::path root = fixture_root();
    const std::vector<std::string> run = {"run", "sum", "pick", "--solutions",
                                          "sum_correct,sum_wrong,sum_crash,sum_extra,sum_loop,pick_correct,pick_keep_guessing"};
    auto full = run;
    full.insert(full.end(), {"--jobs", "2"});
    const auto whole = cli(root, "whole", full);
    ASSERT_TRUE(whole.exited(0)) << whole.out << whole.err;
    std::vector<std::string> merge = {"merge"};
    for (int k = 1; k <= 3; ++k) {
        auto shard = run;
        shard.insert(shard.end(), {"--shard", std::to_string(k) + "/3"});
        const auto r = cli(root, "shard" + std::to_string(k), shard);
        EXPECT_LE(r.exit_code, 1) << r.out << r.err;  // a shard alone may miss a required verdict
        merge.push_back((root / ("shard" + std::to_string(k))).string());
    }
    const auto merged = cli(root, "merged", merge);
    ASSERT_TRUE(merged.exited(0)) << merged.out << merged.err;
    const json w = report(root / "whole"), m = report(root / "merged");
    EXPECT_EQ(verdicts(m), verdicts(w));
    EXPECT_EQ(expectations(m), expectations(w));
    EXPECT_EQ(verdicts(w).size(), 5u * 3 + 2u * 2);

    const auto missing = cli(root, "merged-bad", {"merge", merge[1], merge[2]});
    EXPECT_TRUE(missing.exited(1));
    EXPECT_NE(missing.err.find("shards 1, 2 of 3 given; all are needed"), std::string::npos) << missing.err;
    const auto twice = cli(root, "merged-bad", {"merge", merge[1], merge[1], merge[2], merge[3]});
    EXPECT_TRUE(twice.exited(1));
    EXPECT_NE(twice.err.find("shard 1 given twice"), std::string::npos) << twice.err;
}

}  // namespace
