// The build stage: each program of a package compiled (or packed, or copied and checked) into the
// bin folder as the language table says, every step confined and run through the process layer;
// a program whose sources and command are unchanged is not built again. Tool versions are
// recorded here, as the programs are built, for the report.
#pragma once

#include <string>

#include "suite/package/package.hpp"

namespace suite {

// Builds one program into `bin` (its name there: see launch.hpp for what each language leaves);
// a program whose sources and command are unchanged is not built again. The tools' warnings go to
// `log`. Throws std::runtime_error with the tool's message when the build fails.
void build_program(const program_source& program, const std::string& bin, std::string& log);

// Builds every program of `p` into `bin` as its language does (the language table; C++ with the compiler
// named by $CXX, default g++), `jobs` at a time; a binary whose source and flags are unchanged is
// reused; a "prebuilt" program is copied as it is. Compiler warnings go to `log`. A submission
// that does not build leaves the package for its skipped list, with the compiler's first line, as
// a judge rejects it and judges the others; any other program that does not build throws with
// the compiler's message. Each program that built records its tool's version (tool_version).
void build_exported(package& p, const std::string& bin, int jobs, std::string& log);

// "PyPy 3.9.16", "rustc 1.63.0": the first line of the version answer of the language's tool (its
// runner's when it has no tool); found once per language and process.
std::string tool_version(const std::string& language);

}  // namespace suite
