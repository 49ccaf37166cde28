// Reads problem.yaml, tests.yaml and submissions.yaml into the package model, checking names,
// verdicts and references as it goes. Linear in the size of the files.
#include "suite/package/package.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::number_text;
using support::parse_verdict;
using support::read_file;
using support::verdict;

namespace fs = std::filesystem;

const test_case* package::find_test(const std::string& name) const {
    for (const auto& t : tests)
        if (t.name == name) return &t;
    return nullptr;
}

const declared_bound* package::find_bound(const std::string& name) const {
    for (const auto& b : bounds)
        if (b.bound == name) return &b;
    return nullptr;
}

const expectation* package::find_solution(const std::string& name) const {
    for (const auto& [n, e] : solutions)
        if (n == name) return &e;
    return nullptr;
}

std::string package_dir(const std::string& root, const std::string& task) {
    if (task.find('/') != std::string::npos) return task;
    return (fs::path(root) / task / "package").string();
}

std::vector<std::string> default_tasks() { return {"overlap", "guess", "radical", "rotation"}; }

std::optional<double> bounded_number(const std::string& text, const number_range& range) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v) || v <= range.above || v > range.most) return std::nullopt;
    return v;
}

std::string describe(const number_range& range) {
    return std::string("a number ") + (range.unit[0] ? std::string("of ") + range.unit + " " : "") + "above " +
           number_text(range.above) + " and at most " + number_text(range.most);
}

bool is_program_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

std::string scalar(const yaml::node& n, const std::string& file, const std::string& what) {
    if (!n.is_scalar()) fail(file, n.line, what + " must be a single value");
    return n.text;
}

double number(const yaml::node& n, const std::string& file, const std::string& what, const number_range& range) {
    const std::string s = scalar(n, file, what);
    if (const auto v = bounded_number(s, range)) return *v;
    fail(file, n.line, what + " must be " + describe(range) + ", not `" + s + "`");
}

// A program run from the bin folder: a bare file name, so that it cannot name one elsewhere.
std::string program(const std::string& name, const std::string& file, int line, const std::string& what) {
    if (!is_program_name(name)) fail(file, line, what + " `" + name + "` must name a program of the bin folder (no path)");
    return name;
}

std::vector<std::string> words(const yaml::node& n, const std::string& file, const std::string& what) {
    if (n.is_scalar()) return split_words(n.text);
    if (!n.is_sequence()) fail(file, n.line, what + " must be a list");
    std::vector<std::string> out;
    for (const auto& item : n.items) out.push_back(scalar(item, file, what));
    return out;
}

void check_keys(const yaml::node& n, const std::string& file, std::initializer_list<const char*> known) {
    for (const auto& [k, v] : n.fields) {
        bool ok = false;
        for (const char* name : known) ok = ok || k == name;
        if (!ok) fail(file, v.line, "unknown key `" + k + "`");
    }
}

}  // namespace

void read_problem(package& p) {
    const std::string file = p.dir + "/problem.yaml";
    if (!fs::exists(file)) return;  // limits fall back to the defaults
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    // Both versions of the format; a misspelt key would otherwise leave a limit at its default.
    check_keys(doc, file, {"problem_format_version", "type", "name", "uuid", "version", "credits", "source", "license",
                           "rights_owner", "embargo_until", "limits", "keywords", "languages", "allow_file_writing",
                           "constants", "author", "source_url", "validation", "validator_flags", "grading", "scoring"});
    if (auto* n = doc.find("name")) p.title = n->is_scalar() ? n->text : "";
    if (auto* n = doc.find("type")) p.interactive = scalar(*n, file, "type").find("interactive") != std::string::npos;
    if (auto* n = doc.find("validation")) p.interactive |= scalar(*n, file, "validation").find("interactive") != std::string::npos;
    if (const yaml::node* lim = doc.find("limits")) {
        if (!lim->is_mapping()) fail(file, lim->line, "limits must be a mapping");
        check_keys(*lim, file, {"time_limit", "time_resolution", "time_multipliers", "memory", "output", "code",
                                "compilation_time", "compilation_memory", "validation_time", "validation_memory",
                                "validation_output", "validation_passes", "time_multiplier", "time_safety_margin"});
        if (auto* n = lim->find("time_limit")) p.lim.time_limit = number(*n, file, "time_limit", seconds_range);
        if (auto* n = lim->find("time_resolution")) p.lim.time_resolution = number(*n, file, "time_resolution", seconds_range);
        if (auto* n = lim->find("memory")) p.lim.memory_mib = number(*n, file, "memory", mebibytes_range);
        if (auto* n = lim->find("output")) p.lim.output_mib = number(*n, file, "output", mebibytes_range);
        if (auto* m = lim->find("time_multipliers")) {
            if (!m->is_mapping()) fail(file, m->line, "time_multipliers must be a mapping");
            check_keys(*m, file, {"ac_to_time_limit", "time_limit_to_tle"});
            if (auto* n = m->find("ac_to_time_limit")) p.lim.ac_to_time_limit = number(*n, file, "ac_to_time_limit", factor_range);
            if (auto* n = m->find("time_limit_to_tle")) p.lim.time_limit_to_tle = number(*n, file, "time_limit_to_tle", factor_range);
        }
        if (auto* n = lim->find("time_multiplier")) p.lim.ac_to_time_limit = number(*n, file, "time_multiplier", factor_range);
        if (auto* n = lim->find("time_safety_margin")) p.lim.time_limit_to_tle = number(*n, file, "time_safety_margin", factor_range);
    }
    // The legacy version keeps a fixed limit beside problem.yaml.
    if (!p.lim.time_limit && fs::exists(p.dir + "/.timelimit")) {
        yaml::node t;
        t.type = yaml::node::kind::scalar;
        t.line = 1;
        for (const auto& w : split_words(read_file(p.dir + "/.timelimit"))) t.text += w;
        p.lim.time_limit = number(t, p.dir + "/.timelimit", "the time limit", seconds_range);
    }
}

