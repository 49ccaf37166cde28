// Export tests: where each expectation lands in the submission folders, single-file sources, and
// the exported real packages checked against the package format and against the project builds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "suite/export/export.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/export/single_source.hpp"
#include "suite/package/yaml.hpp"

namespace {

namespace fs = std::filesystem;
using support::verdict;
using vset = std::set<verdict>;
using enum support::verdict;

// Binary mode keeps the bytes as given, so tests control the line ends exactly. Missing parent
// folders are made first, since opening the stream does not create them.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives a set as text such as `{AC,WA}`, in the set's own order. Comparing two of these strings is
// the same as comparing the sets, and a failure then shows readable verdicts.
std::string names(const vset& s) {
    std::string out;
    for (verdict v : s) out += (out.empty() ? "" : ",") + std::string(support::name(v));
    return "{" + out + "}";
}

// ---- Placement ----------------------------------------------------------------------------

const vset& all_verdicts() {
    static const vset s{AC, WA, TLE, RTE};
    return s;
}

// A rule of the 2025-09 version: every test's verdict in permitted, at least one in required;
// both default to all four verdicts.
struct rule {
    // Left at its defaults, a rule accepts every non-empty set of the four verdicts, so a file
    // rule without overrides changes nothing.
    vset permitted{AC, WA, TLE, RTE}, required{AC, WA, TLE, RTE};
    // With permitted {AC, WA} and required {WA}, a run of {AC} fails for lack of WA, {AC, WA}
    // passes, and {WA, TLE} fails because TLE is not permitted. An empty set is refused, as it
    // holds no required verdict. The inclusion test needs both ranges in the same order, which the
    // sets provide.
    bool accepts(const vset& seen) const {
        return std::includes(permitted.begin(), permitted.end(), seen.begin(), seen.end()) &&
               std::any_of(seen.begin(), seen.end(), [&](verdict v) { return required.count(v); });
    }
};

// The folders' defaults as the format reference lists them (not the code's table).
const std::map<std::string, rule>& reference_folders() {
    // Each entry gives permitted first and required second, following the field order of rule. The
    // accepted folder requires any of the four, and since it permits only AC, a run of AC alone
    // satisfies it.
    static const std::map<std::string, rule> folders = {
        {"accepted", {{AC}, {AC, WA, TLE, RTE}}},
        {"wrong_answer", {{AC, WA}, {WA}}},
        {"time_limit_exceeded", {{AC, TLE}, {TLE}}},
        {"run_time_error", {{AC, RTE}, {RTE}}},
        {"rejected", {{AC, WA, TLE, RTE}, {RTE, TLE, WA}}},
        {"brute_force", {{AC, RTE, TLE}, {RTE, TLE}}},
    };
    return folders;
}

// Whether the folder's defaults plus a file rule holding the overrides judge every possible set
// of verdicts of a run exactly as the expectation does (MLE is RTE in the format). A placement
// with no requirement lifts the folder's requirement by a folder-wide key.
std::string expresses(const suite::placement& pl, const suite::expectation& e) {
    const auto found = reference_folders().find(pl.folder);
    // An unknown folder is returned as a message like any other mismatch, so the caller needs just
    // one comparison with the empty string.
    if (found == reference_folders().end()) return "no folder " + pl.folder;
    rule folder = found->second;
    // Requiring any permitted verdict is the same as requiring nothing, since a run has at least
    // one verdict. For brute_force this turns {RTE, TLE} into {AC, RTE, TLE}, and a run that is
    // all AC gets through.
    if (pl.no_requirement) folder.required = folder.permitted;
    // Folder and file rule must both accept a run, so an override can narrow the folder's rule but
    // not widen it. In rejected, a run of {AC, TLE} meets the folder's requirement and is still
    // refused when the file rule requires WA.
    rule file;
    if (pl.permitted) file.permitted = *pl.permitted;
    if (pl.required) file.required = *pl.required;
    const vset permitted = suite::fold_memory(e.permitted), required = suite::fold_memory(e.required);
    const std::vector<verdict> four{AC, WA, TLE, RTE};
    // The masks 1 to 15 are all the non-empty subsets of the four verdicts, with bit i standing
    // for four[i]. Mask 5 has bits 0 and 2 set and means {AC, TLE}.
    for (int mask = 1; mask < 16; ++mask) {
        vset seen;
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1) seen.insert(four[i]);
        // An expectation with an empty required set demands nothing, so that case is tested
        // separately. In a rule an empty set would refuse every run.
        const bool want = std::includes(permitted.begin(), permitted.end(), seen.begin(), seen.end()) &&
                          (required.empty() || std::any_of(seen.begin(), seen.end(), [&](verdict v) { return required.count(v); }));
        const bool got = folder.accepts(seen) && file.accepts(seen);
        if (want != got)
            return "a run with verdicts " + names(seen) + " is " + (got ? "accepted" : "rejected") + " by " + pl.folder +
                   " + the overrides, but the expectation " + (want ? "accepts" : "rejects") + " it";
    }
    return "";
}

