// Tests are the .in files under data/sample and data/secret (groups at any depth), sample first,
// then in lexicographic order, as the format's tools run them; group arguments are inherited.
// Linear in the files of the package, but for a generator manifest's check (cases x tests).
#include "suite/package/exported.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "suite/package/format_traits.hpp"
#include "suite/package/constants.hpp"
#include "suite/package/default_validator.hpp"
#include "suite/package/language.hpp"
#include "suite/package/score_groups.hpp"
#include "suite/package/submission_folders.hpp"
#include "suite/package/manifest.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/threads.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::parse_verdict;
using support::read_file;
using support::verdict;

namespace fs = std::filesystem;

// The open format is told by its own folders (the suite's layout keeps its programs in build/bin
// and has none of them; its problem.yaml may name the format's version too). A stray tests.yaml
// beside them does not make a package the suite's own, and one without submissions/ is still in
// the format; without any of them, the suite's manifest decides.
bool is_exported_package(const std::string& dir) {
    const fs::path d(dir);
    if (!fs::exists(d / "problem.yaml")) return false;
    // The suite's layout keeps its expected verdicts in submissions.yaml beside problem.yaml (the
    // format: in submissions/) and may keep its test manifest in generators/.
    const bool own_verdicts = fs::exists(d / "submissions.yaml");
    for (const char* folder : {"submissions", "input_validators", "input_format_validators", "output_validator",
                               "output_validators", "generators", "problem_statement"})
        if (fs::is_directory(d / folder) && !(own_verdicts && std::string_view(folder) == "generators")) return true;
    return !fs::exists(d / "tests.yaml") && !(own_verdicts && fs::is_directory(d / "generators"));
}

