// Helpers shared by the subcommands: task selection, the deliverables list, name globs.
#include <fnmatch.h>
#include <sched.h>

#include <algorithm>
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
    // A task that expands to exactly itself is a plain one; whatever expands to anything else is
    // loaded as a contest. Without tasks on the command line the result is empty.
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
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has. If the call fails, one core is assumed.
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    // Half the cores rounded up, but two where there are two: 1 core gives 1, 2 and 3 give 2, 8
    // give 4.
    return std::max(std::min(cores, 2), (cores + 1) / 2);
}

std::vector<std::string> task_deliverables(const std::string& bin, const std::string& task) {
    std::ifstream in(fs::path(bin).parent_path() / "deliverables.txt");
    std::vector<std::string> out;
    // The underscore keeps task `sum` from claiming `summary_x`. A file that cannot be opened
    // gives an empty list.
    for (std::string name; std::getline(in, name);)
        if (name.rfind(task + "_", 0) == 0) out.push_back(name);
    return out;
}

bool matches(const std::vector<std::string>& globs, const std::string& name) {
    // No globs means no restriction, so an option left out selects everything.
    if (globs.empty()) return true;
    // With flags 0 a `*` also crosses slashes: `secret*` matches `secret/2`.
    for (const auto& g : globs)
        if (fnmatch(g.c_str(), name.c_str(), 0) == 0) return true;
    return false;
}

std::string report_path(const options& o) { return o.out + "/report.json"; }

std::string statement_page(const options& o, const std::string& task) { return o.out + "/statements/" + task + ".html"; }

void apply_time_limit(const options& o, package& p) {
    if (o.time_limit) p.lim.time_limit_s = *o.time_limit;
}

}  // namespace suite