// Each row goes through place once per format. Legacy may have no folder for an expectation, and
// its folder is compared by name only; 2025-09 must place every row, and its placement is also
// checked for meaning by expresses.
TEST(ExportPlacement, FoldersAndOverridesExpressTheExpectation) {
    using F = suite::package_format;
    struct row {
        const char* what;
        vset permitted, required;
        const char* legacy;   // nullptr: no legacy folder
        const char* modern;   // the 2025-09 folder
        bool overrides;       // whether 2025-09 needs a submissions.yaml entry (file or folder key)
    };
    // Rows that end in rejected or brute_force need an override because these folders' defaults
    // are wider than the row or ask for something else. The MLE rows rely on MLE being folded into
    // RTE before the comparison.
    const std::vector<row> rows = {
        {"only AC", {AC}, {}, "accepted", "accepted", false},
        {"AC or WA, WA required", {AC, WA}, {WA}, "wrong_answer", "wrong_answer", false},
        {"AC or TLE, TLE required", {AC, TLE}, {TLE}, "time_limit_exceeded", "time_limit_exceeded", false},
        {"MLE folds into RTE", {AC, MLE}, {MLE}, "run_time_error", "run_time_error", false},
        {"AC, WA or TLE, WA required", {AC, WA, TLE}, {WA}, "wrong_answer", "rejected", true},
        {"AC, RTE or WA, RTE required", {AC, RTE, WA}, {RTE}, "run_time_error", "rejected", true},
        {"AC, TLE or MLE, TLE required", {AC, TLE, MLE}, {TLE}, "time_limit_exceeded", "brute_force", true},
        {"WA or RTE required", {AC, WA, RTE}, {WA, RTE}, nullptr, "rejected", true},
        {"no requirement, AC/TLE/MLE/RTE", {AC, TLE, MLE, RTE}, {}, nullptr, "brute_force", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        suite::expectation e;
        e.permitted = r.permitted;
        e.required = r.required;

        const auto legacy = suite::place(e, F::legacy);
        // The missing folder is part of the expectation: a legacy placement for a row with nullptr
        // is as much a failure as no placement for the others.
        EXPECT_EQ(legacy.has_value(), r.legacy != nullptr);
        if (legacy && r.legacy) {
            EXPECT_EQ(legacy->folder, r.legacy);
            EXPECT_FALSE(legacy->permitted || legacy->required || legacy->no_requirement) << "legacy has no submissions.yaml";
        }

        const auto modern = suite::place(e, F::v2025_09);
        ASSERT_TRUE(modern.has_value());
        EXPECT_EQ(modern->folder, r.modern);
        // The need for overrides is compared on its own, because a superfluous override can leave
        // the meaning unchanged and so would pass expresses.
        EXPECT_EQ(bool(modern->permitted || modern->required || modern->no_requirement), r.overrides);
        EXPECT_EQ(expresses(*modern, e), "") << "in " << modern->folder << " with permitted "
                                             << (modern->permitted ? names(*modern->permitted) : "-") << ", required "
                                             << (modern->required ? names(*modern->required) : "-");
    }
}

// Equal sizes together with a lookup of each folder show that neither table has an entry the other
// lacks. The lookup throws for a name the reference does not know, which fails the test.
TEST(ExportPlacement, FolderTableMatchesTheFormat) {
    ASSERT_EQ(suite::folder_rules().size(), reference_folders().size());
    for (const auto& r : suite::folder_rules()) {
        SCOPED_TRACE(r.folder);
        const auto& ref = reference_folders().at(r.folder);
        EXPECT_EQ(r.permitted, ref.permitted);
        // The code's empty required set means "no requirement", the format's default of all four.
        const vset required = r.required.empty() ? all_verdicts() : r.required;
        EXPECT_EQ(required, ref.required);
    }
}

// ---- Single-file sources ------------------------------------------------------------------

fs::path scratch_base() { return fs::temp_directory_path() / ("suite-export-" + std::to_string(getpid())); }

// The folders of PATH are tried in order and the first executable g++ wins; empty entries are
// passed over. The fixed path is the last resort, and an empty result makes the tests that compile
// skip themselves.
std::string find_gxx() {
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string d; std::getline(dirs, d, ':');)
            if (!d.empty() && access((fs::path(d) / "g++").c_str(), X_OK) == 0) return (fs::path(d) / "g++").string();
    }
    return access("/usr/bin/g++", X_OK) == 0 ? "/usr/bin/g++" : "";
}

// The binary path is filled in even when the build fails, so ok has to be looked at first. The
// diagnostics hold both output streams, which lets a test demand a build without a single message.
struct compiled {
    std::string binary, diagnostics;
    bool ok = false;
};

// Compiles once per distinct source text and flag list; exported programs that are the same in
// both formats are built once.
const compiled& compile(const fs::path& source, const std::vector<std::string>& flags) {
    // The map does not move its elements when it grows, so a returned reference stays valid while
    // further programs are compiled. Callers rely on this when they hold two or three results at
    // once.
    static std::map<std::string, compiled> cache;
    std::string key = support::read_file(source);
    // The zero byte keeps the source text and the flags apart: without it the flags `a`, `b` and
    // the single flag `ab` would give the same key.
    for (const auto& f : flags) key += '\0' + f;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // The entry is made before the path is built, so the map's size already counts it and gives
    // each program its own number: the first demo source becomes `demo-1`. This keeps programs
    // with the same file name apart. A failed build stays cached too and is not tried again.
    compiled& c = cache[key];
    c.binary = (scratch_base() / "bin" / (source.stem().string() + "-" + std::to_string(cache.size()))).string();
    fs::create_directories(fs::path(c.binary).parent_path());
    support::run_options o;
    o.args = {"-O2", "-std=c++20"};
    o.args.insert(o.args.end(), flags.begin(), flags.end());
    o.args.insert(o.args.end(), {source.string(), "-o", c.binary});
    o.wall_limit = 600;
    const auto r = support::run(find_gxx(), "", o);
    c.ok = r.exited(0);
    c.diagnostics = r.out + r.err;
    return c;
}

