// The format's default output validator for exported packages that bring none: which packages
// use it, and the suite's own build of it, taken as a prebuilt program. A few file checks.
#pragma once

#include <string>

#include "suite/package/format_traits.hpp"
#include "suite/package/package.hpp"
#include "suite/package/yaml.hpp"

namespace suite {

// Whether the package at `dir` is judged by the default output validator: 2025-09 without an
// output_validator/ folder, legacy with `validation` absent or `default` in `problem`. Throws
// std::runtime_error for an interactive package without its judge, which no default can be.
bool uses_default_output_validator(const std::string& dir, const yaml::node& problem, const format_traits& f,
                                   bool interactive);

// default_output_validator beside the running suite executable, of language "prebuilt".
program_source default_output_validator();

// Copies the prebuilt program `source` to `exe` (executable) unless `exe` holds its bytes already.
// Throws std::runtime_error when `source` is missing.
void copy_prebuilt(const std::string& source, const std::string& exe);

}  // namespace suite
