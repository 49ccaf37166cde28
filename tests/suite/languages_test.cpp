// The languages of exported packages: a program's language from its files, the interpreter of a
// script, and whole `suite run`s of the small packages in fixture/formats (Python, C, Java,
// build/run scripts, a checktestdata validator the suite skips, and every further language of the
// table that is installed). Under a minute; the JVM compilers' start-up dominates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/package/exported.hpp"
#include "suite/package/language.hpp"
#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_store.hpp"
#include "suite/testdata/pipeline.hpp"
#include "support/files.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct temp_dir {
    fs::path path;
    temp_dir() {
        std::string t = (fs::temp_directory_path() / "languages-XXXXXX").string();
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        path = t;
    }
    ~temp_dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    support::write_file(p.string(), text);
}

// A copy of a fixture package: runs write nothing into the source tree.
fs::path copy_fixture(const std::string& name, const fs::path& into) {
    const fs::path to = into / name;
    fs::copy(fs::path(FIXTURE_DIR) / "formats" / name, to, fs::copy_options::recursive);
    return to;
}

struct suite_run {
    support::process_outcome r;
    json report;  // the package's entry of report.json
};

suite_run run_suite(const fs::path& pkg, const fs::path& out) {
    support::run_options o;
    o.args = {"run", pkg.string(), "--out", out.string(), "--jobs", "2"};
    o.wall_limit = 600;
    suite_run s{support::run(SUITE_EXE, "", o), {}};
    const json doc = json::parse(support::read_file((out / "report.json").string()));
    s.report = doc.at("tasks").at(0);
    return s;
}

// Verdicts by solution, one letter per test in test order: "AAWA".
std::map<std::string, std::string> verdict_rows(const json& task) {
    std::map<std::string, std::string> rows;
    for (const auto& r : task.at("runs")) {
        const std::string v = r.at("verdict");
        rows[r.at("solution")] += v == "AC" ? 'A' : v == "WA" ? 'W' : v == "TLE" ? 'T' : v == "RTE" ? 'R' : v == "MLE" ? 'M' : '?';
    }
    return rows;
}

std::map<std::string, std::string> skipped_of(const json& task) {
    std::map<std::string, std::string> out;
    for (const auto& k : task.at("skipped")) out[k.at("source")] = k.at("reason");
    return out;
}

bool all_met(const json& task) {
    for (const auto& e : task.at("expectations"))
        if (!e.at("met").get<bool>()) return false;
    return !task.at("expectations").empty();
}

}  // namespace

TEST(Languages, TableAndExtensions) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {".cc", "c++"}, {".cpp", "c++"}, {".cxx", "c++"}, {".c++", "c++"}, {".C", "c++"},
        {".c", "c"},    {".py", "python3"}, {".py3", "python3"}, {".py2", "python2"}, {".java", "java"},
        {".kt", "kotlin"}, {".sh", "bash"}, {".rs", "rust"}, {".h", ""}, {".zig", ""}, {"", ""}};
    for (const auto& [ext, id] : cases) {
        const suite::language* l = suite::language_of_extension(ext);
        EXPECT_EQ(l ? l->id : "", id) << ext;
    }
    EXPECT_NE(suite::find_language("scripts"), nullptr);
    // The fixed PATH, not the caller's.
    EXPECT_FALSE(suite::find_tool("no-such-tool-here"));
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const auto sh = suite::find_tool("sh");
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(sh->rfind("/usr/local/bin/", 0) == 0 || sh->rfind("/usr/bin/", 0) == 0 || sh->rfind("/bin/", 0) == 0) << *sh;
}

// The install step installs, for `--languages ID`, the packages the table names when it skips
// a program of that language.
TEST(Languages, InstallStepKnowsEveryLanguagesPackages) {
    const std::string setup = support::read_file((fs::path(FIXTURE_DIR) / "../../../tools/setup.sh").string());
    for (const auto& l : suite::languages()) {
        if (l.debian.empty() || l.id == "c" || l.id == "c++" || l.id == "java") continue;
        const std::string entry = l.id == "python3" ? "pypy3" : "[" + l.id + "]=\"" + l.debian + "\"";
        EXPECT_NE(setup.find(entry), std::string::npos) << entry;
    }
}

