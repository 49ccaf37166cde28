// Exported packages (the open format, legacy or 2025-09) as the suite's package model: tests
// from data/, expectations from the submission folders and submissions.yaml, and the build of
// their single-file programs.
#pragma once

#include <string>

#include "suite/package/package.hpp"

namespace suite {

// A folder with problem.yaml in the open format: one of the format's folders (submissions/,
// input_validators/, output_validator(s)/, ...), or none and no tests.yaml of the suite's layout.
bool is_exported_package(const std::string& dir);

// Throws std::runtime_error "<file>: <reason>" on what this reader does not take. Without
// `with_tests` data/ is not read (a package whose data is still to be generated).
package load_exported(const std::string& dir, bool with_tests = true);

// Builds every program of `p` into `bin` as its language does (language.hpp; C++ with the compiler
// named by $CXX, default g++), `jobs` at a time; a binary whose source and flags are unchanged is
// reused; a "prebuilt" program is copied as it is. Compiler warnings go to `log`. A submission
// that does not build leaves the package for its skipped list, with the compiler's first line, as
// a judge rejects it and judges the others; any other program that does not build throws with
// the compiler's message.
void build_exported(package& p, const std::string& bin, int jobs, std::string& log);

}  // namespace suite
