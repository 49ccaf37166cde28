// Scoring configuration of packages in the open format: test_group.yaml's scoring keys (2025-09)
// and testdata.yaml's grading keys (legacy), checked against the format's rules as they are read.
// Linear in the folders and tests of the package.
#include "suite/package/score_groups.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "suite/package/yaml.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& file, int line, const std::string& why) {
    throw std::runtime_error(file.string() + (line ? ":" + std::to_string(line) : "") + ": " + why);
}

constexpr const char* scoring_keys[] = {"max_score", "score_aggregation", "require_pass", "static_validation_score"};

// A missing file gives the same bare node as an empty document, so callers look up keys without
// first asking whether the file exists.
yaml::node config(const fs::path& file) { return fs::exists(file) ? yaml::parse_file(file.string()) : yaml::node{}; }

// A key written without a value parses as null, not as a scalar, so it is refused here too.
std::string scalar(const yaml::node& n, const fs::path& file, const std::string& what) {
    if (!n.is_scalar()) fail(file, n.line, what + " must be a single value");
    return n.text;
}

// max_score: a non-negative whole number, or `unbounded` (nullopt).
std::optional<double> max_score(const yaml::node& n, const fs::path& file) {
    const std::string s = scalar(n, file, "max_score");
    if (s == "unbounded") return std::nullopt;
    const auto v = bounded_number(s, {-1, 1e15, ""});
    // The comparison with floor refuses fractions such as 2.5. Zero passes.
    if (!v || *v < 0 || *v != std::floor(*v))
        fail(file, n.line, "max_score must be a non-negative whole number or `unbounded`, not `" + s + "`");
    return *v;
}

aggregation aggregation_named(const yaml::node& n, const fs::path& file) {
    const std::string s = scalar(n, file, "score_aggregation");
    if (s == "pass-fail") return aggregation::pass_fail;
    if (s == "sum") return aggregation::sum;
    if (s == "min") return aggregation::min;
    fail(file, n.line, "score_aggregation is pass-fail, sum or min, not `" + s + "`");
}

// Starts from defaults and lets each key that is present overwrite its own field. Rules that
// involve other groups wait for read_score_groups, since those groups may not be read yet.
score_group read_group(const fs::path& folder, const std::string& name, bool secret) {
    const fs::path file = folder / "test_group.yaml";
    const yaml::node doc = config(file);
    score_group g;
    g.name = name;
    // Set before the keys are read, so a written value wins: `max_score: unbounded` clears the
    // 100, while a secret folder without a test_group.yaml keeps 100 and sum.
    if (secret) g.max_score = 100, g.how = aggregation::sum;
    if (const yaml::node* n = doc.find("static_validation_score"))
        fail(file, n->line, "static_validation_score: static validation is not supported by this suite");
    if (const yaml::node* n = doc.find("max_score")) g.max_score = max_score(*n, file);
    if (const yaml::node* n = doc.find("score_aggregation")) g.how = aggregation_named(*n, file);
    if (const yaml::node* n = doc.find("require_pass")) {
        // A single name is accepted as a list of one.
        if (n->is_sequence())
            for (const auto& item : n->items) g.require_pass.push_back(scalar(item, file, "require_pass"));
        else g.require_pass.push_back(scalar(*n, file, "require_pass"));
    }
    // Tested once both keys are settled, as either may come from a default: secret with just
    // `score_aggregation: pass-fail` keeps its 100 and passes, but adding `max_score: unbounded`
    // fails.
    if (g.how == aggregation::pass_fail && !g.max_score)
        fail(file, 0, name + ": a pass-fail group needs a bounded max_score");
    return g;
}

// A scoring key where the format forbids one: in sample, or in any folder of a pass-fail problem.
void refuse_scoring_keys(const fs::path& file, const std::string& why) {
    // A missing file holds no keys and passes. With several forbidden keys, the one earliest in
    // scoring_keys is reported, whatever their order in the file.
    const yaml::node doc = config(file);
    for (const char* key : scoring_keys)
        if (const yaml::node* n = doc.find(key)) fail(file, n->line, std::string("`") + key + "` " + why);
}

