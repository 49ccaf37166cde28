// The languages of exported packages: the table and its install packages, a program's language
// from its files, the Python entry point, and the interpreter of a script as the kernel reads it.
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
#include "support/files.hpp"
#include "support/process.hpp"

#include "tests/suite/building/package_runs.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace language_testing;
using suite_testing::copy_fixture;
using suite_testing::put;

// The lookup is case sensitive: `.C` is C++ while `.c` is C. An extension outside the table yields
// a null pointer, which the loop turns into "" so that `.h`, `.zig` and the empty extension can
// sit in the same list as the known ones.
TEST(Languages, TableAndExtensions) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {".cc", "c++"}, {".cpp", "c++"}, {".cxx", "c++"}, {".c++", "c++"}, {".C", "c++"},
        {".c", "c"},    {".py", "python3"}, {".py3", "python3"}, {".py2", "python2"}, {".java", "java"},
        {".kt", "kotlin"}, {".sh", "bash"}, {".rs", "rust"}, {".f90", "fortran"}, {".h", ""}, {".zig", ""}, {"", ""}};
    for (const auto& [ext, id] : cases) {
        const suite::language* l = suite::language_of_extension(ext);
        EXPECT_EQ(l ? l->id : "", id) << ext;
    }
    EXPECT_NE(suite::find_language("scripts"), nullptr);
    // The fixed PATH, not the caller's.
    EXPECT_FALSE(suite::find_tool("no-such-tool-here"));
    // Copied into a string before `setenv`, because the pointer `getenv` returns may not survive a
    // change to the environment.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    const auto sh = suite::find_tool("sh");
    setenv("PATH", saved.c_str(), 1);
    // Asserted only after PATH is restored: a failed `ASSERT_TRUE` returns from the test at once
    // and would otherwise leave later tests in this process with `/nonexistent`.
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(sh->rfind("/usr/local/bin/", 0) == 0 || sh->rfind("/usr/bin/", 0) == 0 || sh->rfind("/bin/", 0) == 0) << *sh;
}

// The install step installs, for `--languages ID`, the packages the table names when it skips
// a program of that language.
TEST(Languages, InstallStepKnowsEveryLanguagesPackages) {
    const std::string setup = support::read_file((fs::path(FIXTURE_DIR) / "../../../tools/setup.sh").string());
    for (const auto& l : suite::languages()) {
        // Languages without a Debian package have nothing to look for, and C, C++ and Java are
        // left out of the check.
        if (l.debian.empty() || l.id == "c" || l.id == "c++" || l.id == "java") continue;
        // The match is on literal text, `[ID]="PACKAGES"`, so changing the spacing or quoting in
        // setup.sh fails the test even if the script still works. Python 3 is the exception: only
        // the word `pypy3` has to appear.
        const std::string entry = l.id == "python3" ? "pypy3" : "[" + l.id + "]=\"" + l.debian + "\"";
        EXPECT_NE(setup.find(entry), std::string::npos) << entry;
    }
}

// Each source shape and what it is taken as, or the reason it is skipped.
TEST(Languages, DetectsFilesAndFolders) {
    const temp_dir d;
    const fs::path p = d.path;
    put(p / "a.cpp", ""), put(p / "b.C", ""), put(p / "c.c", ""), put(p / "d.py", ""), put(p / "e.zig", ""), put(p / "noext", "");
    // A file named `build` makes the folder `scripts` even with a C++ source beside it; `runonly`
    // below gets the same result from `run` alone.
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
    // Stays Python 3 for two reasons: `python20` is not `python2`, so the name must match whole,
    // and the second `#!` is not on the first line, so it does not count.
    put(p / "three.py", "#!/usr/bin/python20\n#!/usr/bin/env python2\n");
    // One of two files names python2 and the folder is still expected to be Python 2, whereas in
    // `py3folder` one of three is not enough.
    put(p / "py2folder/main.py", "#! /usr/bin/python2 -u\n"), put(p / "py2folder/util.py", "");
    put(p / "py3folder/main.py", "#!/usr/bin/python3\n"), put(p / "py3folder/a.py", ""), put(p / "py3folder/b.py", "#!python2\n");
    // `reason_part` is a substring of the expected reason. An empty one matches anything, so for
    // supported sources the last check in the loop is what requires the reason to be empty.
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
        // Exactly one of the two is filled: a language when the source can run, a reason when it
        // is skipped.
        EXPECT_EQ(got.language.empty(), !got.reason.empty()) << c.source;
    }
    // A compiler that is missing skips its programs instead of failing the build of the package.
    setenv("CXX", "/nonexistent/g++", 1);
    // The same `a.cpp` was detected as C++ in the loop above, so the answer has to follow CXX at
    // the time of the call; a compiler lookup remembered from the first call would fail here.
    const suite::detected cxx = suite::detect_language((p / "a.cpp").string());
    unsetenv("CXX");
    EXPECT_EQ(cxx.language, "");
    EXPECT_NE(cxx.reason.find("/nonexistent/g++"), std::string::npos) << cxx.reason;
}

TEST(Languages, PythonEntryPrefersTheFolderNameThenMain) {
    const temp_dir d;
    const fs::path f = d.path / "sol";
    // All candidates start out present except `sol.py`, and files are then added and removed so
    // that each name wins once: `main.py`, `sol.py`, then `__main__.py`. `helper.py` is there
    // throughout and must not be picked.
    put(f / "__main__.py", ""), put(f / "main.py", ""), put(f / "helper.py", "");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "main.py");
    put(f / "sol.py", "");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "sol.py");
    fs::remove(f / "sol.py"), fs::remove(f / "main.py");
    EXPECT_EQ(fs::path(suite::python_entry(f.string())).filename(), "__main__.py");
}

TEST(Languages, ScriptInterpreterAsTheKernelReadsIt) {
    const temp_dir d;
    // In the bash row the space after `#!` and the one after `-e` are both dropped, leaving two
    // elements. The `env` row expects the tool's resolved path, not `env` itself. The last literal
    // is split after `\x7f` because `E` would be read as another hex digit, and its length of 7 is
    // passed explicitly. It expects an empty command, while plain text without a `#!` line goes to
    // `/bin/sh`.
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

}  // namespace