TEST(ExportSingleSource, InlinesProjectHeadersOnceAndFixesDefinitions) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const fs::path root = scratch_base() / "single";
    fs::remove_all(root);
    write(root / "lib/twice.hpp", "#pragma once\ninline int twice() { return 2; }\n");
    // This header uses A, which is defined nowhere in the tree. It compiles only if the
    // definitions of the source entry stand above the inlined text.
    write(root / "lib/value.hpp", "#pragma once\n#include <cstdio>\n#include \"lib/twice.hpp\"\ninline int value() { return A + twice(); }\n");
    // A root-level namesake: the including file's own folder must win.
    write(root / "local.hpp", "#error the include resolved against the root first\n");
    write(root / "app/local.hpp", "  #  pragma   once\nconstexpr int flag = FLAG;\n");
    // The header twice.hpp arrives once through value.hpp and once as `../lib/twice.hpp`. A merger
    // that remembers files by the written path would inline it twice.
    write(root / "app/main.cpp",
          "#include <cstdio>\n#include \"lib/value.hpp\"\n#include \"local.hpp\"\n#include \"../lib/twice.hpp\"\n"
          "int main() { std::printf(\"%d %d %d\\n\", A, flag, value()); }\n");
    // FLAG has no value and must become 1, as `-DFLAG` would make it on a compiler command line.
    const suite::source_entry e{"demo", (root / "app/main.cpp").string(), {"A=3", "FLAG"}};
    const std::string text = suite::single_source(e, root.string());

    EXPECT_EQ(text.find("#pragma"), std::string::npos) << text;
    // A quoted include that is left over could not be resolved once the file stands alone, whereas
    // system includes have to remain.
    EXPECT_EQ(text.find("#include \""), std::string::npos) << text;
    EXPECT_NE(text.find("#include <cstdio>"), std::string::npos) << text;
    // The first remaining include marks where code begins. The definitions must lie before this
    // position so that all the inlined code sees them.
    const auto first = text.find("inline int twice"), code = text.find("#include");
    EXPECT_NE(first, std::string::npos);
    // The search starts one character after the first hit, so it finds only a second copy. Two
    // copies would define the same function twice.
    EXPECT_EQ(text.find("inline int twice", first + 1), std::string::npos) << "twice.hpp inlined twice:\n" << text;
    for (const char* d : {"#define A 3\n", "#define FLAG 1\n"}) {
        const auto at = text.find(d);
        EXPECT_NE(at, std::string::npos) << d << "\n" << text;
        EXPECT_LT(at, code) << d << " comes after code:\n" << text;
    }

    // Built alone, in a folder without the tree's headers, it behaves as the project build would.
    const fs::path alone = scratch_base() / "alone/demo.cpp";
    write(alone, text);
    // The folder of this file holds none of the tree's headers, so a successful build proves that
    // everything needed is in the text itself.
    const auto& c = compile(alone, {"-Wall", "-Wextra"});
    ASSERT_TRUE(c.ok) << c.diagnostics << "\n" << text;
    const auto run = support::run(c.binary, "");
    ASSERT_TRUE(run.exited(0)) << run.describe();
    // A is 3, flag is FLAG and therefore 1, and value() is A + twice() = 3 + 2 = 5.
    EXPECT_EQ(run.out, "3 1 5\n");

    // A header that cannot be found must stop the merge with an exception and not stay behind in
    // the text.
    write(root / "app/broken.cpp", "#include \"lib/value.hpp\"\n#include \"nowhere.hpp\"\nint main() {}\n");
    EXPECT_THROW(suite::single_source({"broken", (root / "app/broken.cpp").string(), {}}, root.string()), std::runtime_error);
    fs::remove_all(root);
}

// A line holds name, source path and definitions, separated by tabs, with blanks between the
// definitions. An empty line is passed over, and an empty last field means no definitions.
TEST(ExportSingleSource, ReadsTheBuildsTableOfSources) {
    const fs::path dir = scratch_base() / "table";
    write(dir / "sources.txt", "demo\t/src/demo.cpp\tA=3 FLAG\n\ntool\t/src/tool.cpp\t\n");
    const auto table = suite::read_source_table((dir / "sources.txt").string());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].source, "/src/demo.cpp");
    EXPECT_EQ(table[0].definitions, (std::vector<std::string>{"A=3", "FLAG"}));
    EXPECT_TRUE(table[1].definitions.empty());
    ASSERT_NE(suite::find_source(table, "tool"), nullptr);
    EXPECT_EQ(suite::find_source(table, "tool")->source, "/src/tool.cpp");
    EXPECT_EQ(suite::find_source(table, "missing"), nullptr);

    // Here the separator is a blank, so the line has no tab-separated fields and must be refused.
    // An absent file is an error as well and does not count as an empty table.
    write(dir / "bad.txt", "demo /src/demo.cpp\n");
    EXPECT_THROW(suite::read_source_table((dir / "bad.txt").string()), std::runtime_error);
    EXPECT_THROW(suite::read_source_table((dir / "absent.txt").string()), std::runtime_error);
    fs::remove_all(dir);
}

// ---- The exported real packages -----------------------------------------------------------

support::process_outcome cli(const fs::path& root, const std::vector<std::string>& args) {
    // The root and the folder of built programs come before the caller's arguments, so each
    // command runs on the scratch tree that is passed in and with this build's programs.
    support::run_options o;
    o.args = {"--root", root.string(), "--bin", BIN_DIR};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.wall_limit = 3000;
    return support::run(SUITE_EXE, "", o);
}

// A scratch copy of the task's package with its data generated, once per process.
fs::path generated(const std::string& task) {
    // The returned folder is the root shared by all tasks, so callers append the task and
    // `package` to it. The entry is set after a successful run only; after a failure the next
    // caller starts again from a fresh copy.
    static std::map<std::string, fs::path> done;
    if (auto it = done.find(task); it != done.end()) return it->second;
    const fs::path root = scratch_base() / "tasks";
    // Just this task's folder is removed, since the same root may already hold the generated data
    // of others.
    fs::remove_all(root / task);
    fs::create_directories(root / task);
    fs::copy(fs::path(SOURCE_ROOT) / task / "package", root / task / "package", fs::copy_options::recursive);
    const auto gen = cli(root, {"--out", (root / "report").string(), "generate", task});
    if (!gen.exited(0)) throw std::runtime_error("suite generate " + task + ": " + gen.describe() + "\n" + gen.out + gen.err);
    return done[task] = root;
}

// The exported package folder of a task in a format, once per process.
fs::path exported(const std::string& task, const std::string& format) {
    // The export folder is shared by the tasks of one format, and the key joins task and format,
    // so the two formats of a task are kept apart. Tests that ask for the same pair get the same
    // folder and must not change it.
    static std::map<std::string, fs::path> done;
    if (auto it = done.find(task + format); it != done.end()) return it->second;
    const fs::path root = generated(task), out = scratch_base() / ("export-" + format);
    const auto r = cli(root, {"export", task, "--out", out.string(), "--format", format});
    if (!r.exited(0)) throw std::runtime_error("suite export " + task + ": " + r.describe() + "\n" + r.out + r.err);
    return done[task + format] = out / task;
}

// The lead byte tells how many bytes follow, and each of those must start with the bits 10. For
// the bytes C3 A9, C3 >> 5 is 6, so one byte follows, and A9 >> 6 is 2 as required. A byte that
// can start no sequence gives -1.
bool is_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text is refused before its bytes are read: with one
        // byte to follow and i at the last position, i + 1 equals the size.
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

// The names are the top-level keys of the source package's own submissions.yaml, so the list does
// not depend on the export it is compared with.
std::vector<std::string> deliverables(const std::string& task) {
    std::vector<std::string> out;
    for (const auto& [k, v] : suite::yaml::parse_file(std::string(SOURCE_ROOT) + "/" + task + "/package/submissions.yaml").fields)
        out.push_back(k);
    return out;
}

