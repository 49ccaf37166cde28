// The host-side library on its own: descriptors and files, limited runs, SHA-256.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/sha256.hpp"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A start that fails part-way (here: too few descriptors for every pipe) closes what it opened.
TEST(ProcessLayer, FailedStartsLeakNoDescriptor) {
    // The sanitizers' own checks need a free descriptor (they probe memory through a pipe), so
    // with none left they report false faults: this runs in the release build.
    if (sanitized) GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const std::size_t before = open_descriptors();
    for (rlim_t spare = 0; spare < 8; ++spare) {
        rlimit tight = old;
        tight.rlim_cur = before + spare;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        bool threw = false;
        try {
            support::run("/bin/true", "");
        } catch (const std::exception&) {
            threw = true;
        }
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
        EXPECT_EQ(open_descriptors(), before) << spare << " spare descriptors, " << (threw ? "threw" : "ran");
    }
}

TEST(ProcessLayer, DescriptorOwnerClosesOnce) {
    support::pipe_ends p = support::make_pipe();
    const int r = p.r.get();
    support::unique_fd moved = std::move(p.r);
    EXPECT_FALSE(p.r);
    EXPECT_EQ(moved.get(), r);
    moved.reset();
    EXPECT_EQ(fcntl(r, F_GETFD), -1);  // closed by the one owner
    const int w = p.w.release();
    EXPECT_FALSE(p.w);
    EXPECT_NE(fcntl(w, F_GETFD), -1);  // released: the caller's to close
    close(w);
}