// Each source shape and what it is taken as, or the reason it is skipped.
TEST(Languages, DetectsFilesAndFolders) {
    const temp_dir d;
    const fs::path p = d.path;
    put(p / "a.cpp", ""), put(p / "b.C", ""), put(p / "c.c", ""), put(p / "d.py", ""), put(p / "e.zig", ""), put(p / "noext", "");
    put(p / "scripts/build", "#!/bin/sh\n"), put(p / "scripts/x.cpp", "");
    put(p / "runonly/run", "#!/bin/sh\n");
    put(p / "mixed/a.c", ""), put(p / "mixed/b.cpp", "");
    put(p / "headers/a.cpp", ""), put(p / "headers/a.h", "");
    put(p / "nosource/README.txt", "");
    put(p / "empty/.keep", "");
    put(p / "pymany/a.py", ""), put(p / "pymany/b.py", "");
    put(p / "pyone/only.py", "");
    // A #! line naming python2 makes a .py file Python 2; a folder is what most of its files are.
    put(p / "two.py", "#!/usr/bin/env python2\nprint 1\n"), put(p / "two.py2", "print 1\n");
    put(p / "three.py", "#!/usr/bin/python20\n#!/usr/bin/env python2\n");
    put(p / "py2folder/main.py", "#! /usr/bin/python2 -u\n"), put(p / "py2folder/util.py", "");
    put(p / "py3folder/main.py", "#!/usr/bin/python3\n"), put(p / "py3folder/a.py", ""), put(p / "py3folder/b.py", "#!python2\n");
    const struct {
        std::string source, language, reason_part;
    } cases[] = {
        {"a.cpp", "c++", ""},
        {"b.C", "c++", ""},
        {"c.c", "c", ""},
        {"d.py", "python3", ""},
        {"e.zig", "", "`.zig` files are not a supported language"},
        {"two.py", "", "Python 2 is not run (Debian 12 has no Python 2)"},
        {"two.py2", "", "Python 2 is not run"},
        {"three.py", "python3", ""},
        {"py2folder", "", "Python 2 is not run"},
        {"py3folder", "python3", ""},
        {"noext", "", "without an extension"},
        {"scripts", "scripts", ""},
        {"runonly", "scripts", ""},
        {"mixed", "", "more than one language (c, c++)"},
        {"headers", "c++", ""},
        {"nosource", "", "no source of a supported language (found .txt)"},
        {"empty", "", "no source of a supported language"},
        {"pymany", "", "pymany.py, main.py or __main__.py"},
        {"pyone", "python3", ""},
    };
    for (const auto& c : cases) {
        const suite::detected got = suite::detect_language((p / c.source).string());
        EXPECT_EQ(got.language, c.language) << c.source << ": " << got.reason;
        EXPECT_NE(got.reason.find(c.reason_part), std::string::npos) << c.source << ": " << got.reason;
        EXPECT_EQ(got.language.empty(), !got.reason.empty()) << c.source;
    }
    // A compiler that is missing skips its programs instead of failing the build of the package.
    setenv("CXX", "/nonexistent/g++", 1);
    const suite::detected cxx = suite::detect_language((p / "a.cpp").string());
    unsetenv("CXX");
    EXPECT_EQ(cxx.language, "");
    EXPECT_NE(cxx.reason.find("/nonexistent/g++"), std::string::npos) << cxx.reason;
}

TEST(Languages, PythonEntryPrefersTheFolderNameThenMain) {
    const temp_dir d;
    const fs::path f = d.path / "sol";
    put(f / "__main__.py", ""), put(f / "main.py", ""), put(f / "helper.py", "");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "main.py");
    put(f / "sol.py", "");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "sol.py");
    fs::remove(f / "sol.py"), fs::remove(f / "main.py");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "__main__.py");
}