// The single .cpp program directly in a validator folder.
fs::path program_in(const fs::path& dir) {
    // A missing folder, a folder without a program and one with several all give an empty path,
    // which callers have to test before they compile.
    std::vector<fs::path> found;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".cpp") found.push_back(e.path());
    return found.size() == 1 ? found[0] : fs::path();
}

// Compares the exported folder with the package it was made from. An ASSERT in here leaves this
// function but not the calling test, so check_rules still runs after such a failure.
void check_layout(const std::string& task, const std::string& format) {
    SCOPED_TRACE(task + " " + format);
    const bool legacy = format == "legacy";
    const fs::path pkg = exported(task, format);
    // The generated copy is loaded, because the exported inputs are later compared with the data
    // files of its tests.
    const suite::package src = suite::load_package((generated(task) / task / "package").string(), task);

    // Names and text files.
    EXPECT_TRUE(std::regex_match(pkg.filename().string(), std::regex("[a-z0-9]+")));
    // The pattern needs at least two characters and a letter or digit at both ends. It is applied
    // to folders as well as files, so a data group called `1` would fail while `1.in` passes.
    const std::regex name_rule("[A-Za-z0-9][A-Za-z0-9_.-]*[A-Za-z0-9]");
    for (const auto& e : fs::recursive_directory_iterator(pkg)) {
        const std::string rel = e.path().lexically_relative(pkg).generic_string(), name = e.path().filename().string();
        // The leading dot breaks the name rule, so this one file is let through, in the root of a
        // legacy package and nowhere else.
        if (!(legacy && rel == ".timelimit")) {
            EXPECT_TRUE(std::regex_match(name, name_rule)) << rel;
        }
        if (!e.is_regular_file()) continue;
        // The self-tests' bytes are the point (a missing final line feed, a carriage return), also
        // where the generator manifest copies them from.
        if (std::regex_search(rel, std::regex("^(data/|generators/committed/)?(self_tests/)?(invalid_input|valid_output|invalid_output)/")))
            continue;
        const std::string text = support::read_file(e.path());
        EXPECT_TRUE(is_utf8(text)) << rel;
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos) << rel << ": BOM";
        EXPECT_EQ(text.find('\r'), std::string::npos) << rel;
        // An empty file is allowed; any other one must end with a line feed.
        if (!text.empty()) {
            EXPECT_EQ(text.back(), '\n') << rel;
        }
    }

    // problem.yaml and the statement.
    const auto y = suite::yaml::parse_file((pkg / "problem.yaml").string());
    const auto source_yaml = suite::yaml::parse_file(src.dir + "/problem.yaml");
    // A missing key and a value that is no scalar both give the same marker text. This makes it
    // possible to demand absence with an ordinary comparison, as is done for the type of a batch
    // task.
    const auto scalar = [](const suite::yaml::node* n) { return n && n->is_scalar() ? n->text : std::string("<absent>"); };
    EXPECT_NE(scalar(y.find("name")), "<absent>");
    EXPECT_EQ(scalar(y.find("uuid")), scalar(source_yaml.find("uuid")));
    const auto* lim = y.find("limits");
    ASSERT_TRUE(lim && lim->is_mapping());
    EXPECT_NE(scalar(lim->find("memory")), "<absent>");
    // The limit is written as a whole number: converting the floating-point value directly would
    // give `2.000000` where the files hold `2`.
    const std::string seconds = std::to_string(static_cast<int>(src.time_limit()));
    // The two versions keep the same facts in different places. The time limit is a file of its
    // own in legacy and a key under limits in 2025-09, so each branch also checks that the other
    // version's form is absent.
    if (legacy) {
        for (const char* key : {"problem_format_version", "type", "credits"}) EXPECT_EQ(y.find(key), nullptr) << key;
        EXPECT_EQ(lim->find("time_limit"), nullptr);
        EXPECT_EQ(scalar(y.find("validation")), src.interactive ? "custom interactive" : "custom");
        EXPECT_EQ(support::read_file(pkg / ".timelimit"), seconds + "\n");
        EXPECT_EQ(support::read_file(pkg / "problem_statement/problem.en.tex").rfind("\\problemname{", 0), 0u);
    } else {
        EXPECT_EQ(scalar(y.find("problem_format_version")), "2025-09");
        EXPECT_EQ(scalar(lim->find("time_limit")), seconds);
        EXPECT_EQ(scalar(y.find("type")), src.interactive ? "interactive" : "<absent>");
        EXPECT_EQ(y.find("validation"), nullptr);
        EXPECT_FALSE(fs::exists(pkg / ".timelimit"));
        EXPECT_EQ(support::read_file(pkg / "statement/problem.en.tex").rfind("\\problemname{", 0), 0u);
        EXPECT_FALSE(fs::exists(pkg / "statement/problem.en.md")) << "one statement file per language";
    }
    // Many checks below branch on this flag. Tying it to the one interactive task keeps them from
    // silently taking the wrong branch.
    EXPECT_EQ(src.interactive, task == "guess");

    // Data: pairs, only sample/ and secret/ (2025-09 also the self-test folders), one level of
    // groups each with its config.
    std::map<std::string, std::set<std::string>> stems;  // "data/secret/x/1" -> {".in", ".ans"}
    // The search is recursive because secret tests may lie one folder deeper. Files with other
    // endings are ignored. The keys are full paths without the ending and are used again at the
    // end to feed the validators.
    for (const char* part : {"sample", "secret"})
        for (const auto& e : fs::recursive_directory_iterator(pkg / "data" / part))
            if (e.is_regular_file() && (e.path().extension() == ".in" || e.path().extension() == ".ans"))
                stems[(e.path().parent_path() / e.path().stem()).string()].insert(e.path().extension().string());
    for (const auto& [stem, ext] : stems) EXPECT_EQ(ext.size(), 2u) << stem << " is not paired";
    // The pair count must match the source's tests, so the export neither loses a test nor invents
    // one.
    EXPECT_EQ(stems.size(), src.tests.size());
    for (const auto& e : fs::directory_iterator(pkg / "data")) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "sample" || n == "secret" ||
                    (!legacy && (n == "invalid_input" || (!src.interactive && (n == "valid_output" || n == "invalid_output")))))
            << "data/" << n;
    }
    // Every self-test is carried: 2025-09 in data/ (outputs only for a batch task), legacy in self_tests/.
    EXPECT_FALSE(src.self_tests.empty()) << task;
    for (const auto& t : src.self_tests) {
        // The kinds other than invalid_input come with a team output, which has no use as a fixed
        // file when the task is a dialogue.
        const bool output = t.kind != "invalid_input";
        const fs::path at = pkg / (legacy ? "self_tests" : "data") / t.kind / (t.name + ".in");
        // In legacy every self-test is present. In 2025-09 an output self-test of the interactive
        // task must be absent, and everything else must be there.
        EXPECT_EQ(fs::exists(at), legacy || !output || !src.interactive) << at;
        if (!fs::exists(at)) continue;
        EXPECT_EQ(support::read_file(at), support::read_file(src.self_test_stem(t) + ".in")) << at;
        if (output) {
            EXPECT_TRUE(fs::exists(fs::path(at).replace_extension(".out"))) << at;
        }
    }
    const std::string group_config = legacy ? "testdata.yaml" : "test_group.yaml";
    // Validator arguments belong to a group's config, so a single test with arguments means that
    // all the secret tests are placed in group folders.
    const bool grouped = std::any_of(src.tests.begin(), src.tests.end(), [](const auto& t) { return !t.args.empty(); });
    std::size_t samples = 0, secrets = 0;
    for (const auto& t : src.tests) {
        // A test called `secret/3` has the base name `3`, which stays the file name even when a
        // group folder is put in between.
        const std::string base = t.name.substr(t.name.find('/') + 1);
        fs::path in = pkg / "data" / (t.name + ".in");
        if (t.name.rfind("secret/", 0) == 0 && grouped) {
            // The group's folder name is not known here, so the test is looked for in each of
            // them. Exactly one hit is required, since two would mean a duplicated test and none a
            // lost one.
            std::vector<fs::path> hits;
            for (const auto& g : fs::directory_iterator(pkg / "data/secret"))
                if (fs::exists(g.path() / (base + ".in"))) hits.push_back(g.path() / (base + ".in"));
            ASSERT_EQ(hits.size(), 1u) << t.name;
            in = hits[0];
            // The group's validator arguments are the test's.
            const auto cfg = suite::yaml::parse_file((in.parent_path() / group_config).string());
            std::vector<std::string> args;
            // Legacy keeps the arguments as one string that is split into words, while 2025-09 has
            // a list with one item per argument. If the key is missing, args stays empty, which is
            // right for a test without arguments.
            if (legacy) {
                const auto* f = cfg.find("output_validator_flags");
                if (f && f->is_scalar()) args = suite::split_words(f->text);
            } else if (const auto* a = cfg.find("output_validator_args"); a && a->is_sequence())
                for (const auto& i : a->items) args.push_back(i.text);
            EXPECT_EQ(args, t.args) << t.name;
        }
        ASSERT_TRUE(fs::exists(in)) << t.name;
        // Equal bytes show that moving a test into a group did not mix it up with another.
        EXPECT_EQ(support::read_file(in), support::read_file(src.input(t))) << t.name;
        (t.name.rfind("sample/", 0) == 0 ? samples : secrets)++;
    }
    EXPECT_GT(samples, 0u);
    EXPECT_GT(secrets, 0u);
    // Tests are either all in groups or all directly in secret/. With groups, a loose file is an
    // error, and a group needs its config and at least one input.
    for (const auto& e : fs::directory_iterator(pkg / "data/secret"))
        if (e.is_directory()) {
            EXPECT_TRUE(grouped) << e.path();
            EXPECT_TRUE(fs::exists(e.path() / group_config)) << e.path();
            bool any = false;
            for (const auto& f : fs::directory_iterator(e.path())) any = any || f.path().extension() == ".in";
            EXPECT_TRUE(any) << e.path() << " is an empty group";
        } else if (grouped) {
            ADD_FAILURE() << e.path() << ": cases beside groups";
        }

    // Validators.
    const fs::path input_validator = program_in(pkg / "input_validators");
    const fs::path output_validator = program_in(pkg / (legacy ? "output_validators" : "output_validator"));
    EXPECT_FALSE(input_validator.empty());
    EXPECT_FALSE(output_validator.empty());
    // The folder is plural in legacy and singular in 2025-09. Having the other version's name as
    // well would leave two output validators in the package.
    EXPECT_FALSE(fs::exists(pkg / (legacy ? "output_validator" : "output_validators")));

    // Submissions: each deliverable once, in a folder of this version.
    const std::set<std::string> folders = legacy
        ? std::set<std::string>{"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"}
        : std::set<std::string>{"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error", "rejected", "brute_force"};
    // Maps a program's name to every folder it was found in, so a program that was placed twice
    // shows up with two entries.
    std::map<std::string, std::vector<std::string>> where;
    for (const auto& f : fs::directory_iterator(pkg / "submissions")) {
        if (!f.is_directory()) continue;
        EXPECT_TRUE(folders.count(f.path().filename().string())) << f.path();
        for (const auto& s : fs::directory_iterator(f.path())) where[s.path().stem().string()].push_back(f.path().filename().string());
    }
    // Legacy has no folder for some expectations, and notes.md then lists the programs left out.
    // Without such a line the string stays empty and no name is found in it.
    std::string notes_line;
    {
        std::istringstream notes(support::read_file(pkg / "notes.md"));
        for (std::string line; std::getline(notes, line);)
            if (line.rfind("- Not in submissions/", 0) == 0) notes_line = line;
    }
    const auto wanted = deliverables(task);
    for (const auto& d : wanted) {
        // The backquotes around the name prevent a match inside a longer one: `guess` does not
        // match `guess_fast`.
        const bool left_out = notes_line.find("`" + d + "`") != std::string::npos;
        EXPECT_FALSE(left_out && !legacy) << d << " is left out of the 2025-09 export";
        EXPECT_EQ(where[d].size(), left_out ? 0u : 1u) << d;
    }
    // The reverse direction: whatever lies in the folders must also be a known deliverable.
    for (const auto& [name, in] : where)
        EXPECT_NE(std::find(wanted.begin(), wanted.end(), name), wanted.end()) << name << " is not a deliverable";
    if (legacy) {
        EXPECT_FALSE(fs::exists(pkg / "submissions/submissions.yaml"));
    } else if (fs::exists(pkg / "submissions/submissions.yaml")) {
        // A key names a file or a folder relative to submissions/. One without a target would be a
        // rule that applies to nothing.
        for (const auto& [key, body] : suite::yaml::parse_file((pkg / "submissions/submissions.yaml").string()).fields)
            EXPECT_TRUE(fs::exists(pkg / "submissions" / key)) << key;
    }

    // Read back, each deliverable keeps its expectation (legacy: a final verdict it requires).
    try {
        // An exception while reading is turned into a test failure, so the validators below are
        // still built and run.
        const suite::package back = suite::load_exported(pkg.string());
        for (const auto& [name, e] : src.solutions) {
            const auto* got = back.find_solution(name);
            if (!got) {
                // Legacy may lack a program that had no folder. In 2025-09 a missing one is an
                // error.
                EXPECT_TRUE(legacy) << name << " is not read back";
                continue;
            }
            const vset permitted = suite::fold_memory(e.permitted), required = suite::fold_memory(e.required);
            if (legacy) {
                ASSERT_TRUE(got->final_verdict) << name;
                const verdict final = *got->final_verdict;
                // Legacy passes on a single final verdict. AC is right only when nothing but AC is
                // permitted; any other verdict must be the whole required set, such as WA for an
                // expectation that requires {WA}.
                EXPECT_TRUE(final == AC ? permitted == vset{AC} : required == vset{final}) << name;
                continue;
            }
            EXPECT_EQ(names(suite::fold_memory(got->permitted)), names(permitted)) << name;
            const vset back_required = suite::fold_memory(got->required);
            // The format may write "no requirement" as a full set. With {AC, TLE, RTE} permitted,
            // reading back all four verdicts as required is fine, because any permitted run
            // contains one of them.
            if (required.empty())  // no requirement: whatever is read back must hold on every permitted run
                EXPECT_TRUE(back_required.empty() || std::includes(back_required.begin(), back_required.end(),
                                                                   permitted.begin(), permitted.end()))
                    << name << " reads back required " << names(back_required);
            else
                EXPECT_EQ(names(back_required), names(required)) << name;
        }
    } catch (const std::exception& ex) {
        ADD_FAILURE() << "reading the export back: " << ex.what();
    }

    // The validators build cleanly and accept the exported data.
    if (input_validator.empty() || output_validator.empty()) return;
    const auto& iv = compile(input_validator, {"-Wall", "-Wextra"});
    const auto& ov = compile(output_validator, {"-Wall", "-Wextra"});
    ASSERT_TRUE(iv.ok) << iv.diagnostics;
    ASSERT_TRUE(ov.ok) << ov.diagnostics;
    // The empty text demands that the validators compile without a warning, which ok alone would
    // not show.
    EXPECT_EQ(iv.diagnostics, "");
    EXPECT_EQ(ov.diagnostics, "");
    // Appending an empty name ends the path with a slash, so a validator that simply joins a file
    // name to its argument still writes inside the folder.
    const fs::path feedback = scratch_base() / "feedback" / "";
    fs::create_directories(feedback);
    for (const auto& [stem, ext] : stems) {
        const std::string in = stem + ".in", ans = stem + ".ans";
        support::run_options o;
        o.wall_limit = 120;
        // The input validator reads the test from standard input, and exit code 42 is the format's
        // sign for acceptance.
        const auto v = support::run(iv.binary, support::read_file(in), o);
        EXPECT_TRUE(v.exited(42)) << in << ": " << v.describe() << " " << v.err;
        // An interactive judge needs a partner to talk to, so an answer file cannot take the place
        // of the team's output.
        if (src.interactive) continue;
        o.args = {in, ans, feedback.string()};
        // The judge's own answer is given as if a team had printed it. A validator that refuses it
        // would make the test unsolvable.
        const auto c = support::run(ov.binary, support::read_file(ans), o);
        EXPECT_TRUE(c.exited(42)) << ans << " as team output: " << c.describe() << " " << support::read_file(feedback / "judgemessage.txt");
    }
}

