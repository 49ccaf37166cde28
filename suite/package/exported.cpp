// Tests are the .in files under data/sample and data/secret (groups at any depth), sample first,
// then in lexicographic order, as the format's tools run them; group arguments are inherited.
// Linear in the files of the package, but for a generator manifest's check (cases x tests).
#include "suite/package/exported.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "suite/export/export.hpp"
#include "suite/export/format_traits.hpp"
#include "suite/package/default_validator.hpp"
#include "suite/package/language.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::parse_verdict;
using support::read_file;
using support::verdict;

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

// The arguments a test folder's configuration gives a validator: the nearest 2025-09
// test_group.yaml or legacy testdata.yaml up to data/ that has `key_2025` or `key_legacy`, after
// `base` (problem.yaml's validator_flags for the legacy output validator). A 2025-09 list may be
// a mapping from validator name to list; `validator` picks its entry.
std::vector<std::string> folder_args(const fs::path& data, const fs::path& folder, const char* key_2025,
                                     const char* key_legacy, const std::vector<std::string>& base,
                                     const std::string& validator = "") {
    for (fs::path f = folder;; f = f.parent_path()) {
        if (fs::exists(f / "test_group.yaml")) {
            const yaml::node doc = yaml::parse_file((f / "test_group.yaml").string());
            if (const yaml::node* n = doc.find(key_2025)) {
                if (!n->is_mapping()) return strings(*n, f / "test_group.yaml");
                const yaml::node* own = n->find(validator);
                return own ? strings(*own, f / "test_group.yaml") : std::vector<std::string>{};
            }
        }
        if (fs::exists(f / "testdata.yaml")) {
            const yaml::node doc = yaml::parse_file((f / "testdata.yaml").string());
            if (const yaml::node* n = doc.find(key_legacy)) {
                auto out = base;
                for (auto& w : strings(*n, f / "testdata.yaml")) out.push_back(w);
                return out;
            }
        }
        if (f == data || f == f.parent_path()) return base;
    }
}

// A 2025-09 case's own `args` (<case>.yaml), which follow its folder's input-validator arguments.
std::vector<std::string> case_args(const fs::path& in) {
    const fs::path file = fs::path(in).replace_extension(".yaml");
    if (!fs::exists(file)) return {};
    const yaml::node doc = yaml::parse_file(file.string());
    const yaml::node* n = doc.find("args");
    return n ? strings(*n, file) : std::vector<std::string>{};
}

// Files of one extension under `folder`, at any depth (legacy groups nest), in name order.
std::vector<fs::path> files_with(const fs::path& folder, const char* ext) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

void read_data(package& p, const std::vector<std::string>& flags) {
    const fs::path data = fs::path(p.dir) / "data";
    for (const char* part : {"sample", "secret"}) {
        if (!fs::is_directory(data / part)) continue;
        for (const auto& ans : files_with(data / part, ".ans"))
            if (!fs::exists(fs::path(ans).replace_extension(".in"))) fail(ans, "no matching .in");
        for (const auto& in : files_with(data / part, ".in")) {
            test_case t;
            t.name = fs::path(in).replace_extension().lexically_relative(data).generic_string();
            if (!fs::exists(fs::path(in).replace_extension(".ans"))) fail(in, "no matching .ans");
            t.args = folder_args(data, in.parent_path(), "output_validator_args", "output_validator_flags", flags);
            t.input_args = folder_args(data, in.parent_path(), "input_validator_args", "input_validator_flags", {},
                                       p.validator);
            for (auto& w : case_args(in)) t.input_args.push_back(std::move(w));
            p.tests.push_back(std::move(t));
        }
    }
    if (p.tests.empty()) fail(data, "no tests");
}

// The cases a generator manifest (2025-09 generators/generators.yaml) declares under `node`, a
// folder's entry, as paths under data/. In a list the tool numbers the cases, so a declared `x`
// may stand as `01-x` in data/; `numbered` says so.
struct declared_case {
    std::string path;
    bool numbered;
};