TEST(Languages, ScriptInterpreterAsTheKernelReadsIt) {
    const temp_dir d;
    const struct {
        std::string head;
        std::vector<std::string> command;
    } cases[] = {
        {"#!/bin/sh\necho\n", {"/bin/sh"}},
        {"#! /bin/bash -e \nexit 0\n", {"/bin/bash", "-e"}},
        {"#!/usr/bin/env sh\n", {suite::find_tool("sh").value_or("sh")}},
        {"echo no interpreter line\n", {"/bin/sh"}},
        {std::string("\x7f" "ELF\2\1\1", 7), {}},
    };
    for (const auto& c : cases) {
        put(d.path / "run", c.head);
        EXPECT_EQ(suite::script_command((d.path / "run").string()), c.command) << c.head;
    }
}

// Python and C submissions, right and wrong (one named like a frozen module of the standard
// library, `stat`), a Python folder with a module beside its entry, a
// Python input validator and an output validator built by its own `build` script and called
// through `run` with the format's arguments; a folder of notes is listed as skipped (and a Kotlin
// file, where Kotlin is not installed) while everything else runs.
TEST(Languages, MixedPackageRunsEveryLanguageAndListsWhatItSkips) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langmix", d.path);
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_TRUE(all_met(s.report)) << s.report.at("expectations").dump();
    const bool kotlin = suite::detect_language((pkg / "submissions/accepted/sum.kt").string()).language == "kotlin";
    std::map<std::string, std::string> want{
        {"stat", "AAAA"}, {"sum_c", "AAAA"}, {"pyfolder", "AAAA"}, {"diff", "WWWA"}, {"off_c", "AWAA"}};
    std::map<std::string, std::string> skipped{
        {"submissions/accepted/notes", "a folder with no source of a supported language (found .txt)"}};
    if (kotlin) want["sum"] = "AAAA";
    else skipped["submissions/accepted/sum.kt"] = suite::detect_language((pkg / "submissions/accepted/sum.kt").string()).reason;
    EXPECT_EQ(verdict_rows(s.report), want);
    EXPECT_EQ(skipped_of(s.report), skipped);
    for (const auto& [source, reason] : skipped)
        EXPECT_NE(s.r.err.find("skipped " + source + ": " + reason), std::string::npos) << s.r.err;
    std::map<std::string, std::string> languages;
    for (const auto& p : s.report.at("programs")) {
        languages[p.at("name")] = p.at("language");
        if (p.at("language") != "scripts") { EXPECT_FALSE(p.at("version").get<std::string>().empty()) << p.dump(); }
    }
    std::map<std::string, std::string> want_languages{
        {"stat", "python3"}, {"sum_c", "c"}, {"pyfolder", "python3"}, {"diff", "python3"},
        {"off_c", "c"}, {"validate", "python3"}, {"output_validator", "scripts"}};
    if (kotlin) want_languages["sum"] = "kotlin";
    EXPECT_EQ(languages, want_languages);
    const std::string html = support::read_file((d.path / "out/report.html").string());
    EXPECT_NE(html.find("notes: a folder with no source"), std::string::npos);
    // Python runs on PyPy where it is installed, as the judges run it.
    const bool pypy = suite::find_tool("pypy3").has_value();
    EXPECT_NE(html.find(pypy ? "validate (python3: PyPy 3" : "validate (python3: CPython 3"), std::string::npos);
}

// The run store's key covers what an interpreted program is: the same package again reuses every
// run; a changed Python source is run again, with its new verdict.
TEST(Languages, StoredRunsFollowTheInterpretedProgram) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langmix", d.path);
    ASSERT_TRUE(run_suite(pkg, d.path / "out").r.exited(0));
    const suite_run again = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(again.r.exited(0)) << again.r.err;
    for (const auto& r : again.report.at("runs")) EXPECT_TRUE(r.at("reused").get<bool>()) << r.dump();
    put(pkg / "submissions/accepted/stat.py", "a, b = map(int, input().split())\nprint(a * b + 1)\n");
    const suite_run changed = run_suite(pkg, d.path / "out");
    EXPECT_FALSE(changed.r.exited(0));
    for (const auto& r : changed.report.at("runs"))
        EXPECT_EQ(r.at("reused").get<bool>(), r.at("solution") != "stat") << r.dump();
    EXPECT_EQ(verdict_rows(changed.report).at("stat"), "WWWW");
}

