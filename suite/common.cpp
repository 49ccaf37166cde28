// Helpers shared by the subcommands: task selection, the deliverables list, name globs.
#include <fnmatch.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "suite/commands.hpp"

namespace suite {

namespace fs = std::filesystem;

// Settles what the options leave open for the subcommands, and turns SIGINT and SIGTERM into a
// value they can poll. While a stop_on_signals object lives, the handler only records the signal,
// and stop_signal returns it, or 0 if none came. The destructor restores the earlier handlers but
// keeps the recorded value.
std::vector<std::string> selected_tasks(const options& o) { return o.tasks.empty() ? default_tasks() : o.tasks; }

std::vector<std::string> task_deliverables(const std::string& bin, const std::string& task) {
    std::ifstream in(fs::path(bin).parent_path() / "deliverables.txt");
    std::vector<std::string> out;
    // The underscore keeps task "sum" from claiming "summary_x". A missing list file yields no
    // names.
    for (std::string name; std::getline(in, name);)
        if (name.rfind(task + "_", 0) == 0) out.push_back(name);
    return out;
}

bool matches(const std::vector<std::string>& globs, const std::string& name) {
    if (globs.empty()) return true;
    // With flags 0, `*` also matches a slash, so `secret*` covers `secret/01`.
    for (const auto& g : globs)
        if (fnmatch(g.c_str(), name.c_str(), 0) == 0) return true;
    return false;
}

std::string report_path(const options& o) { return o.out + "/report.json"; }

void apply_time_limit(const options& o, package& p) {
    if (o.time_limit) p.lim.time_limit = *o.time_limit;
}

namespace {

std::atomic<int> received{0};

extern "C" void on_stop(int sig) {
    received = sig;
    signal(sig, SIG_DFL);  // a second signal ends the suite at once
}

}  // namespace

struct stop_on_signals::saved {
    struct sigaction interrupt {}, terminate {};
};

stop_on_signals::stop_on_signals() : old_(new saved) {
    // Cleared before the handlers go in, so a signal arriving during setup is not lost.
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