// ---- Rules the external verifiers hold the exports to ---------------------------------------

std::vector<fs::path> files_ending(const fs::path& dir, const std::string& suffix) {
    // The suffix is compared with the whole file name because it may be a full name such as
    // `test_group.yaml`, which a comparison of extensions could not match.
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    return out;
}

// `>` marks what the submission sends, `<` what the judge sends, the message right after the
// mark: the exported judge, given the `>` lines, answers with exactly the `<` lines.
std::string interaction_arrows(const fs::path& pkg, bool legacy) {
    std::string faults;
    for (const auto& file : files_ending(pkg / "data", ".interaction")) {
        // The recorded dialogue is split into the two sides. A line `<5 3` adds `5 3` and a line
        // feed to the judge's side, and a `>` line does the same for the submission.
        std::string from_submission, from_judge;
        std::istringstream in(support::read_file(file));
        for (std::string l; std::getline(in, l);) {
            if (l.size() < 2 || (l[0] != '<' && l[0] != '>') || l[1] == ' ') faults += file.string() + ": line `" + l + "`\n";
            (l[0] == '>' ? from_submission : from_judge) += l.substr(1) + "\n";
        }
        // Asking for the judge inside the loop costs little, since compile returns the earlier
        // build from the second sample on.
        const auto& judge = compile(program_in(pkg / (legacy ? "output_validators" : "output_validator")), {});
        if (!judge.ok) return "the judge does not build: " + judge.diagnostics;
        const fs::path feedback = scratch_base() / "feedback-arrows" / "";
        fs::create_directories(feedback);
        support::run_options o;
        o.args = {fs::path(file).replace_extension(".in").string(), fs::path(file).replace_extension(".ans").string(),
                  feedback.string()};
        // All of the submission's lines are given at once as standard input. This works because
        // the record already holds them, so nobody has to wait for the judge's replies.
        const auto r = support::run(judge.binary, from_submission, o);
        // The right text with another exit code is a failure too: the recorded sample has to be an
        // accepted run.
        if (!r.exited(42) || r.out != from_judge)
            faults += file.string() + ": the judge answers the `>` lines with\n" + r.out + "(" + r.describe() + ")\n";
    }
    return faults;
}

