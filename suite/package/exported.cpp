// Tests are the .in files under data/sample and data/secret (one level of groups), sample first,
// then in lexicographic order, as the format's tools run them; group arguments are inherited.
#include "suite/package/exported.hpp"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "suite/export/export.hpp"
#include "suite/export/format_traits.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::parse_verdict;
using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::verdict;
using support::write_file;

namespace fs = std::filesystem;

bool is_exported_package(const std::string& dir) {
    return fs::exists(fs::path(dir) / "problem.yaml") && fs::is_directory(fs::path(dir) / "submissions") &&
           !fs::exists(fs::path(dir) / "tests.yaml");
}

namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& why) {
    throw std::runtime_error(file.string() + ": " + why);
}

std::vector<std::string> strings(const yaml::node& n, const fs::path& file) {
    if (n.is_scalar()) return split_words(n.text);
    std::vector<std::string> out;
    for (const auto& item : n.items) {
        if (!item.is_scalar()) fail(file, "expected a list of words");
        out.push_back(item.text);
    }
    return out;
}

// Output-validator arguments of a test folder: 2025-09 test_group.yaml, or the nearest legacy
// testdata.yaml up to data/ after problem.yaml's validator_flags.
std::vector<std::string> validator_args(const fs::path& data, const fs::path& folder, const std::vector<std::string>& flags) {
    for (fs::path f = folder;; f = f.parent_path()) {
        if (fs::exists(f / "test_group.yaml")) {
            const yaml::node doc = yaml::parse_file((f / "test_group.yaml").string());
            if (const yaml::node* n = doc.find("output_validator_args")) return strings(*n, f / "test_group.yaml");
        }
        if (fs::exists(f / "testdata.yaml")) {
            const yaml::node doc = yaml::parse_file((f / "testdata.yaml").string());
            if (const yaml::node* n = doc.find("output_validator_flags")) {
                auto out = flags;
                for (auto& w : strings(*n, f / "testdata.yaml")) out.push_back(w);
                return out;
            }
        }
        if (f == data || f == f.parent_path()) return flags;
    }
}

void read_data(package& p, const std::vector<std::string>& flags) {
    const fs::path data = fs::path(p.dir) / "data";
    for (const char* part : {"sample", "secret"}) {
        if (!fs::is_directory(data / part)) continue;
        std::vector<fs::path> ins;
        for (const auto& e : fs::recursive_directory_iterator(data / part))
            if (e.is_regular_file() && e.path().extension() == ".in") ins.push_back(e.path());
        std::sort(ins.begin(), ins.end());
        for (const auto& in : ins) {
            test_case t;
            t.name = fs::path(in).replace_extension().lexically_relative(data).generic_string();
            if (!fs::exists(fs::path(in).replace_extension(".ans"))) fail(in, "no matching .ans");
            t.args = validator_args(data, in.parent_path(), flags);
            p.tests.push_back(std::move(t));
        }
    }
    if (p.tests.empty()) fail(data, "no tests");
}

// A program: one source file, or a folder of sources compiled together.
std::string program_source(const fs::path& entry) {
    if (fs::is_directory(entry)) return entry.string();
    const auto ext = entry.extension().string();
    return ext == ".cpp" || ext == ".cc" || ext == ".cxx" || ext == ".c++" || ext == ".C" ? entry.string() : "";
}