namespace {

// The manifest's self-tests and bound waivers; every entry needs a name and a purpose or reason.
void read_self_tests(package& p, const yaml::node& doc, const std::string& file) {
    for (const char* kind : {"invalid_input", "valid_output", "invalid_output"}) {
        const yaml::node* list = doc.find(kind);
        if (!list) continue;
        if (!list->is_sequence()) fail(file, list->line, std::string(kind) + " must be a list");
        for (const auto& item : list->items) {
            if (!item.is_mapping()) fail(file, item.line, "a self-test must be a mapping");
            check_keys(item, file, {"name", "purpose", "line"});
            self_test t{kind, "", "", std::nullopt, item.line};
            if (auto* n = item.find("name")) t.name = scalar(*n, file, "name");
            if (auto* n = item.find("purpose")) t.purpose = scalar(*n, file, "purpose");
            if (!is_program_name(t.name) || t.purpose.empty()) fail(file, item.line, "a self-test needs a plain `name` and a `purpose`");
            if (auto* n = item.find("line")) {
                if (std::string(kind) != "invalid_input") fail(file, n->line, "`line` is for invalid_input");
                t.line = static_cast<long>(number(*n, file, "line", size_range));
            }
            for (const auto& other : p.self_tests)
                if (other.kind == t.kind && other.name == t.name) fail(file, item.line, "duplicate self-test `" + t.name + "`");
            p.self_tests.push_back(std::move(t));
        }
    }
    if (const yaml::node* map = doc.find("bounds")) {
        if (!map->is_mapping()) fail(file, map->line, "bounds must be a mapping: bound: [lo, hi]");
        for (const auto& [name, range] : map->fields) {
            if (!range.is_sequence() || range.items.size() != 2) fail(file, range.line, "bound `" + name + "`: expected [lo, hi]");
            declared_bound b{name, std::nullopt, std::nullopt, range.line};
            // An integer, or a word for an end that depends on the input.
            auto end = [&](const yaml::node& n) -> std::optional<std::int64_t> {
                const std::string s = scalar(n, file, "a bound's end");
                std::int64_t v = 0;
                const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                if (ec == std::errc() && ptr == s.data() + s.size()) return v;
                return std::nullopt;
            };
            b.lo = end(range.items[0]), b.hi = end(range.items[1]);
            p.bounds.push_back(std::move(b));
        }
    }
    if (const yaml::node* list = doc.find("waive_bounds")) {
        if (!list->is_sequence()) fail(file, list->line, "waive_bounds must be a list");
        for (const auto& item : list->items) {
            if (!item.is_mapping()) fail(file, item.line, "a waiver must be a mapping");
            check_keys(item, file, {"bound", "end", "reason"});
            bound_waiver w;
            w.line = item.line;
            if (auto* n = item.find("bound")) w.bound = scalar(*n, file, "bound");
            if (auto* n = item.find("end")) w.end = scalar(*n, file, "end");
            if (auto* n = item.find("reason")) w.reason = scalar(*n, file, "reason");
            if (w.bound.empty() || (w.end != "low" && w.end != "high") || w.reason.empty())
                fail(file, item.line, "a waiver needs `bound`, `end` (low or high) and a `reason`");
            p.waivers.push_back(std::move(w));
        }
    }
}

void read_tests(package& p) {
    const std::string file = p.dir + "/tests.yaml";
    if (!fs::exists(file)) throw std::runtime_error(file + ": no test manifest");
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    check_keys(doc, file, {"main", "validator", "checker", "judge", "tests", "invalid_input", "valid_output",
                           "invalid_output", "waive_bounds", "several_answers", "bounds"});
    auto tool = [&](const char* key) {
        const yaml::node* n = doc.find(key);
        return n ? program(scalar(*n, file, key), file, n->line, key) : std::string();
    };
    p.main = tool("main");
    p.validator = tool("validator");
    p.checker = tool("checker");
    p.judge = tool("judge");
    if (p.main.empty()) fail(file, doc.line, "`main` is missing");
    if (p.judge.empty() == p.checker.empty()) fail(file, doc.line, "exactly one of `checker` and `judge` is needed");
    p.interactive = !p.judge.empty();
    if (auto* n = doc.find("several_answers")) {
        const std::string v = scalar(*n, file, "several_answers");
        if (v != "true" && v != "false") fail(file, n->line, "several_answers is true or false");
        p.several_answers = v == "true";
    }
    const yaml::node* tests = doc.find("tests");
    if (!tests || !tests->is_sequence()) fail(file, doc.line, "`tests` must be a list");
    for (const auto& item : tests->items) {
        if (!item.is_mapping()) fail(file, item.line, "a test must be a mapping");
        check_keys(item, file, {"name", "generate", "purpose", "size", "targets", "args"});
        test_case t;
        t.line = item.line;
        if (!item.find("name")) fail(file, item.line, "a test needs a `name`");
        t.name = scalar(*item.find("name"), file, "name");
        // A name is a path in the package and a line in the checksum and answer-key lists.
        if (t.name.find("..") != std::string::npos || t.name.empty() || t.name[0] == '/' || !support::plain_text(t.name) ||
            t.name.find_first_of("\t\n") != std::string::npos)
            fail(file, item.line, "bad test name `" + support::printable(t.name) + "`");
        if (p.find_test(t.name)) fail(file, item.line, "duplicate test `" + t.name + "`");
        if (auto* n = item.find("generate")) {
            t.generate = words(*n, file, "generate");
            if (t.generate.empty()) fail(file, n->line, "generate: no command");
            program(t.generate[0], file, n->line, "generate:");
        }
        if (auto* n = item.find("purpose")) {
            t.purpose = scalar(*n, file, "purpose");
            if (!support::plain_text(t.purpose))
                fail(file, n->line, "purpose must be UTF-8 text without control characters, a byte-order mark or NUL");
        }
        if (auto* n = item.find("size")) t.size = number(*n, file, "size", size_range);
        if (auto* n = item.find("targets")) t.targets = words(*n, file, "targets");
        if (auto* n = item.find("args")) t.args = words(*n, file, "args");
        p.tests.push_back(std::move(t));
    }
    if (p.tests.empty()) fail(file, tests->line, "no tests");
    read_self_tests(p, doc, file);
}

std::set<verdict> verdicts(const yaml::node& n, const std::string& file) {
    std::set<verdict> out;
    for (const auto& w : words(n, file, "a verdict list")) {
        auto v = parse_verdict(w);
        if (!v || *v == verdict::JE) fail(file, n.line, "unknown verdict `" + w + "`");
        out.insert(*v);
    }
    return out;
}

void read_submissions(package& p) {
    const std::string file = p.dir + "/submissions.yaml";
    if (!fs::exists(file)) throw std::runtime_error(file + ": no expected verdicts");
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    for (const auto& [name, body] : doc.fields) {
        if (!body.is_mapping()) fail(file, body.line, name + ": expected {permitted: [...], required: [...]}");
        program(name, file, body.line, "solution");
        check_keys(body, file, {"permitted", "required", "use_for_time_limit", "message", "role"});
        expectation e;
        e.line = body.line;
        e.permitted = {verdict::AC, verdict::WA, verdict::TLE, verdict::MLE, verdict::RTE};
        if (auto* n = body.find("permitted")) e.permitted = verdicts(*n, file);
        if (auto* n = body.find("required")) e.required = verdicts(*n, file);
        if (auto* n = body.find("role")) e.role = scalar(*n, file, "role");
        if (auto* n = body.find("use_for_time_limit")) {
            const std::string u = scalar(*n, file, "use_for_time_limit");
            if (u == "false") e.use = time_limit_use::none;
            else if (u == "lower") e.use = time_limit_use::lower;
            else if (u == "upper") e.use = time_limit_use::upper;
            else fail(file, n->line, "use_for_time_limit is false, lower or upper");
        }
        if (e.permitted.empty()) fail(file, body.line, name + ": empty permitted set");
        p.solutions.emplace_back(name, std::move(e));
    }
    if (p.solutions.empty()) fail(file, doc.line, "no solutions");
}

}  // namespace

package load_package(const std::string& dir, const std::string& task) {
    package p;
    p.dir = dir;
    p.task = task.find('/') == std::string::npos ? task : fs::path(dir).lexically_normal().parent_path().filename().string();
    if (p.task.empty() || p.task == "package") p.task = fs::path(dir).filename().string();
    read_problem(p);
    read_tests(p);
    read_submissions(p);
    for (const auto& t : p.tests)
        for (const auto& target : t.targets)
            if (!p.find_solution(target))
                fail(p.dir + "/tests.yaml", t.line, t.name + ": target `" + target + "` is not in submissions.yaml");
    return p;
}

}  // namespace suite
