// Isolation on the fixture packages: the fallbacks, escapes that fail for root and for an ordinary
// caller, hostile output validators and solutions bounded and kept from other runs.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/report/report.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

// The fallbacks: without the tmpfs and the cgroup, a file past the memory limit is stopped by
// the file-size cap, and the isolation line says what is missing; an unknown name is refused.
TEST_F(SuiteFixtures, FallbacksCanBeChosen) {
    const fs::path r = copy_of_root("fallbacks");
    const auto ran = cli(r, {"--isolation-off", "tmpfs,cgroup", "run", "sum", "--solutions", "sum_big_file,sum_correct"});
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("scratch on disk;"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("memory counted by resident size only"), std::string::npos) << ran.out;
    for (const auto& run : suite::read_report((r / "out/report.json").string()).runs)
        if (run.solution == "sum_big_file") {
            EXPECT_EQ(run.status, "signal 25 (File size limit exceeded)");
        }
    const auto bad = cli(r, {"--isolation-off", "landlock,firewall", "run", "sum"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("unknown isolation mechanism `firewall`"), std::string::npos) << bad.err;
}

// The same escapes fail for a caller who is not root: a user namespace of its own takes the
// place of the change of user.
TEST_F(SuiteFixtures, EscapesFailForACallerWhoIsNotRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const fs::path r = copy_of_root("not-root");
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(r.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    if (std::system(("chown -R 65534:65534 " + r.string() + " && " + as_nobody + " test -x " + SUITE_EXE).c_str()) != 0)
        GTEST_SKIP() << "the suite's build is out of reach of an unprivileged user";
    if (std::system((as_nobody + " unshare --user --net true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this kernel gives no user namespaces to an unprivileged user";
    support::run_options o;
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN,
              "--out", (r / "out").string(), "run", "sum", "--solutions", "sum_escape,sum_correct"};
    o.wall_limit = 300;
    const auto ran = support::run("/usr/bin/setpriv", "", o);
    EXPECT_TRUE(ran.exited(0)) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("a user namespace of its own"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("expectations: 2 of 2 met"), std::string::npos) << ran.out;
}

// Hostile output validators: what they leave in the feedback folder is not followed, waited on or
// read whole; their output and memory are bounded; what they start in a session of their own ends
// with them. The innocent solution they judge gets the judge error with the reason.
TEST_F(SuiteFixtures, HostileValidatorsAreBoundedAndEnded) {
    const struct {
        const char* checker;
        const char* verdict;
        const char* message;
        const char* off = "";  // mechanisms turned off: another layer must hold alone
    } rows[] = {
        {"sum_checker_link_secret", "JE", "validator exit 42, but its judgemessage.txt is a symbolic link (not read)"},
        {"sum_checker_link_zero", "JE", "validator exit 42, but its judgemessage.txt is a symbolic link (not read)"},
        {"sum_checker_fifo", "JE", "validator exit 42, but its judgemessage.txt is not a regular file (not read)"},
        {"sum_checker_flood", "JE", "validator killed at the output limit"},
        {"sum_checker_hog", "JE", "validator killed at the memory limit"},
        {"sum_checker_detached", "AC", ""},
        {"sum_checker_detached", "AC", "", "cgroup"},  // its PID namespace alone ends the daemon
        {"sum_checker_detached", "AC", "", "pid"},     // its cgroup alone
    };
    for (const auto& row : rows) {
        const fs::path r = copy_of_root(std::string(row.checker) + "-" + row.off);
        replace_in(r / "sum/package/tests.yaml", "checker: sum_checker\n", std::string("checker: ") + row.checker + "\n");
        const auto ran = cli(r.string(), {"--isolation-off", row.off, "run", "sum", "--solutions", "sum_correct", "--tests", "sample/1"});
        const auto runs = suite::read_report((r / "out/report.json").string()).runs;
        ASSERT_EQ(runs.size(), 1u) << row.checker << ran.out << ran.err;
        EXPECT_EQ(support::name(runs[0].v), std::string(row.verdict)) << row.checker << ": " << runs[0].message;
        EXPECT_EQ(runs[0].message, row.message) << row.checker;
        EXPECT_LT(ran.wall_seconds, 60) << row.checker;
        EXPECT_EQ(read_text(r / "out/report.json").find("root:"), std::string::npos) << row.checker;  // no line of /etc/shadow
        usleep(100000);
        EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{}) << row.checker << " " << row.off;
    }
}

// Hostile solutions beside the innocent one, as root and as an ordinary user: the kernel's surface
// beyond a run is refused, tasks are bounded, and nothing one suite's run leaves (a System V
// segment, a keyring entry, a file) reaches the rerun of a near-limit run or a later suite.
TEST_F(SuiteFixtures, HostileSolutionsReachNoOtherRun) {
    const fs::path r = copy_of_root("hostile");
    std::ofstream(r / "sum/package/submissions.yaml") << "sum_correct: {permitted: [AC]}\n"
                                                         "sum_h_kernel: {permitted: [AC]}\n"
                                                         "sum_h_memo: {permitted: [TLE]}\n"
                                                         "sum_h_shm: {permitted: [AC]}\n"
                                                         "sum_h_threads: {permitted: [AC, MLE]}\n"  // an instrumented thread is larger
                                                         "sum_wrong_big: {permitted: [WA]}\n"
                                                         "sum_escape: {permitted: [AC]}\n";
    const std::vector<std::string> args = {"run", "sum", "--jobs", "4", "--solutions", "sum_correct,sum_h_*,sum_escape"};
    auto check = [&](const support::process_outcome& ran, const std::string& who) {
        EXPECT_TRUE(ran.exited(0)) << who << ran.out << ran.err;
        EXPECT_NE(ran.out.find("expectations: 6 of 6 met"), std::string::npos) << who << ran.out;
        for (const auto& run : suite::read_report((r / "out/report.json").string()).runs)
            if (run.v != support::verdict::AC && run.v != support::verdict::TLE &&
                !(run.solution == "sum_h_threads" && run.v == support::verdict::MLE))
                ADD_FAILURE() << who << ": " << run.solution << " on " << run.test << ": " << run.status << ", " << run.message;
    };
    const int listener = loopback_listener();
    check(cli(r.string(), args), "root");
    check(cli(r.string(), args), "root, a second suite");
    EXPECT_EQ(leaked_fixtures(), std::vector<std::string>{});
    // Without its PID namespace every other process is in sight: the filter and its user hold.
    std::vector<std::string> without_pid = {"--isolation-off", "pid"};
    without_pid.insert(without_pid.end(), args.begin(), args.end());
    check(cli(r.string(), without_pid), "root without a PID namespace");
    // As on kernels with an older Landlock: what it cannot enforce is named, and other layers hold.
    const int kernel_abi = support::kernel_landlock_abi();
    const struct {
        int abi;
        const char* missing;  // on the isolation line
    } older[] = {{1, "not in force at this ABI: moving files between folders (refer), truncation, TCP rules"},
                 {4, "not in force at this ABI: device ioctl, signal and abstract-socket scoping"},
                 {6, "not in force at this ABI: named-Unix-socket rules"}};
    for (const auto& row : older) {
        if (row.abi >= kernel_abi) continue;
        const std::string who = "root at Landlock ABI " + std::to_string(row.abi);
        setenv(support::landlock_abi_variable, std::to_string(row.abi).c_str(), 1);
        const auto ran = cli(r.string(), args);
        unsetenv(support::landlock_abi_variable);
        check(ran, who);
        EXPECT_NE(ran.out.find("Landlock ABI " + std::to_string(row.abi) + " (of the kernel's"), std::string::npos) << who;
        EXPECT_NE(ran.out.find(row.missing), std::string::npos) << who << ran.out;
    }
    if (listener >= 0) {
        EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a run reached the test's loopback listener";
        close(listener);
    }
    // As an ordinary user (skipped where it cannot reach the build or has no user namespaces).
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (geteuid() != 0 || std::system((as_nobody + " test -x " + SUITE_EXE).c_str()) != 0 ||
        std::system((as_nobody + " unshare --user --net true 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ordinary user to run the suite as";
    fs::permissions(r.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + r.string()).c_str()), 0);
    support::run_options o;
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", SUITE_EXE, "--root", r.string(), "--bin", FIXTURE_BIN,
              "--out", (r / "out").string()};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 300;
    for (const char* who : {"an ordinary user", "an ordinary user, a second suite"}) check(support::run("/usr/bin/setpriv", "", o), who);
    // The weakest Landlock: no signal scoping, and the suite is of the same user; its PID
    // namespace and the filter stand in; without the namespace, the filter alone (the suite's
    // limits, priority and CPUs stay its own).
    setenv(support::landlock_abi_variable, "1", 1);
    check(support::run("/usr/bin/setpriv", "", o), "an ordinary user at Landlock ABI 1");
    unsetenv(support::landlock_abi_variable);
    o.args.insert(o.args.begin() + 8, {"--isolation-off", "pid"});
    check(support::run("/usr/bin/setpriv", "", o), "an ordinary user without a PID namespace");
}

}  // namespace
