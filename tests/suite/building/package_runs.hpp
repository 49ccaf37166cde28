// What the language tests share: a scratch folder of their own, `suite run` on a package with its
// entry of report.json, and that entry read as verdict rows, skipped programs and expectations met.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/files.hpp"
#include "support/process.hpp"
#include "tests/suite/testing.hpp"

namespace language_testing {

namespace fs = std::filesystem;
using nlohmann::json;

struct temp_dir : suite_testing::temp_folder {
    temp_dir() : temp_folder("languages") {}
};

struct suite_run {
    support::process_outcome r;
    json report;  // the package's entry of report.json
};

inline suite_run run_suite(const fs::path& pkg, const fs::path& out) {
    suite_run s{suite_testing::run_suite({"run", pkg.string(), "--out", out.string(), "--jobs", "2"}), {}};
    const json doc = json::parse(support::read_file((out / "report.json").string()));
    s.report = doc.at("tasks").at(0);
    return s;
}

// Verdicts by solution, one letter per test in test order: "AAWA".
inline std::map<std::string, std::string> verdict_rows(const json& task) {
    std::map<std::string, std::string> rows;
    for (const auto& r : task.at("runs")) {
        const std::string v = r.at("verdict");
        rows[r.at("solution")] += v == "AC" ? 'A' : v == "WA" ? 'W' : v == "TLE" ? 'T' : v == "RTE" ? 'R' : v == "MLE" ? 'M' : '?';
    }
    return rows;
}

inline std::map<std::string, std::string> skipped_of(const json& task) {
    std::map<std::string, std::string> out;
    for (const auto& k : task.at("skipped")) out[k.at("source")] = k.at("reason");
    return out;
}

inline bool all_met(const json& task) {
    for (const auto& e : task.at("expectations"))
        if (!e.at("met").get<bool>()) return false;
    return !task.at("expectations").empty();
}

}  // namespace language_testing
