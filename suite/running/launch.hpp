// How a program of a package is started, the one place that turns (package, bin folder, name)
// into a command: a native executable as it stands; a Python zip app, a Java jar or a scripts
// folder under its interpreter, with the program given into the run's own folder. Cheap: a
// lookup, and links (or copies) of the program's files.
#pragma once

#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "support/process.hpp"

namespace suite {

struct launch {
    std::string program;            // what is executed: the executable or the interpreter
    std::vector<std::string> args;  // before the caller's
};

// The language program `name` of `p` is built as; "" for a native executable (every program of a
// package of the source tree, and compiled ones).
std::string runner_language(const package& p, const std::string& name);

// The command for program `name` of `p`, built in `bin`. `l` is a confined run's limits (see
// confined()): its program and read list are set here. A program that needs its files in reach
// of the run's user gets them in `scratch` (the run's folder, named `from_cwd` from its working
// folder: "" or "../"), as <name>.pyz, <name>.jar or the folder <name>.d. A script is named
// through /proc/self/cwd: an interpreter that makes its name absolute would need the folders
// above the run's, which its user may not enter. A C# program is given as <name>.exe (under
// mono), a Kotlin or Scala one as <name>.jar (under java with its language's run-time jars and the
// main class of <name>.main), an interpreted copy (Bash, JavaScript, Ruby, PHP) as the folder
// <name>.d, started from the entry file <name>.main names; a compiled program runs with its
// language's run arguments (Haskell's RTS options).
//
// A Java (Kotlin, Scala) program whose working folder would be below `scratch` (a solution's)
// starts instead in a read-only folder that holds its jar, <name>.jvm: the JVM opens its class
// path by canonical paths, which the run's user may not reach, so the jar is named through
// /proc/self/cwd. Its own folder stays its HOME and TMPDIR. An interpreted copy starts in its
// folder <name>.d likewise (node makes "/proc/self/cwd/../x" "/proc/self/x").
//
// Java runs with a 64 MiB thread stack and a heap of the memory limit; its threads' stacks and
// reservations need more address space than a native program (`address_space_extra_bytes` is raised to
// 1 GiB for it), so its memory is held by the resident limit and the memory cgroup.
launch prepare_launch(const package& p, const std::string& bin, const std::string& name, const std::string& scratch,
                      const std::string& from_cwd, support::run_limits& l);

// True when program `name` is built in `bin` (a native one: executable).
bool is_built(const package& p, const std::string& bin, const std::string& name);

// The files whose contents are the program and the interpreter it runs under, for the run
// store's key; a native program's is its executable alone.
std::vector<std::string> identity_files(const package& p, const std::string& bin, const std::string& name);

}  // namespace suite