// A native program's key is its name and its executable's hash, as for the source tree; an
// interpreted one's adds the interpreter, and a scripts folder's every file of the folder.
TEST(Languages, RunKeyNamesTheProgramsFilesAndInterpreter) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langmix", d.path);
    suite::package p = suite::load_exported(pkg.string());
    const std::string bin = (d.path / "bin").string();
    std::string log;
    suite::build_exported(p, bin, 2, log);
    const suite::run_settings s = suite::settings_for(p, bin, (d.path / "work").string());
    suite::file_hashes hashes;
    const std::string python = suite::runner_of(*suite::find_language("python3"));
    const json native = suite::run_key(p, "sum_c", p.tests.front(), s, hashes);
    EXPECT_EQ(native.at("solution"), json::array({"sum_c", hashes.of(bin + "/sum_c")}));
    const json python_key = suite::run_key(p, "stat", p.tests.front(), s, hashes);
    // The interpreter by its file and by name and version: a CPython run is never a PyPy one's.
    EXPECT_EQ(python_key.at("solution"),
              json::array({"stat", hashes.of(bin + "/stat"), hashes.of(python), suite::tool_version("python3")}));
    // checker.c, the built output validator, build and run, then run's interpreter.
    EXPECT_EQ(python_key.at("output_validator").size(), 1 + 4 + 1) << python_key.at("output_validator").dump();
}

// An input validator in a form the suite does not run (VIVA) is listed as skipped with the reason;
// the run still judges every submission (legacy folders, a Python output validator file).
TEST(Languages, UnsupportedInputValidatorIsSkippedAndTheRunGoesOn) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langctd", d.path);
    fs::rename(pkg / "input_validators/sum.ctd", pkg / "input_validators/sum.viva");
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_TRUE(all_met(s.report));
    EXPECT_EQ(skipped_of(s.report),
              (std::map<std::string, std::string>{
                  {"input_validators/sum.viva", "VIVA (`.viva`) validators are not run: the suite has no VIVA interpreter"}}));
    const std::map<std::string, std::string> want{{"sum", "AAA"}, {"no_sign", "AWA"}};
    EXPECT_EQ(verdict_rows(s.report), want);
}

// A validator folder with only a `run` script (its interpreter named through env) is a program.
TEST(Languages, RunOnlyFolderIsAnOutputValidator) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langctd", d.path);
    const fs::path check = pkg / "output_validators/check";
    fs::create_directories(check);
    fs::rename(pkg / "output_validators/check.py", check / "run");
    std::string text = support::read_file((check / "run").string());
    put(check / "run", "#!/usr/bin/env python3\n" + text);
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_EQ(verdict_rows(s.report), (std::map<std::string, std::string>{{"sum", "AAA"}, {"no_sign", "AWA"}}));
}

// A script folder whose #! names no interpreter cannot be executed: a submission's run is a
// run-time error with the reason, the checker's a judge error; each ends at once.
TEST(Languages, ScriptWithoutItsInterpreterEndsAtOnce) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langctd", d.path);
    put(pkg / "submissions/run_time_error/ghost/run", "#!/nonexistent/interpreter\necho 1\n");
    fs::permissions(pkg / "submissions/run_time_error/ghost/run", fs::perms::owner_exec, fs::perm_options::add);
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_EQ(verdict_rows(s.report).at("ghost"), "RRR");
    for (const auto& r : s.report.at("runs")) {
        if (r.at("solution") == "ghost") {
            EXPECT_LT(r.at("wall").get<double>(), 1.0) << r.dump();
        }
    }

    const fs::path check = pkg / "output_validators/check";
    fs::create_directories(check);
    fs::remove(pkg / "output_validators/check.py");
    put(check / "run", "#!/nonexistent/interpreter\n");
    fs::remove_all(pkg / "submissions/run_time_error");
    const suite_run j = run_suite(pkg, d.path / "out-judge");
    for (const auto& r : j.report.at("runs")) {
        if (r.at("solution") == "sum") {
            EXPECT_EQ(r.at("verdict"), "JE") << r.dump();
        }
    }
}