void declared_cases(const yaml::node& folder, const std::string& path, std::vector<declared_case>& out) {
    const yaml::node* data = folder.find("data");
    if (!data) return;
    auto entry = [&](const std::string& name, const yaml::node& value, bool numbered) {
        const std::string sub = path + "/" + name;
        if (value.is_mapping() && (value.find("data") || value.find("type"))) declared_cases(value, sub, out);
        else out.push_back({sub, numbered});
    };
    if (data->is_mapping())
        for (const auto& [name, value] : data->fields) entry(name, value, false);
    else
        for (const auto& item : data->items)
            for (const auto& [name, value] : item.fields) entry(name, value, true);
}

// A declared case present in data/ under its name, or numbered (`01-x`, or a bare number for `''`).
bool present(const package& p, const declared_case& c) {
    const auto slash = c.path.rfind('/');
    const std::string group = c.path.substr(0, slash + 1), name = c.path.substr(slash + 1);
    for (const auto& t : p.tests) {
        if (t.name == c.path) return true;
        if (!c.numbered || t.name.compare(0, group.size(), group) != 0) continue;
        const std::string rest = t.name.substr(group.size());
        const auto digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || rest.find('/') != std::string::npos) continue;
        if (name.empty() ? digits == std::string::npos : rest.compare(digits, std::string::npos, "-" + name) == 0)
            return true;
    }
    return false;
}

// Data is generated before a package is judged: a case the manifest declares but data/ lacks
// means the package has not been generated, and judging what is there would judge too little.
void check_generated(const package& p) {
    const fs::path manifest = fs::path(p.dir) / "generators" / "generators.yaml";
    if (!fs::exists(manifest)) return;
    const yaml::node doc = yaml::parse_file(manifest.string());
    const yaml::node* data = doc.find("data");
    if (!data || !data->is_mapping()) return;
    std::vector<declared_case> cases;
    for (const char* part : {"sample", "secret"})
        if (const yaml::node* folder = data->find(part)) declared_cases(*folder, part, cases);
    for (const auto& c : cases)
        if (!present(p, c))
            fail(fs::path(p.dir) / "data" / c.path,
                 "declared in generators/generators.yaml but not in data/; generate the package's data first");
}

