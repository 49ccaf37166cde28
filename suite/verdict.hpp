// The suite's names for the verdicts of the shared layer (support/verdict.hpp).
#pragma once

#include "support/verdict.hpp"

namespace suite {

using support::colour;
using support::html_colour;
using support::letter;
using support::name;
using support::parse_verdict;
using support::verdict;

}  // namespace suite
