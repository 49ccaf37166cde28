// Exported packages (the open format, legacy or 2025-09) as the suite's package model: tests
// from data/, expectations from the submission folders and submissions.yaml, and the build of
// their single-file programs.
#pragma once

#include <string>

#include "suite/package/package.hpp"

namespace suite {

// A folder with problem.yaml and submissions/ but no tests.yaml of ours.
bool is_exported_package(const std::string& dir);

// Throws std::runtime_error "<file>: <reason>" on what this reader does not take. Without
// `with_tests` data/ is not read (a package whose data is still to be generated).
package load_exported(const std::string& dir, bool with_tests = true);

// Builds every program of `p` into `bin` with the compiler named by $CXX (default g++), `jobs` at
// a time, `g++ -O2 -std=c++20 -Wall -Wextra`; a binary whose source and flags are unchanged is
// reused; a "prebuilt" program is copied as it is. Compiler warnings go to `log`. Throws with the
// compiler's message when one fails.
void build_exported(const package& p, const std::string& bin, int jobs, std::string& log);

}  // namespace suite