// A program: one source file, or a folder built together, in a language of language.hpp. One
// that is not taken goes to the package's skipped list with the reason (hidden files aside).
std::string program_language(package& p, const fs::path& entry, bool report) {
    const detected d = detect_language(entry.string());
    if (d.language.empty() && report && entry.filename().string().rfind('.', 0) != 0)
        p.skipped.push_back({entry.lexically_relative(p.dir).generic_string(), d.reason});
    return d.language;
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

// Keys of a submissions.yaml rule that are not test globs.
bool is_rule_key(const std::string& k) {
    for (const char* key : {"permitted", "required", "score", "message", "use_for_time_limit", "language", "entrypoint"})
        if (k == key) return true;
    return false;
}

// A test glob covers a test whose path, or a group above it, it matches ("sample" covers sample/1).
bool covers(const std::string& pattern, const std::string& test) {
    for (std::string path = test;; path.resize(path.rfind('/'))) {
        if (glob_match(pattern, path)) return true;
        if (path.find('/') == std::string::npos) return false;
    }
}

struct rule_sets {
    std::optional<std::set<verdict>> permitted, required;
    std::optional<std::string> message;
};

// One rule's sets (a score was refused before: see refuse_scores).
rule_sets read_sets(const yaml::node& body, const fs::path& file, const std::string& key) {
    if (!body.is_mapping()) fail(file, key + ": expected a mapping of rule keys");
    rule_sets r;
    if (const yaml::node* n = body.find("permitted")) r.permitted = with_memory(verdict_set(*n, file));
    if (const yaml::node* n = body.find("required")) r.required = with_memory(verdict_set(*n, file));
    if (const yaml::node* n = body.find("message")) {
        if (!n->is_scalar() || n->text.empty()) fail(file, key + ": `message` is a text");
        r.message = n->text;
    }
    return r;
}

std::vector<std::string> covered_tests(const package& p, const std::string& pattern) {
    std::vector<std::string> out;
    for (const auto& t : p.tests)
        if (pattern.empty() || covers(pattern, t.name)) out.push_back(t.name);
    return out;
}

// One key's rule on a submission. The folder's own key replaces the folder's defaults key by key;
// any other key adds a rule: its permitted set narrows, its required set must be met as well,
// and its keys that are test globs add rules on those tests.
void apply_rule(expectation& e, const package& p, const std::string& key, const yaml::node& body, bool folder_key,
                const fs::path& file) {
    const rule_sets own = read_sets(body, file, key);
    if (const yaml::node* n = body.find("use_for_time_limit")) {
        const auto use = n->is_scalar() ? time_limit_use_named(n->text) : std::nullopt;
        if (!use) fail(file, key + ": use_for_time_limit is false, lower or upper");
        e.use = *use;
    }
    if (own.permitted) {
        std::set<verdict> both;
        std::set_intersection(e.permitted.begin(), e.permitted.end(), own.permitted->begin(), own.permitted->end(),
                              std::inserter(both, both.end()));
        e.permitted = folder_key ? *own.permitted : both;
    }
    if (own.required) {
        // A required set within the current one implies it; any other is a second requirement.
        if (folder_key || e.required.empty() ||
            std::includes(e.required.begin(), e.required.end(), own.required->begin(), own.required->end()))
            e.required = *own.required;
        else e.test_rules.push_back({"", covered_tests(p, ""), std::nullopt, own.required, std::nullopt});
    }
    if (own.message) e.test_rules.push_back({"", covered_tests(p, ""), std::nullopt, std::nullopt, own.message});
    for (const auto& [glob, rule] : body.fields) {
        if (is_rule_key(glob)) continue;
        const std::string where = key + ": " + glob;
        if (rule.is_mapping())
            for (const auto& [k, v] : rule.fields)
                if (!is_rule_key(k)) fail(file, where + ": `" + k + "`: rules on tests nest one level");
        const rule_sets sets = read_sets(rule, file, where);
        test_rule r{glob, covered_tests(p, glob), sets.permitted, sets.required, sets.message};
        if (r.tests.empty()) fail(file, where + ": the glob matches no test");
        e.test_rules.push_back(std::move(r));
    }
}

// A score anywhere in the rules, even on a key no submission matches: the package is a scoring one.
void refuse_scores(const yaml::node& rules, const fs::path& file, const std::string& where) {
    for (const auto& [key, body] : rules.fields) {
        const std::string here = where.empty() ? key : where + ": " + key;
        if (key == "score")
            fail(file, (where.empty() ? "" : where + ": ") + "`score`: scoring problems are not supported; this suite judges pass-fail only");
        if (body.is_mapping()) refuse_scores(body, file, here);
    }
}

// Binary names: a file's stem; a stem found in two folders takes its folder's name as a prefix,
// and a second file of one stem in one folder (x.cc beside x.cpp) its extension as a suffix.
std::map<fs::path, std::string> program_names(package& p, const fs::path& dir) {
    std::map<std::string, std::set<fs::path>> folders;  // stem -> folders holding it
    for (const auto& folder : sorted_entries(dir))
        if (fs::is_directory(folder))
            for (const auto& entry : sorted_entries(folder))
                if (!program_language(p, entry, false).empty()) folders[entry.stem().string()].insert(folder);
    std::map<fs::path, std::string> out;
    for (const auto& folder : sorted_entries(dir)) {
        if (!fs::is_directory(folder)) continue;
        std::set<std::string> taken;
        for (const auto& entry : sorted_entries(folder)) {
            if (program_language(p, entry, false).empty()) continue;
            const std::string stem = entry.stem().string();
            std::string name = folders[stem].size() > 1 ? folder.filename().string() + "-" + stem : stem;
            if (!taken.insert(stem).second) name += "-" + entry.extension().string().substr(1);
            out[entry] = name;
        }
    }
    return out;
}

// Why a submission's rules ask for a build this suite does not make, or "": an entry point it
// does not read, or a language other than the one its files are in (the format's names: cpp,
// c, python3, java).
std::string unread_build_rule(const yaml::node& rules, const std::string& folder, const std::string& rel,
                              const std::string& language) {
    for (const auto& [key, body] : rules.fields) {
        if (key != folder && !glob_match(key, rel)) continue;
        if (body.find("entrypoint")) return key + ": an `entrypoint` is not read by this suite";
        if (const yaml::node* n = body.find("language")) {
            const std::string want = n->is_scalar() ? (n->text == "cpp" ? "c++" : n->text) : "?";
            if (want != language) return key + ": `language: " + (n->is_scalar() ? n->text : "?") + "` is not how this suite builds it";
        }
    }
    return "";
}

void read_submissions(package& p, const format_traits& f) {
    using enum verdict;
    const fs::path dir = fs::path(p.dir) / "submissions";
    yaml::node rules;
    const fs::path rules_file = dir / "submissions.yaml";
    if (fs::exists(rules_file)) rules = yaml::parse_file(rules_file.string());
    refuse_scores(rules, rules_file, "");
    const auto names = program_names(p, dir);
    for (const auto& folder : sorted_entries(dir)) {
        if (!fs::is_directory(folder)) continue;
        const std::string folder_name = folder.filename().string();
        const folder_rule* rule = find_folder(folder_name);
        if (rule && f.final_verdict_folders && !final_verdicts().count(rule->folder)) rule = nullptr;
        for (const auto& entry : sorted_entries(folder)) {
            const std::string language = program_language(p, entry, true), src = entry.string();
            if (language.empty()) continue;
            const std::string rel = folder_name + "/" + entry.filename().string();
            // A folder outside the format's defaults has a rule only through submissions.yaml
            // (2025-09); its keys not given take the format's defaults for a missing key: every
            // verdict permitted, none required.
            bool defined = rule != nullptr;
            if (!f.final_verdict_folders)
                for (const auto& [key, body] : rules.fields) defined |= key == folder_name || glob_match(key, rel);
            if (!defined) {
                p.skipped.push_back({entry.lexically_relative(p.dir).generic_string(),
                                     std::string("folder without an expected verdict") +
                                         (f.final_verdict_folders ? " in the legacy format"
                                                                  : " (no default and no submissions.yaml key)")});
                continue;
            }
            // Built otherwise than its rules say, it would be judged as another program.
            if (const std::string why = unread_build_rule(rules, folder_name, rel, language); !why.empty()) {
                p.skipped.push_back({entry.lexically_relative(p.dir).generic_string(), why});
                continue;
            }
            expectation e;
            e.permitted = with_memory(rule ? rule->permitted : std::set<verdict>{AC, WA, TLE, RTE});
            if (rule) e.required = with_memory(rule->required);
            if (f.final_verdict_folders) {
                e.final_verdict = final_verdicts().at(rule->folder);
                e.permitted = {AC, WA, TLE, MLE, RTE};
                e.required.clear();
                // This version bounds the time limit by its accepted runs alone.
                e.use = rule->folder == std::string("accepted") ? time_limit_use::lower : time_limit_use::none;
            }
            for (int pass = 0; pass < 2; ++pass)
                for (const auto& [key, body] : rules.fields) {
                    const bool folder_key = key == folder_name;
                    if (folder_key == (pass == 0) && (folder_key || glob_match(key, rel)))
                        apply_rule(e, p, key, body, folder_key, rules_file);
                }
            if (e.permitted.empty()) fail(rules_file, rel + ": nothing permitted");
            const std::string& name = names.at(entry);
            p.solutions.emplace_back(name, e);
            p.programs.push_back({name, src, language});
            if (rule && rule->folder == std::string("accepted") && p.main.empty()) p.main = name;
        }
    }
    if (p.solutions.empty()) fail(dir, "no submissions");
}

// The first program of a validator folder; its name is the file's stem, or the folder's name.
// Empty when there is none in a language of the suite (the others are listed as skipped).
std::string read_program(package& p, const fs::path& where, bool folder_is_program) {
    std::string src, name, language;
    if (folder_is_program && fs::is_directory(where)) {
        if (!(language = program_language(p, where, true)).empty()) src = where.string(), name = where.filename().string();
    } else {
        for (const auto& entry : sorted_entries(where)) {
            const std::string l = program_language(p, entry, true);
            if (l.empty()) continue;
            if (src.empty()) src = entry.string(), name = entry.stem().string(), language = l;
            else p.skipped.push_back({entry.lexically_relative(p.dir).generic_string(), "only the first validator runs"});
        }
    }
    if (!src.empty()) p.programs.push_back({name, src, language});
    return name;
}

// Legacy packages leave the key out (or say `legacy`); the drafts between the two versions differ
// from both in folder and file names, so they are refused rather than read as either.
package_format format_version(const yaml::node& doc, const std::string& file) {
    const yaml::node* n = doc.find("problem_format_version");
    if (!n || (n->is_scalar() && n->text == "legacy")) return package_format::legacy;
    if (n->is_scalar() && n->text == "2025-09") return package_format::v2025_09;
    throw std::runtime_error(file + ":" + std::to_string(n->line) + ": problem_format_version `" +
                             (n->is_scalar() ? n->text : std::string("?")) +
                             "` is not read by this suite; it reads legacy and 2025-09 packages");
}

}  // namespace

