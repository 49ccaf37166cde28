// The languages an exported package's programs may be written in: one table from a source's
// extension to how it is built (suite/building/) and run (suite/running/launch). Telling a
// program's language reads folder listings only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "suite/package/package.hpp"

namespace suite {

// How a language's program is built (suite/building/build.cpp) and what bin/<name> then is (launch.cpp).
enum class build_kind {
    compile,  // the tool's `compile` arguments make bin/<name>: an executable, or a file the runner starts
    zipapp,   // Python: the files packed into one zip app
    jar,      // Java: the classes in one jar
    copy,     // interpreted: the folder (a file: a folder of it) copied to bin/<name>, its entry checked
    scripts,  // a folder of `build` and `run` scripts
    text,     // read by the suite's own interpreter (checktestdata): the file or folder as it is
};

struct language {
    std::string id = {};                       // the format's code ("c++" for cpp), or "scripts"
    std::vector<std::string> extensions = {};  // of its source files (none for "scripts")
    std::string tool = {};                     // compiler or checker, found on tool_path ("": none)
    std::string runner = {};                   // interpreter the program runs under ("": native)
    std::vector<std::string> version_args = {};  // the tool's version line: the first line of its answer
    build_kind build = build_kind::compile;
    // The tool's arguments; {exe} is bin/<name>, {files} every source, {main} the entry file, {dir}
    // a scratch folder of the build. Sources are built from a copy in {dir} when `staged`.
    std::vector<std::string> compile = {};
    // The runner's arguments (a native program's own, for a compiled one) before the caller's;
    // {program} is what was built, {memory} the memory limit in MiB.
    std::vector<std::string> run = {};
    std::string debian = {};   // the Debian package that installs the tool and the runner
    std::string fallback = {};  // the runner taken when `runner` is missing (CPython for PyPy)
    bool staged = false;
    std::vector<std::string> classpath = {};  // a JVM language's run-time jars
    std::string not_run = {};  // why its programs are never run (nothing in Debian runs them)
    std::vector<std::string> reads = {};  // folders its build reads beyond the system's (/usr, /etc, ...)
};

// The table: every language the suite builds.
const std::vector<language>& languages();
const language* find_language(const std::string& id);
// A program of the suite itself (checktestdata): beside the running executable, else in the build's bin/.
std::string own_program(const std::string& name);
const language* language_of_extension(const std::string& extension);  // ".cpp": C++; else nullptr

// Compilers and interpreters are looked up on this fixed PATH, not the caller's: a run's user
// cannot reach a caller's home, and a build must not depend on who starts it.
inline constexpr const char* tool_path = "/usr/local/bin:/usr/bin:/bin";
std::optional<std::string> find_tool(const std::string& name);  // absolute, or nullopt
std::string cxx_tool();  // $CXX when set, else g++
std::string tool_name(const language& l);  // the compiler of a language, with $CXX standing in for g++

// A program's source (a file, or a folder built together) as a language, or why it is not taken.
struct detected {
    std::string language;  // empty when skipped
    std::string reason;    // why it is skipped
};
detected detect_language(const std::string& source);

// The Python file a folder starts from: the one named like the folder, else main.py, else
// __main__.py, else the only .py; empty when none of these decides.
std::string python_entry(const std::string& folder);
// The Java file a folder starts from: named like the folder, else Main.java, else the only .java,
// else the only one declaring `static void main`; empty when none of these decides.
std::string java_entry(const std::string& folder);
// The sources of one language in a program (the folder's top level, as the format builds them).
std::vector<std::string> sources_of(const std::string& source, const language& l);

// The interpreter a language's programs run under, absolute: its runner, else its fallback; empty
// for a native language or when neither is there.
std::string runner_of(const language& l);

// "; Python 3 on CPython ..." for the run's summary line when a package has Python programs and
// PyPy3, which the judges run them on, is missing; "" otherwise.
std::string interpreter_note(const std::vector<package>& packages);

// The file a folder of an interpreted or compiled language starts from (see language.cpp); the
// file itself for a single-file program; empty when none of the rules decides.
std::string entry_file(const std::string& source, const language& l);

// What a "scripts" program runs: the interpreter of its #! line (and that line's argument), or
// the file itself when it is not a script. A script without a #! line runs under /bin/sh.
std::vector<std::string> script_command(const std::string& file);

}  // namespace suite