// Scoring keys anywhere under `folder` (every test_group.yaml), for a pass-fail problem.
void refuse_everywhere(const fs::path& folder) {
    // The directory iterator throws on a folder that does not exist, so a package without one
    // returns here.
    if (!fs::is_directory(folder)) return;
    // Looked at ahead of the walk, whose order is unspecified, so a key in the top folder's own
    // file is the first to be reported.
    refuse_scoring_keys(folder / "test_group.yaml", "is for scoring problems only (type: scoring)");
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename() == "test_group.yaml")
            refuse_scoring_keys(e.path(), "is for scoring problems only (type: scoring)");
}

// Looks names up among the groups already stored, so it must run after all of them have been read.
// Names are full ones, as in `secret/a`.
void check_dependencies(const package& p, const score_group& g, const fs::path& file) {
    for (const auto& r : g.require_pass) {
        // sample has no entry among the groups, so the lookup below would refuse it.
        if (r == "sample") continue;
        if (g.name == "secret") fail(file, 0, "secret: require_pass may name only `sample`, not `" + r + "`");
        const score_group* dep = p.scoring.find_group(r);
        if (!dep) fail(file, 0, g.name + ": require_pass names `" + r + "`, which is not a test data group");
        if (dep->how != aggregation::pass_fail) fail(file, 0, g.name + ": require_pass names `" + r + "`, which is not pass-fail");
        // Names compare as strings, so `secret/10` comes before `secret/9`. The strict order also
        // stops a group from naming itself and keeps dependencies free of cycles.
        if (!(r < g.name)) fail(file, 0, g.name + ": require_pass names `" + r + "`, which does not come before it");
    }
}

}  // namespace

// Needs p.dir, p.tests and p.scoring.on filled in beforehand. Groups are gathered first and
// compared with secret and each other in a second pass.
void read_score_groups(package& p) {
    const fs::path data = fs::path(p.dir) / "data";
    refuse_scoring_keys(data / "sample" / "test_group.yaml", "is not permitted in sample");
    if (!p.scoring.on) {
        refuse_everywhere(data / "secret");
        return;
    }
    // secret goes in first: front() and the loop from index 1 below depend on that position.
    p.scoring.groups.push_back(read_group(data / "secret", "secret", true));
    std::vector<fs::path> subfolders;
    bool any_group = false;
    if (fs::is_directory(data / "secret"))
        for (const auto& e : fs::directory_iterator(data / "secret"))
            if (e.is_directory()) {
                subfolders.push_back(e.path());
                // One test_group.yaml is enough to make every folder directly under secret a
                // group; with none, secret stays the sole group and its subfolders are plain
                // folders.
                any_group |= fs::exists(e.path() / "test_group.yaml");
            }
    // Directory iteration has no set order; sorting makes the order of the groups the same on
    // every machine.
    std::sort(subfolders.begin(), subfolders.end());
    if (any_group) {
        // Position 7 is just past `secret/`. `secret/01` has no further slash and is refused,
        // while `secret/a/01` has one at 8 and belongs to a group.
        for (const auto& t : p.tests)
            if (t.name.rfind("secret/", 0) == 0 && t.name.find('/', 7) == std::string::npos)
                fail(data / (t.name + ".in"), 0, "a test directly in secret beside test data groups");
        for (const auto& f : subfolders) {
            if (!fs::exists(f / "test_group.yaml")) fail(f, 0, "a folder of secret beside test data groups is a group too: it needs a test_group.yaml");
            for (const auto& e : fs::recursive_directory_iterator(f))
                if (e.path().filename() == "test_group.yaml" && e.path().parent_path() != f)
                    fail(e.path(), 0, "test data groups do not nest");
            // The name is the folder's path under data, which is also the prefix of its tests'
            // names and what require_pass refers to.
            p.scoring.groups.push_back(read_group(f, "secret/" + f.filename().string(), false));
        }
    }
    // A reference into the list, taken after the last push_back because growth could leave it
    // dangling.
    const score_group& secret = p.scoring.groups.front();
    const fs::path secret_file = data / "secret" / "test_group.yaml";
    for (std::size_t i = 1; i < p.scoring.groups.size(); ++i) {
        const score_group& g = p.scoring.groups[i];
        const fs::path file = data / g.name / "test_group.yaml";
        if (secret.how == aggregation::pass_fail && g.how != aggregation::pass_fail)
            fail(file, 0, g.name + ": secret is pass-fail, so each of its groups is too");
        // The default of 100 counts as bounded, so groups need a maximum even when secret has no
        // test_group.yaml.
        if (secret.max_score && !g.max_score)
            fail(file, 0, g.name + ": max_score is needed (unbounded only where secret is unbounded)");
        bool has_case = false;
        // The slash added to the name keeps `secret/1` from claiming the tests of `secret/10`.
        for (const auto& t : p.tests) has_case |= t.name.rfind(g.name + "/", 0) == 0;
        if (!has_case) fail(data / g.name, 0, "a test data group without a test");
        check_dependencies(p, g, file);
    }
    check_dependencies(p, secret, secret_file);
}

