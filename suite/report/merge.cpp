// `suite merge`: reads each shard's report.json, checks that the shards are the N parts of one
// matrix (each once, no run twice), checks the expectations on the union and writes the matrices
// and reports as `suite run` does. Linear in the number of runs.
#include "suite/report/merge.hpp"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/report/expect.hpp"
#include "suite/report/report.hpp"
#include "suite/report/score.hpp"
#include "suite/report/window.hpp"
#include "suite/running/grading.hpp"
#include "suite/running/judging.hpp"

namespace suite {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The merge state of one task, keyed by task name in the map that read_shard fills folder by
// folder. The first shard seen fixes the package, settings and count; later ones must agree with
// them and add their number, runs and not_run entries.
struct merged_task {
    package p;
    run_settings settings;
    std::set<int> shards;
    // N of the split, as the first shard gave it. The set of shard numbers must grow to this size
    // before the task counts as whole.
    int count = 0;
    std::vector<run_record> runs;
    std::map<std::pair<std::string, std::string>, std::string> not_run;
    // Empty while no shard of this task stopped early. merge_shards turns any text here into exit
    // code 1.
    std::string incomplete;
};

// "K/N" -> (K, N); throws when malformed.
std::pair<int, int> parse_shard(const std::string& s, const std::string& where) {
    const auto slash = s.find('/');
    try {
        // std::stoi throws when there are no digits or the number does not fit an int. The empty
        // catch lets those cases fall through to the one throw below, which names the file. "3/8"
        // gives (3, 8).
        if (slash != std::string::npos) return {std::stoi(s.substr(0, slash)), std::stoi(s.substr(slash + 1))};
    } catch (const std::exception&) {
    }
    throw std::runtime_error(where + ": shard `" + s + "` is not K/N");
}

// Folds one folder's report into `tasks`. A throw can leave the map half filled, which does no
// harm because merge_shards then gives up on it.
void read_shard(const std::string& dir, std::map<std::string, merged_task>& tasks, const merge_request& o) {
    const std::string path = dir + "/report.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": missing (run `suite run --shard K/N --out " + dir + "` first)");
    // With exceptions off, bad JSON yields a discarded value instead of a parse error, so the
    // message can name the path.
    const json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("tasks")) throw std::runtime_error(path + ": not a run record");
    for (const auto& t : doc.at("tasks")) {
        const std::string name = t.at("task").get<std::string>();
        if (!t.contains("shard")) throw std::runtime_error(path + ": " + name + " was not run with --shard K/N");
        const auto [k, n] = parse_shard(t.at("shard").get<std::string>(), path);
        // try_emplace adds an empty entry the first time a task is seen and otherwise finds the
        // existing one.
        auto [it, fresh] = tasks.try_emplace(name);
        merged_task& m = it->second;
        if (fresh) {
            std::string pdir = t.value("dir", "");
            if (pdir.empty()) pdir = package_dir(o.root, name);
            m.p = is_exported_package(pdir) ? load_exported(pdir) : load_package(pdir, name);
            // The limit the shard ran with must replace the package's own before settings_for
            // reads the package.
            m.p.lim.time_limit_s = t.at("time_limit").get<double>();
            m.settings = settings_for(m.p, o.bin, "");
            m.count = n;
            // The tool versions the shard recorded when it built the programs.
            for (const auto& pr : t.value("programs", json::array()))
                for (auto& ps : m.p.programs)
                    if (ps.name == pr.value("name", "")) ps.version = pr.value("version", "");
        }
        // Passes trivially for the shard that set the count. After 1/4, a 2/5 is refused here,
        // since the parts of two different splits do not add up to one matrix.
        if (n != m.count) throw std::runtime_error(path + ": " + name + " is shard " + std::to_string(k) + "/" +
                                                   std::to_string(n) + " of another split than " + std::to_string(m.count));
        if (!m.shards.insert(k).second) throw std::runtime_error(path + ": " + name + ": shard " + std::to_string(k) + " given twice");
        // The limits are doubles, hence a tolerance instead of equality.
        if (std::abs(t.at("time_limit").get<double>() - m.settings.time_limit_s) > 1e-9)
            throw std::runtime_error(path + ": " + name + ": shards ran with different time limits");
        for (const auto& r : t.at("runs")) m.runs.push_back(run_from(r));
        for (const auto& nr : t.value("not_run", json::array()))
            m.not_run[{nr.at("solution").get<std::string>(), nr.at("test").get<std::string>()}] = nr.at("reason").get<std::string>();
        // Completeness is recorded per file, so each task in an interrupted shard's file is
        // marked.
        if (!doc.at("complete").get<bool>()) m.incomplete = path + ": " + doc.value("incomplete", std::string("interrupted"));
    }
}

}  // namespace