// Every output-validator argument is a quoted string: a plain 11 is an integer to a YAML reader,
// and the format takes a list of strings only.
std::string string_arguments(const fs::path& pkg, bool legacy) {
    if (legacy) return "";
    std::string faults;
    // The whole file must match, so it can hold nothing but this line. `["11"]` and the empty list
    // `[]` pass, while `[11]` does not.
    const std::regex quoted_list(R"(output_validator_args: \[("[^"\\]*"(, "[^"\\]*")*)?\]\n)");
    for (const auto& file : files_ending(pkg / "data", "test_group.yaml"))
        if (const std::string text = support::read_file(file); !std::regex_match(text, quoted_list)) faults += file.string() + ": " + text;
    return faults;
}

// A 2025-09 sample shown as a dialogue has the files contestants download beside it: the
// sample's own input and answer. Legacy has no such files.
std::string download_files(const fs::path& pkg, bool legacy) {
    std::string faults;
    for (const auto& file : files_ending(pkg / "data", ".interaction"))
        for (const char* ext : {".in", ".ans"}) {
            // The new ending replaces the old one: `1.interaction` leads to `1.in.download` and
            // `1.ans.download`.
            const fs::path download = fs::path(file).replace_extension(std::string(ext) + ".download");
            if (legacy ? fs::exists(download)
                       : !fs::exists(download) ||
                             support::read_file(download) != support::read_file(fs::path(file).replace_extension(ext)))
                faults += download.string() + (legacy ? ": present\n" : ": missing or not the sample's file\n");
        }
    // The loop looks only beside dialogue samples, so this extra search finds download files
    // anywhere else in a legacy package.
    if (legacy && !files_ending(pkg / "data", ".download").empty()) faults += "download files in a legacy package\n";
    return faults;
}

// A rule that says `required` says `permitted` too: a folder key replaces the folder's whole
// default entry in some tools, and an absent `permitted` is then all four verdicts.
std::string explicit_permitted(const fs::path& pkg, bool) {
    // Without this file there are no overrides and so nothing to check.
    const fs::path file = pkg / "submissions/submissions.yaml";
    if (!fs::exists(file)) return "";
    std::string faults;
    for (const auto& [key, body] : suite::yaml::parse_file(file.string()).fields)
        if (body.find("required") && !body.find("permitted")) faults += key + ": required without permitted\n";
    return faults;
}

void check_rules(const std::string& task, const std::string& format) {
    // The rules share one signature, which is why each takes the format flag even if it ignores
    // it. A rule returns a description of what it found, or an empty string. To add one, write
    // such a function and give it a row here.
    const struct {
        const char* rule;
        std::string (*check)(const fs::path&, bool);
    } rules[] = {
        {"interaction arrows", interaction_arrows},
        {"string validator arguments", string_arguments},
        {"download files beside dialogue samples", download_files},
        {"explicit permitted", explicit_permitted},
    };
    const fs::path pkg = exported(task, format);
    for (const auto& r : rules) EXPECT_EQ(r.check(pkg, format == "legacy"), "") << task << " " << format << ": " << r.rule;
}

class ExportLayout : public testing::TestWithParam<std::string> {};

// Both formats are checked from the same generated data, so the two exports differ by format
// alone. Exports and builds are cached, which keeps the second test on this class cheap.
TEST_P(ExportLayout, BothFormatsFollowThePackageRules) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string task = GetParam();
    if (!fs::exists(fs::path(SOURCE_ROOT) / task / "package/generators/generators.yaml") && !fs::exists(fs::path(SOURCE_ROOT) / task / "package/tests.yaml"))
        GTEST_SKIP() << task << " has no manifest";
    for (const char* format : {"legacy", "2025-09"}) {
        check_layout(task, format);
        check_rules(task, format);
    }
}