// An interactive package in Python on both sides: the solution's interpreter and the judge's
// each get their program's file.
TEST(Languages, InteractivePythonSolutionAndJudge) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langguess", d.path);
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_EQ(verdict_rows(s.report), (std::map<std::string, std::string>{{"bisect", "AAAA"}, {"upward", "AWWW"}}));
}

// What needs the input validator says in one line that there is none it can run; a Python or
// checktestdata validator runs where the validation does.
TEST(Languages, ValidationNeedsARunnableValidator) {
    const temp_dir d;
    for (const char* name : {"langctd", "langmix"}) {
        const fs::path pkg = copy_fixture(name, d.path);
        suite::package p = suite::load_exported(pkg.string());
        const std::string bin = (d.path / "bin" / name).string();
        std::string log;
        suite::build_exported(p, bin, 2, log);
        const suite::run_settings s = suite::settings_for(p, bin, (d.path / "work").string());
        put(d.path / "good.in", "1 2\n"), put(d.path / "bad.in", "1 2 3\n");
        EXPECT_NO_THROW(suite::validate_input(p, bin, (d.path / "good.in").string(), s, "good"));
        EXPECT_THROW(suite::validate_input(p, bin, (d.path / "bad.in").string(), s, "bad"), std::runtime_error);
    }
    fs::create_directories(d.path / "viva");
    const fs::path pkg = copy_fixture("langctd", d.path / "viva");
    fs::rename(pkg / "input_validators/sum.ctd", pkg / "input_validators/sum.viva");
    const suite::package p = suite::load_exported(pkg.string());
    const suite::run_settings s = suite::settings_for(p, (d.path / "bin/viva").string(), (d.path / "work").string());
    try {
        suite::validate_input(p, (d.path / "bin/viva").string(), (d.path / "good.in").string(), s, "good");
        ADD_FAILURE() << "validated without a validator";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "good: cannot be validated: input_validators/sum.viva is skipped (VIVA (`.viva`) "
                                         "validators are not run: the suite has no VIVA interpreter)");
    }
}

// Java submissions, one recursing 10^5 frames deep, and one that allocates until the memory
// limit (the resident limit and the cgroup, not the address space) stops it.
TEST(Languages, JavaSubmissionsRun) {
    if (!suite::find_tool("javac") || !suite::find_tool("java") || !suite::find_tool("jar"))
        GTEST_SKIP() << "no Java tools in " << suite::tool_path;
    const temp_dir d;
    const fs::path pkg = copy_fixture("langjava", d.path);
    // A folder whose entry class sits in a package, with a second class beside it.
    put(pkg / "submissions/accepted/inpackage/Main.java",
        "package sum.app;\npublic class Main {\n    public static void main(String[] a) {\n"
        "        java.util.Scanner in = new java.util.Scanner(System.in);\n"
        "        System.out.println(Adder.add(in.nextLong(), in.nextLong()));\n    }\n}\n");
    put(pkg / "submissions/accepted/inpackage/Adder.java",
        "package sum.app;\nclass Adder {\n    static long add(long a, long b) { return a + b; }\n}\n");
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_TRUE(all_met(s.report));
    const std::map<std::string, std::string> want{
        {"Sum", "AAA"}, {"Main", "AAA"}, {"inpackage", "AAA"}, {"Twice", "WWA"}, {"Hog", "MMM"}};
    EXPECT_EQ(verdict_rows(s.report), want);
}