std::vector<fs::path> sorted_entries(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::set<verdict> verdict_set(const yaml::node& n, const fs::path& file) {
    std::set<verdict> out;
    for (const auto& w : strings(n, file)) {
        const auto v = parse_verdict(w);
        if (!v || *v == verdict::JE || *v == verdict::MLE) fail(file, "unknown verdict `" + w + "`");
        out.insert(*v);
    }
    return out;
}

// {a,b} alternatives, one level, then fnmatch.
bool glob_match(const std::string& pattern, const std::string& path) {
    const auto open = pattern.find('{'), close = pattern.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0;
    const std::string head = pattern.substr(0, open), tail = pattern.substr(close + 1);
    const std::string body = pattern.substr(open + 1, close - open - 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == ',') {
            if (glob_match(head + body.substr(start, i - start) + tail, path)) return true;
            start = i + 1;
        }
    return false;
}

// The format has no MLE: where a memory overrun is expected as RTE, the suite's MLE is too.
std::set<verdict> with_memory(std::set<verdict> s) {
    if (s.count(verdict::RTE)) s.insert(verdict::MLE);
    return s;
}

// Legacy: the folder is the expected final verdict, so only the four verdict folders exist.
const std::map<std::string, verdict>& final_verdicts() {
    using enum verdict;
    static const std::map<std::string, verdict> finals{
        {"accepted", AC}, {"wrong_answer", WA}, {"time_limit_exceeded", TLE}, {"run_time_error", RTE}};
    return finals;
}

void read_submissions(package& p, const format_traits& f) {
    const fs::path dir = fs::path(p.dir) / "submissions";
    yaml::node rules;
    const fs::path rules_file = dir / "submissions.yaml";
    if (fs::exists(rules_file)) rules = yaml::parse_file(rules_file.string());
    // A program is named by its file's stem; a stem found in two folders takes its folder's name
    // as a prefix, so that each one builds to a binary of its own.
    std::map<std::string, int> stems;
    for (const auto& folder : sorted_entries(dir))
        if (fs::is_directory(folder))
            for (const auto& entry : sorted_entries(folder))
                if (!program_source(entry).empty()) ++stems[entry.stem().string()];
    for (const auto& folder : sorted_entries(dir)) {
        if (!fs::is_directory(folder)) continue;
        const folder_rule* rule = find_folder(folder.filename().string());
        if (!rule || (f.final_verdict_folders && !final_verdicts().count(rule->folder)))
            fail(folder, "not a submission folder of this version");
        for (const auto& entry : sorted_entries(folder)) {
            const std::string src = program_source(entry);
            if (src.empty()) continue;
            const std::string stem = entry.stem().string();
            const std::string name = stems[stem] > 1 ? folder.filename().string() + "-" + stem : stem;
            expectation e;
            e.permitted = rule->permitted;
            e.required = rule->required;
            if (f.final_verdict_folders) {
                using enum verdict;
                e.final_verdict = final_verdicts().at(rule->folder);
                e.permitted = {AC, WA, TLE, MLE, RTE};
                e.required.clear();
                // This version bounds the time limit by its accepted runs alone.
                e.use = rule->folder == std::string("accepted") ? time_limit_use::lower : time_limit_use::none;
            }
            // The folder's own key overrides its defaults; a key naming the file adds a rule.
            const std::string rel = folder.filename().string() + "/" + entry.filename().string();
            for (int pass = 0; pass < 2; ++pass)
            for (const auto& [key, body] : rules.fields) {
                const bool folder_key = key == folder.filename().string();
                if (folder_key != (pass == 0) || (!folder_key && !glob_match(key, rel))) continue;
                for (const auto& [k, v] : body.fields)
                    if (k != "permitted" && k != "required" && k != "use_for_time_limit" && k != "message" &&
                        k != "language" && k != "entrypoint")
                        fail(rules_file, key + ": `" + k + "` (rules per test or group) is not read by this suite");
                if (const yaml::node* n = body.find("permitted")) {
                    const auto s = verdict_set(*n, rules_file);
                    if (folder_key) e.permitted = s;
                    else {
                        std::set<verdict> both;
                        std::set_intersection(e.permitted.begin(), e.permitted.end(), s.begin(), s.end(),
                                              std::inserter(both, both.end()));
                        e.permitted = both;
                    }
                }
                if (const yaml::node* n = body.find("use_for_time_limit")) {
                    const auto use = n->is_scalar() ? time_limit_use_named(n->text) : std::nullopt;
                    if (!use) fail(rules_file, key + ": use_for_time_limit is false, lower or upper");
                    e.use = *use;
                }
                if (const yaml::node* n = body.find("required")) {
                    const auto s = verdict_set(*n, rules_file);
                    if (!folder_key && !e.required.empty() && !std::includes(e.required.begin(), e.required.end(), s.begin(), s.end()))
                        fail(rules_file, key + ": a required set beyond the folder's is not read by this suite");
                    e.required = s;
                }
            }
            e.permitted = with_memory(e.permitted);
            e.required = with_memory(e.required);
            if (e.permitted.empty()) fail(rules_file, rel + ": nothing permitted");
            p.solutions.emplace_back(name, e);
            p.programs.push_back({name, src, "c++"});
            if (rule->folder == std::string("accepted") && p.main.empty()) p.main = name;
        }
    }
    if (p.solutions.empty()) fail(dir, "no submissions");
}

// The first program of a validator folder; its name is the file's stem, or the folder's name.
std::string read_program(package& p, const fs::path& where, bool folder_is_program) {
    std::string src;
    std::string name;
    if (folder_is_program && fs::is_directory(where)) {
        src = where.string();
        name = where.filename().string();
    } else {
        for (const auto& entry : sorted_entries(where))
            if (!(src = program_source(entry)).empty()) {
                name = entry.stem().string();
                break;
            }
    }
    if (src.empty()) fail(where, "no program");
    p.programs.push_back({name, src, "c++"});
    return name;
}

}  // namespace

