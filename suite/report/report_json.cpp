// The JSON report, which is also the run record read back by `suite timelimit` and by partial
// runs. Linear in the number of runs. Text that is not valid UTF-8 (a solution's message) is
// written with replacement characters, so the file always is.
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/report/growth.hpp"
#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::parse_verdict;

using nlohmann::json;

// Builds the whole document in memory and writes it in one step at the end. read_report looks up
// tasks, runs, earlier_runs and complete with at(), which throws on a missing key, so these are
// written even when their arrays are empty.
void write_json(const std::string& path, const std::vector<task_report>& tasks, const std::vector<run_record>& earlier,
                const std::string& incomplete) {
    json doc = {{"complete", incomplete.empty()}, {"tasks", json::array()}, {"earlier_runs", json::array()}};
    if (!incomplete.empty()) doc["incomplete"] = incomplete;
    for (const task_report& t : tasks) {
        // A relative dir is made absolute so that it does not depend on the reader's working
        // directory, while an empty one stays empty. Shifting by 20 turns bytes into whole MiB:
        // 268435456 gives 256.
        json task = {{"task", t.p->task},
                     // Where `suite merge` loads the package from.
                     {"dir", t.p->dir.empty() ? "" : std::filesystem::absolute(t.p->dir).lexically_normal().string()},
                     {"time_limit", rounded(t.settings.time_limit_s)},
                     {"cpu_cap", rounded(t.settings.cpu_cap_s())},
                     {"wall_cap", rounded(t.settings.wall_cap_s())},
                     {"memory_mib", t.settings.memory_limit_bytes >> 20},
                     {"first_failure", t.first_failure},
                     {"expectations", json::array()},
                     {"analysis", analysis_json(t.analysis)},
                     {"speed_window", window_json(t.window)},
                     {"selfcheck", t.selfcheck},
                     {"runs", json::array()}};
        for (const auto& e : t.expectations) {
            const auto stop = t.stopped.find(e.solution);
            // A met expectation is never looked at further; otherwise failed() separates failed
            // from undecided. stopped_at is null when the solution has no entry in t.stopped, so
            // the key is present either way.
            json entry = {{"solution", e.solution},
                          {"met", e.met},
                          {"state", e.met ? "met" : e.failed() ? "failed" : "undecided"},
                          {"problems", e.problems},
                          {"undecided", e.undecided},
                          {"stopped_at", stop == t.stopped.end() ? json(nullptr) : json(stop->second)}};
            // The score keys are left out for a solution without a score, which keeps it distinct
            // from one that scored 0.
            if (const auto s = t.scores.find(e.solution); s != t.scores.end()) {
                entry["score"] = s->second.score;
                entry["group_scores"] = json::object();
                for (const auto& g : s->second.groups) entry["group_scores"][g.name] = g.score;
                if (t.p->scoring.legacy) entry["graded_verdict"] = name(s->second.v);
            }
            task["expectations"].push_back(std::move(entry));
        }
        if (t.p->scoring.on) {
            // Each scored group's maximum (null: unbounded; legacy: the range's high end).
            json groups = json::object();
            auto most = [](std::optional<double> m) { return m ? json(*m) : json(nullptr); };
            for (const auto& g : t.p->scoring.groups) groups[g.name] = {{"max_score", most(g.max_score)}};
            // JSON has no infinity, so an infinite range_hi becomes null. The unnamed folder is
            // left out, as folder_scorer leaves it out of the groups.
            for (const auto& f : t.p->scoring.folders)
                if (!f.name.empty())
                    groups[f.name] = {{"max_score", std::isfinite(f.grading.range_hi) ? json(f.grading.range_hi) : json(nullptr)}};
            task["score_groups"] = groups;
            task["scoring"] = t.p->scoring.legacy ? "legacy" : "2025-09";
        }
        for (const auto& r : t.runs) task["runs"].push_back(run_json(r));
        if (!t.shard.empty()) task["shard"] = t.shard;
        if (t.p->multi_pass) task["validation_passes"] = t.p->lim.validation_passes;  // the most passes of a run
        // An exported package's programs: what each was built as, and what the suite could not take.
        if (!t.p->programs.empty()) {
            task["programs"] = json::array();
            // The source is written relative to the package directory, with forward slashes:
            // /p/a/sub/x.cpp in /p/a becomes sub/x.cpp. This works on the path text alone, without
            // touching the disk.
            for (const auto& pr : t.p->programs)
                task["programs"].push_back({{"name", pr.name}, {"source", std::filesystem::path(pr.source).lexically_relative(t.p->dir).generic_string()},
                                            {"language", pr.language}, {"version", pr.version}});
            task["skipped"] = json::array();
            for (const auto& k : t.p->skipped) task["skipped"].push_back({{"source", k.source}, {"reason", k.reason}});
        }
        if (!t.not_run.empty()) {
            task["not_run"] = json::array();
            // The key of not_run is a pair: the solution first, then the test.
            for (const auto& [cell, why] : t.not_run)
                task["not_run"].push_back({{"solution", cell.first}, {"test", cell.second}, {"reason", why}});
        }
        doc["tasks"].push_back(std::move(task));
    }
    for (const auto& r : earlier) doc["earlier_runs"].push_back(run_json(r));
    // The `false` leaves non-ASCII text as UTF-8 instead of escaping it. The library's default
    // error handler would throw on invalid UTF-8, and no report would be written.
    support::replace_file(path, doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
}

// Flattens the runs of every task, in file order, into one list and appends the earlier runs after
// them, so callers tell tasks apart by the run's own task field.
run_history read_report(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": no measured runs (run `suite run` first)");
    run_history h;
    try {
        // Malformed or cut-off text, a missing key and a value of the wrong type all throw, and
        // leave through the handler below with the path in the message.
        const json doc = json::parse(in);
        for (const auto& t : doc.at("tasks"))
            for (const auto& r : t.at("runs")) h.runs.push_back(run_from(r));
        for (const auto& r : doc.at("earlier_runs")) h.runs.push_back(run_from(r));
        // h.incomplete is set only for a record marked as not complete; one that carries no reason
        // reads as "interrupted".
        if (!doc.at("complete").get<bool>()) h.incomplete = doc.value("incomplete", std::string("interrupted"));
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": not a run record this suite can read (" + e.what() +
                                 "); move it away to start a new one");
    }
    return h;
}

}  // namespace suite