namespace {

constexpr std::string_view grader_modes[] = {"worst_error", "first_error", "always_accept", "sum", "avg",
                                            "min", "max", "ignore_sample", "accept_if_any_accepted"};

// One legacy folder's testdata.yaml over the settings it inherits.
legacy_grading read_grading(const fs::path& file, legacy_grading g, bool scoring) {
    // g arrives as a copy of the parent's settings, and a key that is absent leaves the inherited
    // value in place.
    const yaml::node doc = config(file);
    auto number = [&](const yaml::node& n, const std::string& what) {
        const std::string s = scalar(n, file, what);
        const auto v = bounded_number(s, {-1e300, 1e300, ""});
        if (!v) fail(file, n.line, what + " must be a number, not `" + s + "`");
        return *v;
    };
    // Infinite ends are matched by their spelling, since number() works within finite bounds.
    auto end = [&](const std::string& w, int line) {
        if (w == "inf" || w == "+inf") return std::numeric_limits<double>::infinity();
        if (w == "-inf") return -std::numeric_limits<double>::infinity();
        // Wrapping the word in a scalar node lets number() check it and report the line of the
        // range key.
        yaml::node t;
        t.type = yaml::node::kind::scalar;
        t.text = w;
        t.line = line;
        return number(t, "range");
    };
    // on_reject is left out of this list, so a pass-fail problem may still set it.
    for (const char* key : {"accept_score", "reject_score", "range", "grading", "grader_flags"})
        if (const yaml::node* n = doc.find(key); n && !scoring)
            fail(file, n->line, std::string("`") + key + "` is for scoring problems only (type: scoring)");
    if (const yaml::node* n = doc.find("on_reject")) {
        const std::string s = scalar(*n, file, "on_reject");
        if (s != "break" && s != "continue") fail(file, n->line, "on_reject is break or continue, not `" + s + "`");
        g.on_reject_continue = s == "continue";
    }
    if (const yaml::node* n = doc.find("grading")) {
        const std::string s = scalar(*n, file, "grading");
        if (s != "default" && s != "custom") fail(file, n->line, "grading is default or custom, not `" + s + "`");
        g.custom = s == "custom";
    }
    // The flags replace the inherited ones as a whole; they are not merged.
    if (const yaml::node* n = doc.find("grader_flags")) g.flags = split_words(scalar(*n, file, "grader_flags"));
    // Runs after both keys are settled, because a folder that returns to `grading: default` may
    // inherit flags meant for a custom grader. Such flags have no line in this file, hence the 0.
    if (!g.custom)
        for (const auto& w : g.flags)
            if (std::find(std::begin(grader_modes), std::end(grader_modes), w) == std::end(grader_modes))
                fail(file, doc.find("grader_flags") ? doc.find("grader_flags")->line : 0,
                     "grader_flags: `" + w + "` is not a mode of the default grader");
    if (const yaml::node* n = doc.find("accept_score")) g.accept_score = number(*n, "accept_score");
    if (const yaml::node* n = doc.find("reject_score")) g.reject_score = number(*n, "reject_score");
    if (const yaml::node* n = doc.find("range")) {
        const auto w = split_words(scalar(*n, file, "range"));
        if (w.size() != 2) fail(file, n->line, "range is two numbers, lowest and highest");
        g.range_lo = end(w[0], n->line), g.range_hi = end(w[1], n->line);
        // Equal ends are allowed.
        if (g.range_lo > g.range_hi) fail(file, n->line, "range: the lowest score is above the highest");
    }
    return g;
}

// Stores the folder ahead of its subfolders, so data itself is entry 0, and returns its index for
// the parent's item list.
std::size_t add_folder(package& p, const fs::path& data, const std::string& name, const legacy_grading& parent) {
    const fs::path dir = name.empty() ? data : data / name;
    // An index is kept instead of a reference, as the recursion below appends to the same list and
    // may move its entries.
    const std::size_t index = p.scoring.folders.size();
    p.scoring.folders.push_back({name, read_grading(dir / "testdata.yaml", parent, p.scoring.on), {}});
    // Items by base name: tests of this folder and its subfolders, merged in name order.
    std::vector<std::pair<std::string, legacy_folder::item>> items;
    for (std::size_t i = 0; i < p.tests.size(); ++i) {
        const fs::path t(p.tests[i].name);
        if (t.parent_path().generic_string() == name) items.push_back({t.filename().string(), {true, i}});
    }
    std::vector<std::string> subs;
    if (name.empty()) {
        for (const char* part : {"sample", "secret"})
            if (fs::is_directory(data / part)) subs.push_back(part);
    } else {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_directory()) subs.push_back(e.path().filename().string());
    }
    std::sort(subs.begin(), subs.end());
    // A copy for the same reason: a reference would not survive the list growing during the loop.
    const legacy_grading inherited = p.scoring.folders[index].grading;
    for (const auto& s : subs) {
        const std::size_t child = add_folder(p, data, name.empty() ? s : name + "/" + s, inherited);
        // false marks an index into the folders, where true above marks one into p.tests.
        items.push_back({s, {false, child}});
    }
    // Stability puts a test before a subfolder of the same name, since tests were pushed first.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, item] : items) p.scoring.folders[index].items.push_back(item);
    return index;
}

}  // namespace

void read_legacy_grading(package& p, const yaml::node& problem) {
    const fs::path data = fs::path(p.dir) / "data";
    if (!p.scoring.on) {
        // Grading keys on a pass-fail problem are refused where they stand.
        for (const auto& e : fs::recursive_directory_iterator(data))
            if (e.path().filename() == "testdata.yaml") read_grading(e.path(), {}, false);
        if (fs::exists(data / "testdata.yaml")) read_grading(data / "testdata.yaml", {}, false);
        return;
    }
    p.scoring.legacy = true;
    if (const yaml::node* g = problem.find("grading"); g && g->is_mapping())
        if (const yaml::node* o = g->find("objective")) {
            if (!o->is_scalar() || (o->text != "min" && o->text != "max"))
                fail(fs::path(p.dir) / "problem.yaml", o->line, "grading: objective is min or max");
            p.scoring.minimise = o->text == "min";
        }
    // The root has no parent, so it inherits default settings.
    add_folder(p, data, "", {});
}

}  // namespace suite
