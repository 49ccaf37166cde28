// Reads problem.yaml, tests.yaml and submissions.yaml into the package model, checking names,
// verdicts and references as it goes. Linear in the size of the files.
#include "suite/package.hpp"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "suite/sandbox.hpp"
#include "suite/yaml.hpp"

namespace suite {

namespace fs = std::filesystem;

// Returns a pointer into the package, or null when the name is unknown. It must not outlive the
// package or be kept while tests are still being added.
const test_case* package::find_test(const std::string& name) const {
    for (const auto& t : tests)
        if (t.name == name) return &t;
    return nullptr;
}

// Solutions are pairs of name and expectation; only the expectation is handed out, under the same
// lifetime rule as find_test.
const expectation* package::find_solution(const std::string& name) const {
    for (const auto& [n, e] : solutions)
        if (n == name) return &e;
    return nullptr;
}

// A slash marks the task as a path to a package folder, which is used unchanged. A plain name such
// as `guess` under root `.` becomes ./guess/package.
std::string package_dir(const std::string& root, const std::string& task) {
    if (task.find('/') != std::string::npos) return task;
    return (fs::path(root) / task / "package").string();
}

std::vector<std::string> default_tasks() { return {"overlap", "guess", "radical", "rotation"}; }

// Any run of blanks or line ends separates words, so no empty word comes out and blank text gives
// an empty list.
std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

namespace {

// Errors begin with file:line: so that the author can go straight to the place in the YAML.
[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

std::string scalar(const yaml::node& n, const std::string& file, const std::string& what) {
    if (!n.is_scalar()) fail(file, n.line, what + " must be a single value");
    return n.text;
}

// The whole text must be a number above zero. `2s` is refused because stod uses only one of its
// two characters; 0, negative values and NaN fail the comparison.
double number(const yaml::node& n, const std::string& file, const std::string& what) {
    const std::string s = scalar(n, file, what);
    try {
        std::size_t used = 0;
        const double v = std::stod(s, &used);
        if (used == s.size() && v > 0) return v;
    } catch (const std::exception&) {
    }
    // Reached both when stod throws, on empty text or a number out of range, and when the checks
    // above don't hold.
    fail(file, n.line, what + " must be a positive number, not `" + s + "`");
}

// A single value is split at blanks, while the items of a list stay whole: `gen 5 7` gives three
// words, but a list item `5 7` remains one argument.
std::vector<std::string> words(const yaml::node& n, const std::string& file, const std::string& what) {
    if (n.is_scalar()) return split_words(n.text);
    if (!n.is_sequence()) fail(file, n.line, what + " must be a list");
    std::vector<std::string> out;
    for (const auto& item : n.items) out.push_back(scalar(item, file, what));
    return out;
}

// Refusing unknown keys turns a misspelt optional key into an error instead of a silently ignored
// setting. A new key has to be added to the caller's list as well. read_problem doesn't use this
// check, so problem.yaml may hold keys that the suite doesn't read.
void check_keys(const yaml::node& n, const std::string& file, std::initializer_list<const char*> known) {
    for (const auto& [k, v] : n.fields) {
        bool ok = false;
        for (const char* name : known) ok = ok || k == name;
        if (!ok) fail(file, v.line, "unknown key `" + k + "`");
    }
}

}  // namespace

// Each limit that is absent leaves the value already in p.lim, so a partial file is fine. A limit
// that is present must pass number().
void read_problem(package& p) {
    const std::string file = p.dir + "/problem.yaml";
    if (!fs::exists(file)) return;  // limits fall back to the defaults
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    if (auto* n = doc.find("name")) p.title = n->is_scalar() ? n->text : "";
    if (auto* n = doc.find("type")) p.interactive = scalar(*n, file, "type").find("interactive") != std::string::npos;
    // Either key can mark the package as interactive, by containing that word anywhere in its
    // value. This is provisional: read_tests sets the flag again from the manifest.
    if (auto* n = doc.find("validation")) p.interactive |= scalar(*n, file, "validation").find("interactive") != std::string::npos;
    const yaml::node* lim = doc.find("limits");
    if (!lim) return;
    if (auto* n = lim->find("time_limit")) p.lim.time_limit = number(*n, file, "time_limit");
    if (auto* n = lim->find("time_resolution")) p.lim.time_resolution = number(*n, file, "time_resolution");
    if (auto* n = lim->find("memory")) p.lim.memory_mib = number(*n, file, "memory");
    if (auto* n = lim->find("output")) p.lim.output_mib = number(*n, file, "output");
    if (auto* m = lim->find("time_multipliers")) {
        if (auto* n = m->find("ac_to_time_limit")) p.lim.ac_to_time_limit = number(*n, file, "ac_to_time_limit");
        if (auto* n = m->find("time_limit_to_tle")) p.lim.time_limit_to_tle = number(*n, file, "time_limit_to_tle");
    }
    // The flat keys set the same two fields as the nested time_multipliers, and are read later, so
    // they win if a file has both forms.
    if (auto* n = lim->find("time_multiplier")) p.lim.ac_to_time_limit = number(*n, file, "time_multiplier");
    if (auto* n = lim->find("time_safety_margin")) p.lim.time_limit_to_tle = number(*n, file, "time_safety_margin");
    // The legacy version keeps a fixed limit beside problem.yaml.
    if (!p.lim.time_limit && fs::exists(p.dir + "/.timelimit")) {
        yaml::node t;
        t.type = yaml::node::kind::scalar;
        t.line = 1;
        // Going through split_words drops the line end, which number() would refuse: for `2` and a
        // newline, stod uses one character of two.
        for (const auto& w : split_words(read_file(p.dir + "/.timelimit"))) t.text += w;
        p.lim.time_limit = number(t, p.dir + "/.timelimit", "the time limit");
    }
}

namespace {

void read_tests(package& p) {
    const std::string file = p.dir + "/tests.yaml";
    if (!fs::exists(file)) throw std::runtime_error(file + ": no test manifest");
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    check_keys(doc, file, {"main", "validator", "checker", "judge", "tests"});
    // An absent key gives an empty string, which the checks below take as not set.
    auto tool = [&](const char* key) { return doc.find(key) ? scalar(*doc.find(key), file, key) : std::string(); };
    p.main = tool("main");
    p.validator = tool("validator");
    p.checker = tool("checker");
    p.judge = tool("judge");
    if (p.main.empty()) fail(file, doc.line, "`main` is missing");
    // The two sides are equal when both tools are missing or both are given, and either case is an
    // error.
    if (p.judge.empty() == p.checker.empty()) fail(file, doc.line, "exactly one of `checker` and `judge` is needed");
    // The presence of a judge decides, overriding what read_problem found; judge_files picks its
    // way of running by this flag.
    p.interactive = !p.judge.empty();
    const yaml::node* tests = doc.find("tests");
    if (!tests || !tests->is_sequence()) fail(file, doc.line, "`tests` must be a list");
    for (const auto& item : tests->items) {
        if (!item.is_mapping()) fail(file, item.line, "a test must be a mapping");
        check_keys(item, file, {"name", "generate", "purpose", "size", "targets", "args"});
        test_case t;
        // Kept for load_package, which can report a bad target only after this file has been read.
        t.line = item.line;
        if (!item.find("name")) fail(file, item.line, "a test needs a `name`");
        t.name = scalar(*item.find("name"), file, "name");
        // The name becomes part of file paths, so it must not climb out of its folder or be
        // absolute. Inner slashes are allowed and make subfolders, as in `small/1`.
        if (t.name.find("..") != std::string::npos || t.name.empty() || t.name[0] == '/')
            fail(file, item.line, "bad test name `" + t.name + "`");
        // find_test returns the first match, so a second test of the same name could never be
        // found by it.
        if (p.find_test(t.name)) fail(file, item.line, "duplicate test `" + t.name + "`");
        if (auto* n = item.find("generate")) t.generate = words(*n, file, "generate");
        if (auto* n = item.find("purpose")) t.purpose = scalar(*n, file, "purpose");
        // Optional; without it, test_size falls back on the length of the input file.
        if (auto* n = item.find("size")) t.size = number(*n, file, "size");
        if (auto* n = item.find("targets")) t.targets = words(*n, file, "targets");
        if (auto* n = item.find("args")) t.args = words(*n, file, "args");
        p.tests.push_back(std::move(t));
    }
    if (p.tests.empty()) fail(file, tests->line, "no tests");
}

// Takes one line of words or a list; repeats collapse in the set. JE is refused because it reports
// a failure of the judge or checker, which can't be expected of a solution.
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
        check_keys(body, file, {"permitted", "required", "use_for_time_limit", "message", "role"});
        expectation e;
        e.line = body.line;
        // Without `permitted`, any outcome the solution can cause itself is allowed, that is, all
        // but JE.
        e.permitted = {verdict::AC, verdict::WA, verdict::TLE, verdict::MLE, verdict::RTE};
        if (auto* n = body.find("permitted")) e.permitted = verdicts(*n, file);
        if (auto* n = body.find("required")) e.required = verdicts(*n, file);
        if (auto* n = body.find("role")) e.role = scalar(*n, file, "role");
        // An absent key keeps the default of expectation::use; any other word than the three is an
        // error.
        if (auto* n = body.find("use_for_time_limit")) {
            const std::string u = scalar(*n, file, "use_for_time_limit");
            if (u == "false") e.use = time_limit_use::none;
            else if (u == "lower") e.use = time_limit_use::lower;
            else if (u == "upper") e.use = time_limit_use::upper;
            else fail(file, n->line, "use_for_time_limit is false, lower or upper");
        }
        // Only an explicitly empty list gets here, since the default set above is full. Such a
        // solution could never meet its expectation.
        if (e.permitted.empty()) fail(file, body.line, name + ": empty permitted set");
        // Solutions stay in the order in which the file's fields are visited.
        p.solutions.emplace_back(name, std::move(e));
    }
    if (p.solutions.empty()) fail(file, doc.line, "no solutions");
}

}  // namespace

package load_package(const std::string& dir, const std::string& task) {
    package p;
    p.dir = dir;
    // For a path, the task is named after the folder that holds the package: `work/guess/package`
    // gives `guess`. Normalising first removes parts such as `./` that would spoil the parent's
    // name.
    p.task = task.find('/') == std::string::npos ? task : fs::path(dir).lexically_normal().parent_path().filename().string();
    // When the path has no usable parent, the folder's own name serves: `./guess` normalises to
    // `guess`, whose parent is empty, so the task is `guess`.
    if (p.task.empty() || p.task == "package") p.task = fs::path(dir).filename().string();
    // read_problem has to come before read_tests, whose choice of interactive or batch must be the
    // last word.
    read_problem(p);
    read_tests(p);
    read_submissions(p);
    // Targets name solutions, which are known only once submissions.yaml has been read, so they
    // are checked here and not in read_tests.
    for (const auto& t : p.tests)
        for (const auto& target : t.targets)
            if (!p.find_solution(target))
                fail(p.dir + "/tests.yaml", t.line, t.name + ": target `" + target + "` is not in submissions.yaml");
    return p;
}

}  // namespace suite
