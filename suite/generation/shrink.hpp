// Shrinking a failing test while it still fails: fewer lines (records), fewer tokens on a line,
// shorter words, smaller numbers. Count tokens are kept consistent by trying to lower an earlier
// count along with each removal; the input validator rejects the guesses that do not fit.
#pragma once

#include <functional>
#include <string>

namespace suite {

struct shrink_stats {
    int tries = 0;     // oracle calls
    int accepted = 0;  // steps that kept the failure
};

// `fails(text)` answers: is this a valid input on which the failure persists? At most `budget`
// calls. Returns the smallest failing text found (the input, re-spaced, when nothing shrinks).
std::string shrink(const std::string& input, const std::function<bool(const std::string&)>& fails, int budget,
                   shrink_stats* stats = nullptr);

}  // namespace suite