package load_exported(const std::string& dir) {
    package p;
    p.dir = dir;
    p.task = fs::path(dir).lexically_normal().filename().string();
    if (p.task.empty()) p.task = fs::path(dir).lexically_normal().parent_path().filename().string();
    const yaml::node doc = yaml::parse_file(dir + "/problem.yaml");
    // Only 2025-09 names its version; legacy packages leave the key out.
    const format_traits& f = traits(doc.find("problem_format_version") ? package_format::v2025_09 : package_format::legacy);
    // Legacy multipliers default to 5 and 2 (2025-09: 2 and 1.5, as in the model).
    if (!f.fixed_time_limit) {
        p.lim.ac_to_time_limit = 5;
        p.lim.time_limit_to_tle = 2;
    }
    p.lim.format_judging = true;
    read_problem(p);
    std::vector<std::string> flags;
    if (const yaml::node* n = doc.find("validator_flags")) flags = strings(*n, dir + "/problem.yaml");
    read_data(p, flags);
    read_submissions(p, f);
    p.validator = read_program(p, fs::path(dir) / "input_validators", false);
    const std::string out = read_program(p, fs::path(dir) / f.output_validator_folder, f.output_validator_folder_is_program);
    (p.interactive ? p.judge : p.checker) = out;
    if (p.main.empty()) p.main = p.solutions.front().first;
    std::set<std::string> names;
    for (const auto& [name, src, language] : p.programs)
        if (!names.insert(name).second) fail(src, "another program of the package has the name `" + name + "`; rename one");
    return p;
}

namespace {

std::string find_program(const std::string& name) {
    if (auto found = support::find_on_path(name)) return *found;
    throw std::runtime_error("compiler `" + name + "` not found on PATH");
}

std::vector<std::string> source_files(const std::string& src) {
    if (!fs::is_directory(src)) return {src};
    std::vector<std::string> out;
    for (const auto& e : sorted_entries(src))
        if (!program_source(e).empty() && !fs::is_directory(e)) out.push_back(e.string());
    return out;
}

}  // namespace

void build_exported(const package& p, const std::string& bin, int jobs, std::string& log) {
    const char* env = std::getenv("CXX");
    const std::string cxx = find_program(env && *env ? env : "g++");
    const std::vector<std::string> flags{"-O2", "-std=c++20", "-Wall", "-Wextra"};
    fs::create_directories(bin);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::string failure;
    auto work = [&] {
        for (std::size_t i; (i = next++) < p.programs.size();) {
            const auto& [name, src, language] = p.programs[i];
            const auto files = source_files(src);
            std::string key = cxx;
            for (const auto& f : flags) key += ' ' + f;
            for (const auto& f : files) key += '\n' + read_file(f);
            // A stamp of the command and sources: an unchanged program is not built again.
            const std::string exe = bin + "/" + name, stamp = exe + ".stamp";
            const std::string hash = std::to_string(std::hash<std::string>{}(key));
            if (fs::exists(exe) && read_file(stamp) == hash) continue;
            std::vector<std::string> args = flags;
            args.insert(args.end(), {"-o", exe});
            args.insert(args.end(), files.begin(), files.end());
            support::run_limits lim;
            lim.wall_seconds = 600;
            lim.no_new_processes = false;
            const process_outcome r = run_limited(cxx, args, "/dev/null", "/dev/null", lim);
            std::lock_guard<std::mutex> g(lock);
            if (!r.err.empty()) log += r.err;
            if (!r.exited(0)) {
                if (failure.empty()) failure = "building " + src + " failed (" + r.describe() + "):\n" + r.err;
                continue;
            }
            write_file(stamp, hash);
        }
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < jobs; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace suite
