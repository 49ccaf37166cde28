// Exported packages (the open format, legacy or 2025-09) as the suite's package model: tests
// from data/, expectations from the submission folders and submissions.yaml, and their programs
// (built by suite/building/build.hpp).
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

}  // namespace suite