namespace {

[[noreturn]] void fail(const fs::path& file, const std::string& why) {
    throw std::runtime_error(file.string() + ": " + why);
}

// A single value is split at whitespace, but list items stay whole: `-a 3` written as a value
// gives two words, as one list item it gives one.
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
// The 2023-07 draft has no test_group.yaml (`test_groups` false): there it is not configuration.
std::vector<std::string> folder_args(const fs::path& data, const fs::path& folder, const char* key_2025,
                                     const char* key_legacy, const std::vector<std::string>& base,
                                     bool test_groups, const std::string& validator = "") {
    for (fs::path f = folder;; f = f.parent_path()) {
        if (test_groups && fs::exists(f / "test_group.yaml")) {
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

void read_data(package& p, const std::vector<std::string>& flags, const format_traits& f) {
    const bool test_groups = f.format != package_format::v2023_07_draft;
    const fs::path data = fs::path(p.dir) / "data";
    // Its files are read as the suite's user: none of them may lead out of the package.
    std::error_code ec;
    for (auto e = fs::recursive_directory_iterator(data, ec); !ec && e != fs::end(e); e.increment(ec))
        if (e->is_symlink() && support::leaves_folder(p.dir, e->path().string()))
            fail(e->path(), "a symbolic link that leaves the package");
    for (const char* part : {"sample", "secret"}) {
        if (!fs::is_directory(data / part)) continue;
        for (const auto& ans : files_with(data / part, ".ans"))
            if (!fs::exists(fs::path(ans).replace_extension(".in"))) fail(ans, "no matching .in");
        for (const auto& in : files_with(data / part, ".in")) {
            test_case t;
            t.name = fs::path(in).replace_extension().lexically_relative(data).generic_string();
            if (!fs::exists(fs::path(in).replace_extension(".ans"))) fail(in, "no matching .ans");
            t.args = folder_args(data, in.parent_path(), "output_validator_args", "output_validator_flags", flags, test_groups);
            t.input_args = folder_args(data, in.parent_path(), "input_validator_args", "input_validator_flags", {},
                                       test_groups, p.validator);
            for (auto& w : case_args(in)) t.input_args.push_back(std::move(w));
            for (auto* words : {&t.args, &t.input_args})
                for (auto& w : *words) w = substitute_constants(w, p.constants);
            p.tests.push_back(std::move(t));
        }
    }
    if (p.tests.empty()) fail(data, "no tests");
}

// Data is generated before a package is judged: a case the manifest declares but data/ lacks
// means the package has not been generated, and judging what is there would judge too little.
void check_generated(const package& p) {
    if (!fs::exists(fs::path(p.dir) / "generators" / "generators.yaml")) return;
    for (const auto& c : read_manifest(p.dir, "").cases)
        if ((c.path.rfind("sample/", 0) == 0 || c.path.rfind("secret/", 0) == 0) && !p.find_test(c.path))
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

// Directory iteration has no set order; sorting fixes which program becomes main and which
// validator is picked. A path that is not a folder gives an empty list, not an error.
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
        // MLE is not a word of this format, so a file naming it is refused; with_memory adds it
        // later where it belongs.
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

// `score: X` or `score: [lo, hi]` under `pattern` (empty: the submission's score, secret's).
score_rule read_score(const yaml::node& n, const package& p, const std::string& pattern, const fs::path& file,
                      const std::string& where) {
    if (!p.scoring.on) fail(file, where + ": `score` is for scoring problems only (type: scoring)");
    auto number = [&](const yaml::node& v) {
        const auto x = v.is_scalar() ? bounded_number(v.text, {-1e300, 1e300, ""}) : std::nullopt;
        if (!x || *x < 0) fail(file, where + ": `score` is a non-negative number or a list of two");
        return *x;
    };
    score_rule r{pattern, {}, 0, 0};
    if (n.is_sequence() && n.items.size() == 2) r.lo = number(n.items[0]), r.hi = number(n.items[1]);
    else if (n.is_scalar()) r.lo = r.hi = number(n);
    else fail(file, where + ": `score` is a non-negative number or a list of two");
    if (r.lo > r.hi) fail(file, where + ": `score`: the range's low end is above its high end");
    if (pattern.empty()) r.groups.push_back("");
    for (const auto& g : p.scoring.groups)
        if (!pattern.empty() && glob_match(pattern, g.name)) r.groups.push_back(g.name);
    for (const auto& f : p.scoring.folders)
        if (!pattern.empty() && !f.name.empty() && glob_match(pattern, f.name)) r.groups.push_back(f.name);
    if (r.groups.empty())
        fail(file, where + ": `score` applies to secret or a test data group" + (p.scoring.legacy ? " (a folder)" : "") +
                       ", and `" + pattern + "` names none");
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
    if (const yaml::node* n = body.find("score")) e.score_rules.push_back(read_score(*n, p, "", file, key));
    for (const auto& [glob, rule] : body.fields) {
        if (is_rule_key(glob)) continue;
        const std::string where = key + ": " + glob;
        if (rule.is_mapping())
            for (const auto& [k, v] : rule.fields)
                if (!is_rule_key(k)) fail(file, where + ": `" + k + "`: rules on tests nest one level");
        const rule_sets sets = read_sets(rule, file, where);
        if (const yaml::node* n = rule.find("score")) e.score_rules.push_back(read_score(*n, p, glob, file, where));
        test_rule r{glob, covered_tests(p, glob), sets.permitted, sets.required, sets.message};
        if (r.tests.empty() && !p.tests.empty()) fail(file, where + ": the glob matches no test");
        if (r.permitted || r.required || r.message) e.test_rules.push_back(std::move(r));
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
    if (!p.scoring.on) refuse_scores(rules, rules_file, "");
    const auto names = program_names(p, dir);
    for (const auto& folder : sorted_entries(dir)) {
        if (!fs::is_directory(folder)) continue;
        const std::string folder_name = folder.filename().string();
        const folder_rule* rule = find_folder(folder_name);
        if (rule && f.final_verdict_folders && !final_verdicts().count(rule->folder)) rule = nullptr;
        // Legacy scoring: accepted with a score short of the best, graded as the accepted ones are.
        const bool partial = f.final_verdict_folders && p.scoring.on && folder_name == "partially_accepted";
        if (partial) rule = find_folder("accepted");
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
                e.use = rule->folder == std::string("accepted") && !partial ? time_limit_use::lower : time_limit_use::none;
                e.partial = partial;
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
            if (rule && rule->folder == std::string("accepted") && !partial && p.main.empty()) p.main = name;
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

// Legacy packages leave the key out (or say `legacy`); the 2023-07 draft is read with its own
// traits. Other drafts, and `legacy-icpc`, differ from these in folder and file names, so they are
// refused rather than read as one of them.
package_format format_version(const yaml::node& doc, const std::string& file) {
    const yaml::node* n = doc.find("problem_format_version");
    if (!n || (n->is_scalar() && n->text == "legacy")) return package_format::legacy;
    if (n->is_scalar() && n->text == "2025-09") return package_format::v2025_09;
    if (n->is_scalar() && n->text == "2023-07-draft") return package_format::v2023_07_draft;
    throw std::runtime_error(file + ":" + std::to_string(n->line) + ": problem_format_version `" +
                             (n->is_scalar() ? n->text : std::string("?")) +
                             "` is not read by this suite; it reads legacy, 2023-07-draft and 2025-09 packages");
}

}  // namespace

package load_exported(const std::string& dir, bool with_tests) {
    package p;
    p.dir = dir;
    // Named after its folder, also when given as `.` or `pkg/`.
    const fs::path folder = fs::absolute(dir).lexically_normal();
    p.task = folder.filename().string();
    if (p.task.empty()) p.task = folder.parent_path().filename().string();
    const yaml::node doc = yaml::parse_file(dir + "/problem.yaml");
    const format_traits& f = traits(format_version(doc, dir + "/problem.yaml"));
    // Legacy multipliers default to 5 and 2 (2025-09: 2 and 1.5, as in the model).
    if (!f.fixed_time_limit) {
        p.lim.ac_to_time_limit = 5;
        p.lim.time_limit_to_tle = 2;
    }
    p.lim.format_judging = true;
    p.lim.memory_limit_mib = f.default_memory_mib;
    read_problem(p, f.multi_pass);
    std::vector<std::string> flags;
    if (const yaml::node* n = doc.find("validator_flags")) flags = strings(*n, dir + "/problem.yaml");
    // Legacy packages may keep them in the deprecated input_format_validators/.
    fs::path validators = fs::path(dir) / "input_validators";
    if (!f.version_key && !fs::exists(validators) && fs::is_directory(fs::path(dir) / "input_format_validators"))
        validators = fs::path(dir) / "input_format_validators";
    p.validator = read_program(p, validators, false);  // names its arguments
    if (with_tests) {
        read_data(p, flags, f);
        if (f.final_verdict_folders) read_legacy_grading(p, doc);
        else read_score_groups(p);
        if (p.scoring.legacy && fs::is_directory(fs::path(dir) / "graders")) p.scoring.grader = read_program(p, fs::path(dir) / "graders", false);
        for (const auto& folder : p.scoring.folders)
            if (folder.grading.custom && p.scoring.grader.empty())
                fail(fs::path(dir) / "data" / folder.name / "testdata.yaml", "grading: custom, but graders/ holds no grader the suite can run");
        check_generated(p);
    }
    read_submissions(p, f);
    if (uses_default_output_validator(dir, doc, f, p.interactive)) {
        p.programs.push_back(default_output_validator());
        p.output_validator = p.programs.back().name;
    } else {
        const std::size_t skipped = p.skipped.size();
        const std::string out = read_program(p, fs::path(dir) / f.output_validator_folder, f.output_validator_folder_is_program);
        if (out.empty()) fail(fs::path(dir) / f.output_validator_folder, "no output validator the suite can run" +
                                                                           (p.skipped.size() == skipped ? "" : " (" + p.skipped.back().reason + ")"));
        (p.interactive ? p.judge : p.output_validator) = out;
    }
    if (p.main.empty()) p.main = p.solutions.front().first;
    // An input validator of a submission's stem (sum.ctd beside accepted/sum.cpp) takes its folder's
    // name as a prefix, as two submissions of one stem do; its arguments were named by its stem above.
    for (auto& prog : p.programs)
        if (prog.name == p.validator && std::any_of(p.solutions.begin(), p.solutions.end(), [&](const auto& s) { return s.first == prog.name; }))
            p.validator = prog.name = "input_validators-" + prog.name;
    std::set<std::string> names;
    for (const auto& prog : p.programs)
        if (!names.insert(prog.name).second) fail(prog.source, "another program of the package has the name `" + prog.name + "`; rename one");
    return p;
}

}  // namespace suite