// The 2025-09 export's generators/generators.yaml makes its data again: its secret tests removed,
// `suite generate` on the export brings back every file of data/ with the same bytes (the
// format's tools do the same from this manifest).
TEST_P(ExportLayout, ManifestMakesTheExportedDataAgain) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string task = GetParam();
    if (!fs::exists(fs::path(SOURCE_ROOT) / task / "package/generators/generators.yaml") && !fs::exists(fs::path(SOURCE_ROOT) / task / "package/tests.yaml"))
        GTEST_SKIP() << task << " has no manifest";
    // The work is done on a copy, because the exported folder is shared with other tests. The
    // copy's last folder keeps the task's name and sits in a parent of its own, which can be
    // removed as a whole.
    const fs::path pkg = exported(task, "2025-09"), copy = scratch_base() / ("regenerated-" + task) / task;
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy.parent_path());
    fs::copy(pkg, copy, fs::copy_options::recursive);
    // Only the secret tests are deleted; everything else in data/ stays in the copy and must still
    // be unchanged after the run.
    fs::remove_all(copy / "data/secret");
    const auto r = cli(generated(task), {"generate", copy.string(), "--out", (copy.parent_path() / "out").string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    // A run that prints this message fails even if all the files agree.
    EXPECT_EQ(r.out.find("not from the manifest"), std::string::npos) << r.out;
    std::map<std::string, std::string> want, got;
    // One loop fills both maps, with paths relative to each package root, so the same file has the
    // same key on both sides.
    for (auto [from, into] : {std::pair{pkg, &want}, std::pair{copy, &got}})
        for (const auto& e : fs::recursive_directory_iterator(from / "data"))
            if (e.is_regular_file()) (*into)[e.path().lexically_relative(from).generic_string()] = support::read_file(e.path());
    // Equal counts plus a match for each wanted file rule out extra files as well as missing or
    // changed ones.
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [file, text] : want) EXPECT_TRUE(got.count(file) && got[file] == text) << file;
    fs::remove_all(copy.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Tasks, ExportLayout, testing::ValuesIn(suite::default_tasks()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// A title and a validator argument that YAML must quote or escape read back unchanged from the
// written problem.yaml and group config, in both formats. Legacy keeps a group's arguments as
// one string of words, so there they read back as the words of the joined arguments.
TEST(ExportYaml, AwkwardStringsReadBackUnchanged) {
    // The strings go in through an altered package in memory and are read back from the written
    // files, so writing and reading are tested together.
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const suite::package source = suite::load_package((generated("guess") / "guess/package").string(), "guess");
    const auto first_secret = std::find_if(source.tests.begin(), source.tests.end(),
                                           [](const auto& t) { return t.name.rfind("secret/", 0) == 0; });
    ASSERT_NE(first_secret, source.tests.end());
    // The slash stays in the name: `/3` matches the end of a longer path with a group in it, but
    // not a test called `13`.
    const std::string base = first_secret->name.substr(first_secret->name.find('/'));
    // Each string is one that plain YAML would read differently: as a comment, a list, a boolean,
    // with its outer blanks cut off, or broken at a line feed or control character.
    const std::vector<std::string> strings = {
        "colon: space # hash", "- leading dash", "line\nbreak", "tab\there",   "quote \" and backslash \\",
        "bell \x07 control",   "[not, a, list]",  "true",        "unicode é ✓", " outer spaces ",
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(testing::PrintToString(s));
        suite::package p = source;
        p.title = s;
        // The iterator points into source, while p is a copy, so the position is carried over as
        // an index.
        const std::size_t k = static_cast<std::size_t>(first_secret - source.tests.begin());
        // The second argument shows that the first one ended where it should and did not swallow
        // its neighbour.
        p.tests[k].args = {s, "plain"};
        for (const auto f : {suite::package_format::legacy, suite::package_format::v2025_09}) {
            const suite::format_traits& ft = suite::traits(f);
            SCOPED_TRACE(ft.name);
            const fs::path out = scratch_base() / "awkward" / ft.name;
            // An exception fails this string in this format, and the loops go on to the remaining
            // ones.
            try {
                suite::export_package(p, {SOURCE_ROOT, BIN_DIR, out.string(), f});
                const auto doc = suite::yaml::parse_file((out / "guess/problem.yaml").string());
                ASSERT_TRUE(doc.find("name") && doc.find("name")->is_scalar());
                // The raw document is compared first and the loaded package after it, which tells
                // an error in the written file from one in the loading.
                EXPECT_EQ(doc.find("name")->text, s);
                const suite::package back = suite::load_exported((out / "guess").string());
                EXPECT_EQ(back.title, s);
                const auto t = std::find_if(back.tests.begin(), back.tests.end(), [&](const auto& t) {
                    return t.name.size() > base.size() && t.name.compare(t.name.size() - base.size(), base.size(), base) == 0;
                });
                ASSERT_NE(t, back.tests.end());
                EXPECT_EQ(t->args, ft.group_args_list ? p.tests[k].args : suite::split_words(s + " plain"));
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

// The two front-swap variants that seed from the clock unless RND_SEED is fixed: with one seed,
// the exported single file and the project's own build must play every test identically.
class ExportClockSeeded : public testing::TestWithParam<std::string> {};

// Both programs play against the same judge, inputs and arguments with the same seed, so a
// difference can come only from the source text or its definitions.
TEST_P(ExportClockSeeded, ExportedFileBehavesAsTheProjectSource) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string name = GetParam();
    const auto table = suite::read_source_table(std::string(BUILD_DIR) + "/sources.txt");
    const auto* entry = suite::find_source(table, name);
    ASSERT_NE(entry, nullptr);
    // At least two definitions must be listed, otherwise this test would not show that build
    // constants reach the exported file.
    ASSERT_GT(entry->definitions.size(), 1u) << "the shuffling threshold is a build constant";

    const fs::path pkg = exported("guess", "2025-09");
    std::vector<fs::path> hits;
    // The file is searched for in all the folders, since where it belongs is checked elsewhere.
    for (const auto& e : fs::recursive_directory_iterator(pkg / "submissions"))
        if (e.path().filename() == name + ".cpp") hits.push_back(e.path());
    ASSERT_EQ(hits.size(), 1u);
    // The export gets nothing but the seed, because its definitions are written into the file. The
    // project source needs the include root and each definition as a flag to be the same program.
    const auto& from_export = compile(hits[0], {"-DRND_SEED=12345"});
    std::vector<std::string> flags{"-I", SOURCE_ROOT, "-DRND_SEED=12345"};
    for (const auto& d : entry->definitions) flags.push_back("-D" + d);
    const auto& from_project = compile(entry->source, flags);
    const auto& judge = compile(program_in(pkg / "output_validator"), {});
    ASSERT_TRUE(from_export.ok) << from_export.diagnostics;
    ASSERT_TRUE(from_project.ok) << from_project.diagnostics;
    ASSERT_TRUE(judge.ok) << judge.diagnostics;

    const suite::package src = suite::load_package((generated("guess") / "guess/package").string(), "guess");
    for (const auto& t : src.tests) {
        SCOPED_TRACE(t.name);
        support::dialogue_options o;
        o.input = support::read_file(src.input(t));
        o.answer = support::read_file(src.answer(t));
        o.judge_args = t.args;
        o.wall_limit = 60;
        const auto a = support::dialogue(from_export.binary, judge.binary, o);
        const auto b = support::dialogue(from_project.binary, judge.binary, o);
        // A failure ends both processes almost together, so WA and RTE may swap, and the kill may
        // cut the output short: a failed dialogue's outputs must agree as far as both go.
        const bool won = a.outcome == support::verdict::AC;
        EXPECT_EQ(won, b.outcome == support::verdict::AC) << a.describe() << "\n" << b.describe();
        EXPECT_FALSE(a.transcript_truncated);
        const std::string x = a.solution_output(), y = b.solution_output();
        // After a win the outputs must be identical, and a mismatch prints the sizes in place of
        // the whole texts. After a failure `abc` and `ab` still agree, since just the first two
        // characters are compared.
        if (won) EXPECT_TRUE(x == y) << "outputs differ (" << x.size() << " and " << y.size() << " bytes)";
        else EXPECT_EQ(x.compare(0, std::min(x.size(), y.size()), y, 0, std::min(x.size(), y.size())), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ExportClockSeeded,
                         testing::Values("guess_front_swap_shuffled", "guess_front_swap_repeat"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// The caches above hand out paths for the whole life of the process, so the scratch folder may go
// only after the last test. Its name contains the process number, so this does not touch the files
// of another run.
class Cleanup : public testing::Environment {
    void TearDown() override { fs::remove_all(scratch_base()); }
};
// The initialiser runs before main, which registers the clean-up before any test starts.
// GoogleTest takes ownership of the object and deletes it.
const auto* cleanup = testing::AddGlobalTestEnvironment(new Cleanup);

}  // namespace
