// Helpers shared by the subcommands: task selection, the deliverables list, name globs.
#include <fnmatch.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/cli/commands.hpp"
#include "suite/package/contest.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"

namespace suite {

namespace fs = std::filesystem;

// A contest folder among the tasks stands for its problems, in its order.
std::vector<std::string> selected_tasks(const options& o) {
    return o.tasks.empty() ? default_tasks() : expand_contests(o.root, o.tasks);
}

std::vector<contest> selected_contests(const options& o) {
    std::vector<contest> out;
    for (const auto& t : o.tasks)
        if (expand_contests(o.root, {t}) != std::vector<std::string>{t}) out.push_back(load_contest(t));
    return out;
}

package load_any_package(const options& o, const std::string& task) {
    const std::string dir = package_dir(o.root, task);
    return is_exported_package(dir) ? load_exported(dir) : load_package(dir, task);
}

int default_jobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::max(std::min(cores, 2), (cores + 1) / 2);
}

std::vector<std::string> task_deliverables(const std::string& bin, const std::string& task) {
    std::ifstream in(fs::path(bin).parent_path() / "deliverables.txt");
    std::vector<std::string> out;
    for (std::string name; std::getline(in, name);)
        if (name.rfind(task + "_", 0) == 0) out.push_back(name);
    return out;
}

bool matches(const std::vector<std::string>& globs, const std::string& name) {
    if (globs.empty()) return true;
    for (const auto& g : globs)
        if (fnmatch(g.c_str(), name.c_str(), 0) == 0) return true;
    return false;
}

std::string report_path(const options& o) { return o.out + "/report.json"; }

std::string statement_page(const options& o, const std::string& task) { return o.out + "/statements/" + task + ".html"; }

void apply_time_limit(const options& o, package& p) {
    if (o.time_limit) p.lim.time_limit_s = *o.time_limit;
}

namespace {

std::atomic<int> received{0};
std::atomic<long long> received_at{0};  // steady milliseconds of the first signal

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A second signal a while after the first ends the suite at once. One sent to the process and to
// its group together (as `timeout` does) arrives twice within microseconds: that is one request.
extern "C" void on_stop(int sig) {
    if (received == 0) {
        received_at = now_ms();
        received = sig;
    } else if (now_ms() - received_at > 500) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

}  // namespace

struct stop_on_signals::saved {
    struct sigaction interrupt {}, terminate {};
};

stop_on_signals::stop_on_signals() : old_(new saved) {
    received = 0;
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_->interrupt);
    sigaction(SIGTERM, &sa, &old_->terminate);
}

stop_on_signals::~stop_on_signals() {
    sigaction(SIGINT, &old_->interrupt, nullptr);
    sigaction(SIGTERM, &old_->terminate, nullptr);
    delete old_;
}

int stop_signal() { return received; }

}  // namespace suite
