// Verdicts of one run, their names and one-letter matrix codes.
#pragma once

#include <optional>
#include <string>

namespace suite {

// Order matters only for display; the precedence of causes lives in the runners.
enum class verdict { AC, WA, TLE, MLE, RTE, JE };

const char* name(verdict v);         // "AC", "WA", "TLE", "MLE", "RTE", "JE"
char letter(verdict v);              // 'A', 'W', 'T', 'M', 'R', 'J'
const char* colour(verdict v);       // ANSI colour sequence for the terminal matrix
const char* html_colour(verdict v);  // cell background in the HTML report
std::optional<verdict> parse_verdict(const std::string& s);

}  // namespace suite
