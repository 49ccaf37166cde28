// The fixture packages sum and pick (fixture/) with their programs (FIXTURE_BIN), generated once
// per process into a scratch root of their own, each test working on a copy; the suite binary on
// such a root; the fixture processes a run left behind.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "support/isolation.hpp"
#include "support/process.hpp"
#include "tests/suite/testing.hpp"

namespace suite_testing {

// A listener on the loopback port that the escaping fixture tries; -1 when the port is taken.
inline int loopback_listener() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(47123);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline support::process_outcome cli(const std::string& root, const std::vector<std::string>& args,
                                    const std::string& bin = FIXTURE_BIN) {
    std::vector<std::string> all = {"--root", root, "--bin", bin, "--out", root + "/out"};
    all.insert(all.end(), args.begin(), args.end());
    return run_suite(all, 900);
}

inline fs::path fresh_root(const std::string& name) { return fresh_folder("suite-test", name); }

// Processes started from the fixture folder whose parent is not a running suite: leaked ones.
inline std::vector<std::string> leaked_fixtures() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string exe = fs::read_symlink(e.path() / "exe", ec).string();
        if (ec || exe.rfind(FIXTURE_BIN, 0) != 0) continue;
        std::istringstream stat(read_text(e.path() / "stat").substr(read_text(e.path() / "stat").rfind(')') + 2));
        std::string state, ppid;
        stat >> state >> ppid;
        const std::string parent = fs::read_symlink("/proc/" + ppid + "/exe", ec).string();
        if (ec || (parent != SUITE_EXE && parent.rfind(FIXTURE_BIN, 0) != 0)) out.push_back(pid + " " + exe);
    }
    return out;
}

// Both fixture packages, generated once per process; each test works on its own copy. CTest
// runs every test in a process of its own, so the whole fixture run is one test.
class SuiteFixtures : public ::testing::Test {
protected:
    static inline fs::path root;
    static inline support::process_outcome generated, ran;
    static inline std::map<std::pair<std::string, std::string>, suite::run_record> runs;

    static void SetUpTestSuite() {
        root = fresh_root("fixtures");
        for (const char* task : {"sum", "pick"}) fs::copy(fs::path(FIXTURE_DIR) / task, root / task, fs::copy_options::recursive);
        generated = cli(root, {"generate", "sum", "pick"});
    }

    static void TearDownTestSuite() { fs::remove_all(root.parent_path()); }

    // Where the kernel offers no memory cgroup or private tmpfs, memory outside the resident size
    // and files on disk are stopped only by the file-size cap: those fixtures may end otherwise.
    static bool memory_counted() {
        const auto m = support::isolation_in_force();
        return m.cgroup && m.tmpfs;
    }

    void run_everything() {
        ASSERT_TRUE(generated.exited(0)) << generated.out << generated.err;
        if (!memory_counted())
            for (const char* f : {"sum_shm_hog", "sum_big_file", "sum_disk_fill"})
                replace_in(root / "sum/package/submissions.yaml", std::string(f) + ": {permitted: [",
                           std::string(f) + ": {permitted: [AC, WA, RTE, ");
        ran = cli(root, {"run", "sum", "pick", "--jobs", "2"});
        for (const auto& r : suite::read_report((root / "out/report.json").string()).runs) runs[{r.solution, r.test}] = r;
    }
    // The checks of the whole run (running/verdicts_test.cpp).
    void every_fixture_gets_its_verdict();
    void causes_are_reported();
    void near_limit_runs_are_rerun_and_marked();
    void matrix_and_reports();

    static const suite::run_record& at(const std::string& solution, const std::string& test) {
        return runs[{solution, test}];
    }

    static fs::path copy_of_root(const std::string& name) {
        const fs::path to = fresh_root(name);
        for (const char* task : {"sum", "pick"}) fs::copy(root / task, to / task, fs::copy_options::recursive);
        return to;
    }
};

}  // namespace suite_testing