package load_exported(const std::string& dir) {
    package p;
    p.dir = dir;
    p.task = fs::path(dir).lexically_normal().filename().string();
    if (p.task.empty()) p.task = fs::path(dir).lexically_normal().parent_path().filename().string();
    const yaml::node doc = yaml::parse_file(dir + "/problem.yaml");
    const format_traits& f = traits(format_version(doc, dir + "/problem.yaml"));
    // Legacy multipliers default to 5 and 2 (2025-09: 2 and 1.5, as in the model).
    if (!f.fixed_time_limit) {
        p.lim.ac_to_time_limit = 5;
        p.lim.time_limit_to_tle = 2;
    }
    p.lim.format_judging = true;
    p.lim.memory_mib = f.default_memory_mib;
    read_problem(p, f.multi_pass);
    std::vector<std::string> flags;
    if (const yaml::node* n = doc.find("validator_flags")) flags = strings(*n, dir + "/problem.yaml");
    p.validator = read_program(p, fs::path(dir) / "input_validators", false);  // names its arguments
    read_data(p, flags);
    check_generated(p);
    read_submissions(p, f);
    if (uses_default_output_validator(dir, doc, f, p.interactive)) {
        p.programs.push_back(default_output_validator());
        p.checker = p.programs.back().name;
    } else {
        const std::size_t skipped = p.skipped.size();
        const std::string out = read_program(p, fs::path(dir) / f.output_validator_folder, f.output_validator_folder_is_program);
        if (out.empty()) fail(fs::path(dir) / f.output_validator_folder, "no output validator the suite can run" +
                                                                           (p.skipped.size() == skipped ? "" : " (" + p.skipped.back().reason + ")"));
        (p.interactive ? p.judge : p.checker) = out;
    }
    if (p.main.empty()) p.main = p.solutions.front().first;
    std::set<std::string> names;
    for (const auto& [name, src, language] : p.programs)
        if (!names.insert(name).second) fail(src, "another program of the package has the name `" + name + "`; rename one");
    return p;
}

void build_exported(const package& p, const std::string& bin, int jobs, std::string& log) {
    fs::create_directories(bin);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::string failure;
    auto work = [&] {
        for (std::size_t i; (i = next++) < p.programs.size();) {
            std::string out, error;
            try {
                build_program(p.programs[i], bin, out);
            } catch (const std::exception& e) {
                error = e.what();
            }
            std::lock_guard<std::mutex> g(lock);
            log += out;
            if (failure.empty()) failure = error;
        }
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < jobs; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace suite
