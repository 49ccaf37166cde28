// Layout detection, the 2023-07 draft, problem.yaml constants, contest folders and `suite new`:
// tables of small packages read in process, and fixture packages run by the suite binary, each
// verdict read back from report.json.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/package/constants.hpp"
#include "suite/package/contest.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;

using suite_testing::put;
using suite_testing::report_of;

fs::path scratch(const std::string& what) { return suite_testing::fresh_folder("suite-contest-" + what); }

// The suite with the repository as its root, as a task author runs it.
support::process_outcome suite_cmd(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--root", SOURCE_ROOT};
    all.insert(all.end(), args.begin(), args.end());
    return suite_testing::run_suite(all);
}

// task -> solution -> test -> verdict.
std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> verdicts(const nlohmann::json& report) {
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> out;
    for (const auto& task : report.at("tasks"))
        for (const auto& r : task.at("runs")) out[task.at("task")][r.at("solution")][r.at("test")] = r.at("verdict");
    return out;
}

TEST(Layout, ToldByTheFormatsFoldersNotByAMissingManifest) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool open_format;
    } rows[] = {
        {"the suite's layout", {"problem.yaml", "tests.yaml", "submissions.yaml", "statement/problem.en.md"}, false},
        {"a stray tests.yaml beside submissions/", {"problem.yaml", "tests.yaml", "submissions/accepted/a.cpp"}, true},
        {"no submissions/, an input validator", {"problem.yaml", "input_validators/v.cpp", "data/sample/1.in"}, true},
        {"only an output validator", {"problem.yaml", "tests.yaml", "output_validator/check.cpp"}, true},
        {"the suite's layout naming the version", {"problem.yaml:problem_format_version: 2025-09\n", "tests.yaml"}, false},
        {"data alone", {"problem.yaml", "data/secret/1.in"}, true},
        {"no problem.yaml", {"submissions/accepted/a.cpp"}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path dir = scratch("layout") / "demo";
        for (const auto& f : r.files) {
            const auto colon = f.find(':');
            put(dir / f.substr(0, colon), colon == std::string::npos ? "name: Demo\n" : f.substr(colon + 1));
        }
        EXPECT_EQ(suite::is_exported_package(dir.string()), r.open_format);
    }
}

// A package of the suite's layout given by its path is named by its folder: <task>/package, or a
// contest's problem folder itself, so that its deliverables (<task>_...) are found.
TEST(Layout, APathNamesItsTask) {
    const fs::path root = scratch("names");
    for (const auto& dir : {root / "overlap/package", root / "cup/overlap"}) {
        fs::create_directories(dir);
        fs::copy(fs::path(SOURCE_ROOT) / "overlap/package", dir, fs::copy_options::recursive);
        EXPECT_EQ(suite::load_package(dir.string(), dir.string()).task, "overlap") << dir;
    }
    fs::remove_all(root);
}

