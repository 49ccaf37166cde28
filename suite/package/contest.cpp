// Contest folders: contest.yaml's name and subtitle (its other keys belong to other tools and are
// left alone), problems.yaml's order and labels (`id` the folder; `label` defaults to A, B, ...).
#include "suite/package/contest.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "suite/package/yaml.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& file, int line, const std::string& why) {
    throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + why);
}

// A missing key and a value that is not a scalar both give an empty string, which the callers
// treat as not given.
std::string scalar_of(const yaml::node& n, const char* key) {
    const yaml::node* v = n.find(key);
    return v && v->is_scalar() ? v->text : "";
}

// "A".."Z", then "AA", "AB", ...
std::string label_of(std::size_t i) {
    std::string s;
    // There is no zero digit, hence the step to counting from 1 and the `i - 1` in each round. For
    // index 27, `i` becomes 28: 27 % 26 = 1 gives `B`, then `i` = 1 gives `A` in front, so `AB`.
    for (++i; i > 0; i = (i - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (i - 1) % 26));
    return s;
}

std::vector<std::string> problem_folders(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() && fs::exists(e.path() / "problem.yaml") && e.path().filename().string().rfind('.', 0) != 0)
            out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting keeps the default labels the same from run
    // to run. The order is by character, so `p10` comes before `p2`.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

bool is_contest(const std::string& dir) {
    const fs::path d(dir);
    // The folder test must precede `problem_folders`, whose iterator throws on a path that is not
    // a folder.
    if (!fs::is_directory(d) || fs::exists(d / "problem.yaml")) return false;
    return fs::exists(d / "contest.yaml") || fs::exists(d / "problems.yaml") || !problem_folders(d).empty();
}

contest load_contest(const std::string& dir) {
    const fs::path d = fs::path(dir).lexically_normal();
    contest c;
    c.dir = dir;
    // A path such as `round1/` has an empty last component after normalizing, so the name comes
    // from its parent path, `round1`.
    c.name = (d.filename().empty() ? d.parent_path() : d).filename().string();
    if (const fs::path file = d / "contest.yaml"; fs::exists(file)) {
        const yaml::node doc = yaml::parse_file(file.string());
        if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
        if (const std::string name = scalar_of(doc, "name"); !name.empty()) c.name = name;
        c.subtitle = scalar_of(doc, "subtitle");
    }
    std::set<std::string> ids;
    auto add = [&](const std::string& id, std::string label, const fs::path& file, int line) {
        // Checked before the id is joined to the path: a slash or a leading dot, as in `../x`,
        // could lead outside the contest folder. The empty test must come first, since `front()`
        // needs a character.
        if (id.empty() || id.find('/') != std::string::npos || id.front() == '.')
            fail(file, line, "a problem's id is its folder's name, not `" + id + "`");
        if (!fs::exists(d / id / "problem.yaml")) fail(file, line, "problem `" + id + "`: no " + (d / id / "problem.yaml").string());
        if (!ids.insert(id).second) fail(file, line, "problem `" + id + "` is listed twice");
        // The default follows the position in the list, not the labels given so far: after a first
        // problem labelled `X`, an unlabelled second one gets `B`.
        if (label.empty()) label = label_of(c.problems.size());
        c.problems.push_back({label, id, (d / id).string()});
    };
    // When problems.yaml exists it alone decides the list; a problem folder it does not name is
    // left out.
    if (const fs::path file = d / "problems.yaml"; fs::exists(file)) {
        const yaml::node doc = yaml::parse_file(file.string());
        if (!doc.is_sequence()) fail(file, doc.line, "expected a list of problems");
        for (const auto& item : doc.items) {
            if (!item.is_mapping()) fail(file, item.line, "a problem is a mapping with its `id`");
            add(scalar_of(item, "id"), scalar_of(item, "label"), file, item.line);
        }
    } else {
        for (const auto& id : problem_folders(d)) add(id, "", d, 0);
    }
    if (c.problems.empty()) fail(d, 0, "a contest without problems");
    return c;
}

std::vector<std::string> expand_contests(const std::string& root, const std::vector<std::string>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) {
        const bool task_name = t.find('/') == std::string::npos && fs::exists(fs::path(root) / t / "package");
        // A path that is no folder is not a contest either, so it passes through unchanged for the
        // caller to deal with.
        if (task_name || !is_contest(t)) {
            out.push_back(t);
            continue;
        }
        for (const auto& p : load_contest(t).problems) out.push_back(p.dir);
    }
    return out;
}

}  // namespace suite
