// The suite's names for the shared process layer (support/process.hpp).
#pragma once

#include "support/process.hpp"

namespace suite {

using sandbox_limits = support::limits;
using support::asan_binary;
using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::watched;
using support::write_file;

}  // namespace suite
