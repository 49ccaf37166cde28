// The number texts of the suite: the project's one formatter, in the suite's namespace.
#pragma once

#include "support/format.hpp"

namespace suite {
using support::bytes_text;
using support::cut_text;
using support::fixed_text;
using support::number_text;
using support::seconds_text;
}  // namespace suite