// Reading and checking run under one try before anything is printed or written, so a bad set of
// shards ends with exit code 1 and the output folder untouched.
int merge_shards(const merge_request& o) {
    std::map<std::string, merged_task> tasks;
    try {
        if (o.shards.empty()) throw std::runtime_error("give the shards' output folders");
        for (const auto& dir : o.shards) read_shard(dir, tasks, o);
        for (auto& [name, m] : tasks) {
            // The set is ordered, so the message lists what was given in ascending order, such as
            // "shards 1, 3 of 4 given".
            if (static_cast<int>(m.shards.size()) != m.count) {
                std::string have;
                for (int k : m.shards) have += (have.empty() ? "" : ", ") + std::to_string(k);
                throw std::runtime_error(name + ": shards " + have + " of " + std::to_string(m.count) + " given; all are needed");
            }
            // Distinct shard numbers do not prove that their runs are disjoint, so each (solution,
            // test) pair is checked over the union.
            std::set<std::tuple<std::string, std::string>> seen;
            for (const auto& r : m.runs)
                if (!seen.insert({r.solution, r.test}).second)
                    throw std::runtime_error(name + ": " + r.solution + " on " + r.test + " is in two shards");
        }
    } catch (const std::exception& e) {
        std::cerr << "suite merge: " << e.what() << "\n";
        return 1;
    }
    std::vector<task_report> reports;
    std::string incomplete;
    int failed = 0, checked = 0;
    for (auto& [name, m] : tasks) {
        task_report r;
        // Points into `tasks`, which outlives `reports` and whose map nodes do not move.
        r.p = &m.p;
        r.settings = m.settings;
        r.runs = m.runs;
        r.not_run = m.not_run;
        // Scored before the expectations are checked, because check_expectations is handed these
        // scores.
        r.scores = score_solutions(m.p, r.runs, legacy_grader(m.p, m.settings));
        r.expectations = check_expectations(m.p, r.runs, {}, {}, &r.scores);
        r.window = compute_window(m.p, r.settings.time_limit_s, r.runs);
        if (!m.incomplete.empty()) incomplete += (incomplete.empty() ? "" : "; ") + m.incomplete;
        std::cout << '\n';
        print_matrix(std::cout, r, o.colour);
        for (const auto& e : r.expectations) {
            ++checked;
            if (e.met) continue;
            ++failed;
            std::cout << "  FAILED " << e.solution << '\n';
            for (const auto& pr : e.problems) std::cout << "      " << pr << '\n';
        }
        std::cout << "  speed window: " << r.window.text() << '\n';
        for (const auto& [cell, why] : m.not_run) std::cout << "  not run: " << cell.first << " on " << cell.second << ": " << why << '\n';
        reports.push_back(std::move(r));
    }
    try {
        fs::create_directories(o.out);
        // The empty third argument means that no earlier runs are carried into the merged record.
        write_json(o.out + "/report.json", reports, {}, incomplete);
        write_html(o.out + "/report.html", reports, incomplete);
    } catch (const std::exception& e) {
        std::cerr << "suite merge: " << e.what() << "\n";
        return 1;
    }
    std::cout << "\nexpectations: " << checked - failed << " of " << checked << " met";
    if (failed) std::cout << ", " << failed << " FAILED";
    std::cout << "; shards merged: " << o.shards.size() << "\nreport: "
              << fs::absolute(o.out + "/report.html").lexically_normal().string() << "\n";
    if (!incomplete.empty()) std::cerr << "suite merge: some shards were incomplete: " << incomplete << "\n";
    // An incomplete shard gives 1 even when every expectation checked is met.
    return failed || !incomplete.empty() ? 1 : 0;
}

}  // namespace suite