// Output to /dev/null stays output to /dev/null: the file's mode is set only for a regular file.
TEST(ProcessLayer, DeviceOutputKeepsItsMode) {
    struct stat before {}, after {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    support::run_limits lim;
    lim.no_new_processes = false;
    EXPECT_TRUE(support::run_limited("/bin/true", {}, "/dev/null", "/dev/null", lim).exited(0));
    ASSERT_EQ(stat("/dev/null", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

// Past the output cap a run is stopped, or goes on with the rest dropped: then what is kept is
// the output's beginning, so a later write that would still fit under the cap is dropped too.
TEST(ProcessLayer, OutputPastTheCapStopsOrIsDropped) {
    const fs::path dir = fs::temp_directory_path() / ("support-output-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // 4000 bytes, 2000 that do not fit under 5000, then 10 that would; apart, so that each is a read of its own.
    const std::string script = "head -c 4000 /dev/zero | tr '\\0' a; sleep 0.2; head -c 2000 /dev/zero | tr '\\0' b; "
                               "sleep 0.2; printf cccccccccc; sleep 0.2; echo done >&2";
    for (const bool stops : {true, false}) {
        support::run_limits lim;
        lim.no_new_processes = false;
        lim.output_limit_bytes = 5000;
        lim.output_limit_stops = stops;
        const auto r = support::run_limited("/bin/sh", {"-c", script}, "/dev/null", (dir / "out").string(), lim);
        EXPECT_TRUE(r.output_exceeded) << stops;
        const std::string out = support::read_file((dir / "out").string());
        EXPECT_TRUE(out == std::string(4000, 'a')) << stops << ": " << out.size() << " bytes, ending "
                                                   << out.substr(out.size() > 12 ? out.size() - 12 : 0);
        EXPECT_EQ(r.describe(), stops ? "killed at the output limit" : "exit 0");
        EXPECT_EQ(r.err, stops ? "" : "done\n");
    }
    fs::remove_all(dir);
}

// A file a program left is read without following a link anywhere below its folder, without
// waiting on a pipe, only when regular, and only up to the bound.
TEST(ProgramFiles, ReadWithoutTrust) {
    const fs::path dir = fs::temp_directory_path() / ("support-left-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    support::write_file((dir / "plain").string(), "hello\n");
    support::write_file((dir / "big").string(), std::string(5000, 'x'));
    fs::create_symlink("/etc/hostname", dir / "link");
    fs::create_symlink(dir / "sub", dir / "via");
    support::write_file((dir / "sub/inner").string(), "inner");
    fs::create_symlink("/dev/zero", dir / "zero");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool present;
        const char* fault;
        std::size_t size;
        bool truncated;
    } rows[] = {
        {"plain", true, "", 6, false},          {"big", true, "", 1000, true},
        {"missing", false, "", 0, false},       {"link", true, "a symbolic link", 0, false},
        {"zero", true, "a symbolic link", 0, false}, {"fifo", true, "not a regular file", 0, false},
        {"sub", true, "not a regular file", 0, false},
    };
    for (const auto& r : rows) {
        const support::left_file f = support::read_left((dir / r.name).string(), 1000);
        EXPECT_EQ(f.present, r.present) << r.name;
        EXPECT_EQ(f.fault, r.fault) << r.name;
        EXPECT_EQ(f.text.size(), r.size) << r.name;
        EXPECT_EQ(f.truncated, r.truncated) << r.name;
    }
    EXPECT_EQ(support::read_left((dir / "via/inner").string(), 100).text, "inner");  // the folder named is the caller's
    EXPECT_THROW(support::read_left_text((dir / "link").string(), 100), std::runtime_error);
    fs::remove_all(dir);
}

// A judge that floods a solution which does not read: the relay holds a bounded buffer, so the
// suite's own memory stays small, and the pair still ends at the solution's cap.
TEST(ProcessLayer, RelayHoldsABoundedBuffer) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's own memory hides the relay's";
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    support::dialogue_options o;
    o.input = "head -c 400000000 /dev/zero; exit 42\n";  // the judge's script, as its input file
    o.solution_args = {"-c", "sleep 5"};
    o.wall_limit = 2;
    o.transcript_limit = 1 << 20;
    const auto r = support::dialogue("/bin/sh", "/bin/sh", o);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(r.solution.wall_killed) << r.describe();
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 << 10) << "KiB more held by the relay";
}

// Threads that start programs at the same moment: each child holds copies of the others' pipes
// until its exec, which must not keep any of them waiting for another.
TEST(ProcessLayer, ConcurrentStartsFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 150; ++i) ok += support::run("/bin/true", "").exited(0);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, 600);
}

// A pinned run and what it starts run on that one core; a core outside the caller's set is refused
// at the start with the reason, never run unpinned.
TEST(ProcessLayer, PinnedRunStaysOnItsCore) {
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) last = c;
    const fs::path out = fs::temp_directory_path() / ("pin-test-" + std::to_string(getpid()));
    support::run_limits l;
    l.no_new_processes = false;
    l.cpu = last;
    const auto r = support::run_limited("/bin/sh", {"-c", "grep Cpus_allowed_list /proc/self/status"}, "/dev/null", out.string(), l);
    ASSERT_TRUE(r.exited(0)) << r.describe() << r.err;
    EXPECT_EQ(support::read_file(out.string()), "Cpus_allowed_list:\t" + std::to_string(last) + "\n");
    int outside = -1;
    for (int c = CPU_SETSIZE - 1; c >= 0 && outside < 0; --c)
        if (!CPU_ISSET(c, &set)) outside = c;
    l.cpu = outside;
    try {
        support::run_limited("/bin/true", {}, "/dev/null", out.string(), l);
        ADD_FAILURE() << "a run pinned to CPU " << outside << " started";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot pin /bin/true"), std::string::npos) << e.what();
    }
    l.cpu = -1;
    EXPECT_THROW(support::run_limited("/bin/true", {}, "/dev/null", out.string(), l), std::invalid_argument);
    fs::remove(out);
}

TEST(Sha256, FilesHashedInBlocksMatchTheWhole) {
    const fs::path f = fs::temp_directory_path() / ("sha-test-" + std::to_string(getpid()));
    std::string text;
    for (int i = 0; text.size() < 200003; ++i) text += std::to_string(i * 7919) + (i % 13 ? " " : "\n");
    for (std::size_t n : {std::size_t{0}, std::size_t{55}, std::size_t{64}, std::size_t{65536}, text.size()}) {
        support::write_file(f.string(), text.substr(0, n));
        EXPECT_EQ(support::sha256_file(f.string()), support::sha256(text.substr(0, n))) << n;
    }
    EXPECT_EQ(support::sha256(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    fs::remove(f);
}

}  // namespace