// A checktestdata input validator runs in `suite run` under build/bin/checktestdata, confined like
// any validator: a file, or a folder of .ctd files that must all match, with its folder's
// input_validator_flags, in input_validators/ or legacy input_format_validators/; an input it
// rejects is named with the data's line and column.
TEST(Languages, ChecktestdataValidatorRuns) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langctd", d.path);
    const suite_run ok = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(ok.r.exited(0)) << ok.r.out << ok.r.err;
    EXPECT_TRUE(all_met(ok.report));
    EXPECT_TRUE(skipped_of(ok.report).empty()) << ok.report.at("skipped").dump();

    put(pkg / "data/secret/2.in", "1 2000000000\n");
    const suite_run bad = run_suite(pkg, d.path / "out-bad");
    EXPECT_TRUE(bad.r.exited(1)) << bad.r.describe();
    EXPECT_NE(bad.r.err.find("secret/2: invalid (input_validators-sum exit 43): checktestdata: data 1:3: integer 2000000000 "
                             "above the maximum 1000000000 (INT at ../input_validators-sum.ctd:1:36)"),
              std::string::npos)
        << bad.r.err;

    // A folder of two programs, one asking for a blank the data has twice, which -w allows.
    fs::remove(pkg / "input_validators/sum.ctd");
    put(pkg / "input_validators/both/format.ctd", "INT(-1000000000, 1000000000) SPACE INT(-1000000000, 1000000000) NEWLINE\n");
    put(pkg / "input_validators/both/small.ctd", "INT(-9, 9) SPACE INT(-9, 9) NEWLINE\n");
    put(pkg / "data/secret/2.in", "1  2\n");
    const suite_run strict = run_suite(pkg, d.path / "out-strict");
    EXPECT_TRUE(strict.r.exited(1));
    EXPECT_NE(strict.r.err.find("secret/2: invalid (both exit 43): checktestdata: data 1:3: expected an integer, found a space"),
              std::string::npos)
        << strict.r.err;
    put(pkg / "data/secret/testdata.yaml", "input_validator_flags: -w\n");
    put(pkg / "data/secret/2.ans", "3\n");
    const suite_run loose = run_suite(pkg, d.path / "out-loose");
    EXPECT_TRUE(loose.r.exited(0)) << loose.r.err;
    EXPECT_TRUE(all_met(loose.report));

    // The legacy format's deprecated folder name.
    fs::rename(pkg / "input_validators", pkg / "input_format_validators");
    fs::remove(pkg / "data/secret/testdata.yaml");
    const suite_run deprecated = run_suite(pkg, d.path / "out-deprecated");
    EXPECT_TRUE(deprecated.r.exited(1));
    EXPECT_NE(deprecated.r.err.find("secret/2: invalid (both exit 43)"), std::string::npos) << deprecated.r.err;
}

// Hostile builds: each compiler or build script runs confined as a run, in a folder of its own, as a
// user of its own, with limits of its own. A root-only file it embeds is not there, an endless
// include stops at its memory limit, and a build script writes nothing outside its folder and
// leaves no process behind.
TEST(Languages, BuildsAreConfined) {
    const struct {
        const char* file;
        const char* text;
        const char* says;  // in the suite's output
    } rows[] = {
        {"incbin.c",
         "#include <stdio.h>\n__asm__(\".section .rodata\\nsecret: .incbin \\\"/etc/shadow\\\"\\n.byte 0\\n.text\");\n"
         "extern const char secret[];\nint main(void) { puts(secret); return 0; }\n",
         "skipped submissions/accepted/incbin.c: does not build (exit 1)"},
        {"zero.c", "#include \"/dev/zero\"\nint main(void) { return 0; }\n", "Killed signal terminated program"},
        {"daemon/build",
         "#!/bin/sh\necho escaped > ../escaped\nsetsid sh -c 'exec -a taskprep-build-daemon sleep 1000' </dev/null >/dev/null 2>&1 &\n",
         "cannot create ../escaped"},
    };
    for (const auto& row : rows) {
        const temp_dir d;
        const fs::path pkg = copy_fixture("langjava", d.path);
        const fs::path file = pkg / "submissions/accepted" / row.file;
        fs::create_directories(file.parent_path());
        put(file, row.text);
        if (file.filename() == "build") {
            put(file.parent_path() / "run", "#!/bin/sh\nread a b\necho $((a + b))\n");
            for (const auto& f : {file, file.parent_path() / "run"})
                fs::permissions(f, fs::perms::owner_exec, fs::perm_options::add);
        }
        support::run_options o;
        o.args = {"run", pkg.string(), "--out", (d.path / "out").string(), "--solutions", "Sum,incbin,zero,daemon"};
        o.wall_limit = 300;
        const auto r = support::run(SUITE_EXE, "", o);
        EXPECT_NE((r.out + r.err).find(row.says), std::string::npos) << row.file << r.out << r.err;
        EXPECT_FALSE(fs::exists(pkg / "submissions/accepted/escaped")) << row.file;
        EXPECT_EQ(support::read_file((d.path / "out/report.json").string()).find("root:"), std::string::npos) << row.file;
    }
    // No build's process is left.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec))
        EXPECT_EQ(support::read_file((e.path() / "cmdline").string()).find("taskprep-build-daemon"), std::string::npos)
            << e.path();
}

