// One test through the package's tools, as `generate` and `stress` both need it: the input
// validator on an input, the main solution's answer. Each call is one confined run.
#pragma once

#include <string>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"

namespace suite {

using support::first_line;

// Throws with the reason when the input is invalid, or when an exported package has no input
// validator the suite can run. `bounds_record`, when given, receives the validator's record of
// the bounds it read (toolkit/strict_input.hpp); `args` are the test's input-validator arguments
// (test_case::input_args).
void validate_input(const package& p, const std::string& bin, const std::string& in, const run_settings& s,
                    const std::string& what, std::string* bounds_record = nullptr,
                    const std::vector<std::string>& args = {});
// Every test of `p` through its input validator, `jobs` runs at a time: the message of each input
// it finds invalid, in test order. None when the package has no input validator the suite runs.
std::vector<std::string> invalid_inputs(const package& p, const std::string& bin, const run_settings& s, int jobs);
// The main solution's answer to `in`, written to `ans`; throws when it fails.
void write_answer(const package& p, const std::string& bin, const std::string& in, const std::string& ans,
                  const run_settings& s, const std::string& what);

}  // namespace suite