TEST(Constants, PutInWhereTheyAreNamed) {
    const suite::constant_table c = suite::read_constants(
        suite::yaml::parse("max_n: 1000\nbig: {value: 1000000, tex: '10^6'}\nword: some text\n"), "problem.yaml");
    const struct {
        const char* in;
        const char* braces;  // {{...}} substituted
        const char* latex;   // \constant{...} substituted
    } rows[] = {
        {"n <= {{max_n}};", "n <= 1000;", "n <= {{max_n}};"},
        {"{{big}} {{big.value}} {{big.tex}}", "1000000 1000000 10^6", "{{big}} {{big.value}} {{big.tex}}"},
        {"{{nextsample}} {{other}} {{big.none}}", "{{nextsample}} {{other}} {{big.none}}", "{{nextsample}} {{other}} {{big.none}}"},
        {"{{{max_n}}}", "{1000}", "{{{max_n}}}"},
        {"open {{max_n", "open {{max_n", "open {{max_n"},
        {"$k \\le \\constant{big.tex}$, \\constant{word}", "$k \\le \\constant{big.tex}$, \\constant{word}", "$k \\le 10^6$, some text"},
        {"\\constant{nope} \\constant{", "\\constant{nope} \\constant{", "\\constant{nope} \\constant{"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(suite::substitute_constants(r.in, c), r.braces) << r.in;
        EXPECT_EQ(suite::substitute_latex_constants(r.in, c), r.latex) << r.in;
    }
    for (const char* bad : {"[1, 2]", "1x: 3", "k: {tex: '10^6'}", "k: [1]", "k: {value: 1, bad-name: 2}"})
        EXPECT_THROW(suite::read_constants(suite::yaml::parse(bad), "problem.yaml"), std::runtime_error) << bad;
}

// One task in three packages: 2025-09 with its numbers written out, the 2023-07 draft (its group
// arguments in testdata.yaml; a test_group.yaml there is not read, and its bound would reject
// secret/2), and 2025-09 with the bound as a constant in the validators, the group's arguments
// and the statement. Judged alike, test by test; the constant's statement says the number.
TEST(DraftAndConstants, JudgedLikeThePlainPackage) {
    const fs::path root = scratch("alike");
    std::map<std::string, std::map<std::string, std::string>> first;
    for (const char* pkg : {"twice2025", "twice2023", "twiceconst"}) {
        SCOPED_TRACE(pkg);
        fs::copy(fs::path(FIXTURE_DIR) / "formats" / pkg, root / pkg, fs::copy_options::recursive);
        const fs::path out = root / ("out-" + std::string(pkg));
        const auto r = suite_cmd({"run", (root / pkg).string(), "--out", out.string()});
        EXPECT_TRUE(r.exited(0)) << r.out << r.err;
        const auto got = verdicts(report_of(out));
        ASSERT_EQ(got.size(), 1u) << r.out << r.err;
        const auto& runs = got.begin()->second;
        EXPECT_EQ(runs.at("plus").at("secret/3"), "AC");
        EXPECT_EQ(runs.at("plus").at("secret/2"), "WA");
        if (first.empty()) first = runs;
        EXPECT_EQ(runs, first);
    }
    const auto r = suite_cmd({"statement", (root / "twiceconst").string(), "--out", (root / "out-statement").string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    const std::string page = support::read_file((root / "out-statement/statements/twiceconst.html").string());
    EXPECT_NE(page.find("1000"), std::string::npos);
    EXPECT_EQ(page.find("max_n"), std::string::npos);
    fs::remove_all(root);
}

}  // namespace

// ---- `suite new` ------------------------------------------------------------------------------

// The new problem runs at once with every expectation met, its data is what its manifest's
// commands make (the generator and the accepted solution built here, their outputs compared with
// data/), and a second problem of the same name is refused, leaving the first as it was.
TEST(NewProblem, RunsAtOnceAndItsDataIsItsManifests) {
    const fs::path root = scratch("new");
    auto r = suite_cmd({"new", "sumup", "--dir", root.string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    const fs::path pkg = root / "sumup";
    // `suite generate` makes the shipped tests again from the manifest, byte for byte; a second
    // one finds nothing to do.
    std::map<std::string, std::string> shipped;
    for (const auto& e : fs::recursive_directory_iterator(pkg / "data"))
        if (e.is_regular_file()) shipped[e.path().lexically_relative(pkg).string()] = support::read_file(e.path().string());
    fs::remove_all(pkg / "data/secret");
    r = suite_cmd({"generate", pkg.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    for (const auto& [file, text] : shipped) EXPECT_EQ(support::read_file((pkg / file).string()), text) << file;
    r = suite_cmd({"generate", pkg.string(), "--out", (root / "out").string()});
    EXPECT_NE(r.out.find("all up to date, nothing generated"), std::string::npos) << r.out;
    r = suite_cmd({"run", pkg.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("expectations: 1 of 1 met"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    const auto got = verdicts(report_of(root / "out"));
    ASSERT_EQ(got.at("sumup").at("solution").size(), 4u);

    for (const char* program : {"generators/gen.cpp", "submissions/accepted/solution.cpp"}) {
        support::run_options o;
        o.args = {"-O2", "-std=c++20", "-o", (root / fs::path(program).stem()).string(), (pkg / program).string()};
        ASSERT_TRUE(support::run("/usr/bin/g++", "", o).exited(0)) << program;
    }
    const suite::yaml::node manifest = suite::yaml::parse_file((pkg / "generators/generators.yaml").string());
    const suite::yaml::node& secret = *manifest.find("data")->find("secret")->find("data");
    int generated = 0;
    for (const auto& [name, entry] : secret.fields) {
        SCOPED_TRACE(name);
        std::string in;
        if (const auto* text = entry.find("in")) in = text->text;
        if (const auto* cmd = entry.find("generate")) {
            std::vector<std::string> words = suite::split_words(cmd->text);
            ASSERT_EQ(words.at(0), "gen.cpp");
            support::run_options o;
            o.args.assign(words.begin() + 1, words.end());
            const auto g = support::run((root / "gen").string(), "", o);
            ASSERT_TRUE(g.exited(0));
            in = g.out;
            ++generated;
        }
        EXPECT_EQ(support::read_file((pkg / "data/secret" / (name + ".in")).string()), in);
        EXPECT_EQ(support::read_file((pkg / "data/secret" / (name + ".ans")).string()), support::run((root / "solution").string(), in).out);
    }
    EXPECT_EQ(generated, 2);

    const std::string before = support::read_file((pkg / "problem.yaml").string());
    r = suite_cmd({"new", "sumup", "--dir", root.string()});
    EXPECT_FALSE(r.exited(0));
    EXPECT_NE(r.err.find("exists; not overwriting it"), std::string::npos) << r.err;
    EXPECT_EQ(support::read_file((pkg / "problem.yaml").string()), before);
    for (const char* bad : {"Sum", "sum-up", "../x", ""}) {
        r = suite_cmd({"new", bad, "--dir", root.string()});
        EXPECT_TRUE(r.exited(2)) << bad << r.err;
    }
    fs::remove_all(root);
}

// ---- Contest folders ----------------------------------------------------------------------------

// A contest of three problems in problems.yaml's order (not the folders'), one of them refused:
// `run` judges the other two in one matrix and prints one summary line per problem, `statement`
// writes the problem set in that order, `export` writes every problem, and the exported folder
// (no contest.yaml, problems in name order) runs as a contest again, its constants put in.
TEST(Contest, EveryProblemInOrderWithOneSummary) {
    const fs::path root = scratch("cup");
    const fs::path cup = root / "cup";
    for (const char* pkg : {"twiceconst", "twice2025"})
        fs::create_directories(cup / pkg), fs::copy(fs::path(FIXTURE_DIR) / "formats" / pkg, cup / pkg, fs::copy_options::recursive);
    // The third is a draft of the format that the suite does not read.
    fs::create_directories(cup / "draft");
    fs::copy(fs::path(FIXTURE_DIR) / "formats/twice2025", cup / "draft", fs::copy_options::recursive);
    put(cup / "draft/problem.yaml", "problem_format_version: 2024-05-draft\nname: Draft\nlimits: {time_limit: 1}\n");
    put(cup / "contest.yaml", "name: Trial Cup\nsubtitle: three problems\nduration: '5:00:00'\n");
    put(cup / "problems.yaml", "- {id: twiceconst, label: X, rgb: '#ff0000'}\n- id: twice2025\n- id: draft\n");
    auto r = suite_cmd({"run", cup.string(), "--out", (root / "out").string(), "--jobs", "3"});
    EXPECT_TRUE(r.exited(1)) << r.out << r.err;  // one problem refused
    const auto summary = r.out.find("contest Trial Cup: 3 problems\n");
    ASSERT_NE(summary, std::string::npos) << r.out;
    const std::vector<std::string> lines{
        "  X twiceconst  expectations 2 of 2 met; time limit 1 s\n",
        "  B twice2025   expectations 2 of 2 met; time limit 1 s\n",
        "  C draft       refused: " + (cup / "draft/problem.yaml").string() + ":1: problem_format_version `2024-05-draft` is not read",
        "  problem set: " + (root / "out/statements/contest-cup.html").string() + "\n",
    };
    std::size_t at = summary;
    for (const auto& line : lines) {
        const auto next = r.out.find(line, at);
        EXPECT_NE(next, std::string::npos) << line << "\n" << r.out.substr(summary);
        if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(verdicts(report_of(root / "out")).size(), 2u);

    r = suite_cmd({"statement", cup.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(1)) << r.out << r.err;  // the draft's page cannot be written
    const std::string set = support::read_file((root / "out/statements/contest-cup.html").string());
    const auto x = set.find("<h1>X: Twice</h1>"), b = set.find("<h1>B: Twice</h1>"), c = set.find("<h1>C: draft</h1>");
    EXPECT_TRUE(x != std::string::npos && b != std::string::npos && c != std::string::npos && x < b && b < c) << set;
    EXPECT_NE(set.find("The statement is not rendered: "), std::string::npos);
    EXPECT_EQ(set.find("{{max_n}}"), std::string::npos);

    const fs::path exported = root / "exported";
    r = suite_cmd({"export", cup.string(), "--out", exported.string(), "--format", "2025-09"});
    EXPECT_TRUE(r.exited(1)) << r.out << r.err;
    EXPECT_EQ(support::read_file((exported / "twiceconst/output_validator/output_validator.cpp").string()).find("{{"), std::string::npos);
    r = suite_cmd({"run", exported.string(), "--out", (root / "out-exported").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("  A twice2025   expectations 2 of 2 met"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  B twiceconst  expectations 2 of 2 met"), std::string::npos) << r.out;
    // The export puts the tests of one argument list into a group of their own (secret/max-1000/1).
    auto by_case = [](const std::map<std::string, std::map<std::string, std::string>>& runs) {
        std::map<std::string, std::map<std::string, std::string>> out;
        for (const auto& [solution, tests] : runs)
            for (const auto& [test, v] : tests) out[solution][test.substr(0, test.find('/')) + "/" + fs::path(test).filename().string()] = v;
        return out;
    };
    EXPECT_EQ(by_case(verdicts(report_of(root / "out-exported")).at("twiceconst")),
              by_case(verdicts(report_of(root / "out")).at("twiceconst")));

    put(cup / "problems.yaml", "- id: twice2025\n- id: nothere\n");
    r = suite_cmd({"run", cup.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(1));
    EXPECT_NE(r.err.find("problems.yaml:2: problem `nothere`: no "), std::string::npos) << r.err;
    fs::remove_all(root);
}

// A LaTeX statement's \constant{} is put in by the export (legacy has no constants), as the
// programs' {{...}} are; the legacy export then runs as the package does.
TEST(DraftAndConstants, ExportPutsThemIn) {
    const fs::path root = scratch("export-constants");
    const fs::path pkg = root / "twiceconst";
    fs::create_directories(pkg);
    fs::copy(fs::path(FIXTURE_DIR) / "formats/twiceconst", pkg, fs::copy_options::recursive);
    fs::remove(pkg / "statement/problem.en.md");
    put(pkg / "statement/problem.en.tex", "\\problemname{Twice}\n$1 \\le n \\le \\constant{max_n}$, at most $\\constant{big.tex}$.\n");
    auto r = suite_cmd({"export", pkg.string(), "--out", (root / "legacy").string(), "--format", "legacy"});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(support::read_file((root / "legacy/twiceconst/problem_statement/problem.en.tex").string()),
              "\\problemname{Twice}\n$1 \\le n \\le 1000$, at most $10^6$.\n");
    EXPECT_NE(support::read_file((root / "legacy/twiceconst/input_validators/validate.cpp").string()).find("max_n = 1000;"),
              std::string::npos);
    r = suite_cmd({"run", (root / "legacy/twiceconst").string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    fs::remove_all(root);
}

// `generate` and `run` on a contest do every problem: a new problem's tests made from its
// manifest, a package without one taken as it stands, then one summary line each.
TEST(Contest, GeneratesThenRunsEveryProblem) {
    const fs::path root = scratch("cupgen");
    const fs::path cup = root / "cup";
    fs::create_directories(cup);
    fs::copy(fs::path(FIXTURE_DIR) / "formats/twice2025", cup / "twice2025", fs::copy_options::recursive);
    auto r = suite_cmd({"new", "pairs", "--dir", cup.string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    fs::remove_all(cup / "pairs/data/secret");
    r = suite_cmd({"generate", cup.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("pairs: 4 cases: 4 generated, 0 up to date"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("twice2025: a package in the open format without generators/generators.yaml"), std::string::npos)
        << r.out;
    r = suite_cmd({"run", cup.string(), "--out", (root / "out").string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("  A pairs      expectations 1 of 1 met; time limit 1 s\n"
                         "  B twice2025  expectations 2 of 2 met; time limit 1 s\n"),
              std::string::npos)
        << r.out;
    fs::remove_all(root);
}