// A submission right and wrong in each language of the table whose tool is installed, a Bash
// input validator, and a Python 2 file listed as not run. A language whose tool is missing is
// listed as skipped, naming the Debian package, and reported here by name.
TEST(Languages, EveryInstalledLanguageGetsItsVerdict) {
    const temp_dir d;
    const fs::path pkg = copy_fixture("langall", d.path);
    // A submission that does not compile is rejected, as a judge rejects it; the others run.
    put(pkg / "submissions/accepted/broken.c", "int main( {\n");
    const suite_run s = run_suite(pkg, d.path / "out");
    ASSERT_TRUE(s.r.exited(0)) << s.r.out << s.r.err;
    EXPECT_TRUE(all_met(s.report)) << s.report.at("expectations").dump();
    const auto rows = verdict_rows(s.report);
    auto skipped = skipped_of(s.report);
    EXPECT_EQ(skipped.at("submissions/wrong_answer/python2.py"), "Python 2 is not run (Debian 12 has no Python 2)");
    EXPECT_EQ(skipped.at("submissions/accepted/broken.c").rfind("does not build (exit 1): ", 0), 0) << skipped.at("submissions/accepted/broken.c");
    EXPECT_EQ(rows.count("broken"), 0u);
    fs::remove(pkg / "submissions/accepted/broken.c");
    std::map<std::string, std::string> languages;
    for (const auto& p : s.report.at("programs")) {
        languages[p.at("name")] = p.at("language");
        if (p.at("language") != "prebuilt") { EXPECT_FALSE(p.at("version").get<std::string>().empty()) << p.dump(); }
    }
    EXPECT_EQ(languages.at("validate"), "bash");
    std::vector<std::string> missing;
    for (const auto& e : fs::directory_iterator(pkg / "submissions/accepted")) {
        const std::string file = e.path().filename().string(), stem = e.path().stem().string();
        const std::string off = stem == "CSharp" || stem == "Scala" ? stem + "Off" : stem + "_off";
        const suite::detected got = suite::detect_language(e.path().string());
        if (got.language.empty()) {
            EXPECT_EQ(skipped.at("submissions/accepted/" + file), got.reason);
            EXPECT_NE(got.reason.find("install the Debian package"), std::string::npos) << got.reason;
            missing.push_back(file + " (" + got.reason + ")");
            continue;
        }
        EXPECT_EQ(rows.at(stem), "AAAA") << file;
        if (stem != "python") { EXPECT_EQ(rows.at(off), "WWWW") << file; }
        EXPECT_EQ(languages.at(stem), got.language);
    }
    if (!missing.empty()) {
        std::string all;
        for (const auto& m : missing) all += "\n  " + m;
        GTEST_SKIP() << "not installed here:" << all;
    }
}
