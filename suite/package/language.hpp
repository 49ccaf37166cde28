// The languages an exported package's programs may be written in: one table from a source's
// extension to how it is built and run. Telling a program's language reads folder listings only;
// building runs the compiler (or packs the files) once per changed program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "suite/package/package.hpp"

namespace suite {

struct language {
    std::string id;                       // "c++", "c", "python3", "java", "scripts", "checktestdata"
    std::vector<std::string> extensions;  // of its source files (none for "scripts")
    std::string tool;                     // compiler or packer, found on tool_path
    std::string runner;                   // interpreter the program runs under ("": native)
    std::vector<std::string> version_args;  // the tool's version line: the first line of its answer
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

// A program's source (a file, or a folder built together) as a language, or why it is not taken.
struct detected {
    std::string language;  // empty when skipped
    std::string reason;    // why it is skipped
};
detected detect_language(const std::string& source);

// The Python file a folder starts from: the one named like the folder, else main.py, else
// __main__.py, else the only .py; empty when none of these decides.
std::string python_entry(const std::string& folder);

// "Python 3.11.2": the first line of the tool's version answer; found once per language.
std::string tool_version(const std::string& language);

// Builds one program into `bin` (its name there: see launch.hpp for what each language leaves);
// a program whose sources and command are unchanged is not built again. The tools' warnings go to
// `log`. Throws std::runtime_error with the tool's message when the build fails.
void build_program(const program_source& program, const std::string& bin, std::string& log);

// What a "scripts" program runs: the interpreter of its #! line (and that line's argument), or
// the file itself when it is not a script. A script without a #! line runs under /bin/sh.
std::vector<std::string> script_command(const std::string& file);

}  // namespace suite
