// Inlines quoted includes depth-first, each file once (the headers are all include-once), and
// leaves the standard library's angle-bracket includes where they stand.
#include "suite/export/single_source.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace suite {

namespace fs = std::filesystem;

// A table line is name, tab, source, tab, definitions: `sol`, `/p/a/sol.cpp`, `N=5 FAST` gives one
// entry with two definitions. Blank lines are skipped.
std::vector<source_entry> read_source_table(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read the table of sources (is the project built?)");
    std::vector<source_entry> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // The second tab is required even when no definition follows it. With no tab at all, `a +
        // 1` wraps to 0 and the second search also finds nothing, so the check below catches both
        // cases.
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) throw std::runtime_error(path + ": malformed line `" + line + "`");
        source_entry e{line.substr(0, a), line.substr(a + 1, b - a - 1), {}};
        // Definitions are split at whitespace, so a value cannot contain a blank.
        std::istringstream defs(line.substr(b + 1));
        for (std::string d; defs >> d;) e.definitions.push_back(d);
        out.push_back(std::move(e));
    }
    return out;
}

// The result points into `table`, so it lasts only as long as the table stays alive and unchanged.
// Null means no such name; of duplicates the first wins.
const source_entry* find_source(const std::vector<source_entry>& table, const std::string& name) {
    for (const auto& e : table)
        if (e.name == name) return &e;
    return nullptr;
}

namespace {

const std::regex quoted_include(R"(^\s*#\s*include\s*"([^"]+)\".*$)");
const std::regex include_once(R"(^\s*#\s*pragma\s+once\s*$)");

// A file under `root` keeps its path, `/w/lib/a.hpp` under `/w` giving `lib/a.hpp`; one outside
// would start with `..` and is shown by its bare file name.
std::string relative_name(const fs::path& file, const fs::path& root) {
    const fs::path rel = file.lexically_relative(root);
    return rel.empty() || *rel.begin() == ".." ? file.filename().string() : rel.generic_string();
}

// An include resolves against the including file's folder, then `root`, then the folder above the
// main source's (sources sit in <project>/<task>/: the project root of a build whose packages
// sit elsewhere).
fs::path resolve(const std::string& name, const fs::path& file, const fs::path& root, const fs::path& main) {
    // The canonical path makes one header reached through different spellings a single entry in
    // `seen`.
    for (const fs::path& dir : {file.parent_path(), root, main.parent_path().parent_path()})
        if (fs::exists(dir / name)) return fs::canonical(dir / name);
    throw std::runtime_error(file.string() + ": cannot find the include `" + name + "`");
}

void inline_file(const fs::path& file, const fs::path& root, const fs::path& main, std::set<fs::path>& seen,
                 std::string& out) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, include_once)) continue;
        if (!std::regex_match(line, m, quoted_include)) {
            out += line + '\n';
            continue;
        }
        const fs::path target = resolve(m[1].str(), file, root, main);
        // The target is recorded before the recursion, so headers that include each other end here
        // instead of looping.
        if (!seen.insert(target).second) continue;
        const std::string name = relative_name(target, main.parent_path().parent_path());
        out += "// ---- " + name + "\n";
        inline_file(target, root, main, seen, out);
        out += "// ---- end of " + name + "\n";
    }
}

}  // namespace

std::string single_source(const source_entry& e, const std::string& root) {
    const fs::path r = fs::absolute(root);
    const fs::path src = fs::canonical(e.source);
    std::string out = "// " + e.name + ": single-file build of " + relative_name(src, src.parent_path().parent_path()) +
                      ", with the project headers\n// it includes inlined and its build constants fixed here.\n";
    // `N=5` becomes `#define N 5` and a bare `FAST` becomes `#define FAST 1`. They precede the
    // inlined text so that the headers see them too.
    for (const auto& d : e.definitions) {
        const auto eq = d.find('=');
        out += "#define " + (eq == std::string::npos ? d + " 1" : d.substr(0, eq) + ' ' + d.substr(eq + 1)) + '\n';
    }
    // The main source counts as seen from the start, so a header that includes it does not inline
    // it again.
    std::set<fs::path> seen{src};
    inline_file(src, r, src, seen, out);
    return out;
}

}  // namespace suite
