// Verdict names and colours: a lookup table.
#include "suite/verdict.hpp"

namespace suite {

namespace {
struct row {
    verdict v;
    const char* name;
    char letter;
    const char* ansi;
    const char* html;
};
// The rows must stand in the numeric order of the enumerators, starting from zero, because find
// uses the verdict itself as the index. A new verdict needs its row at the matching position.
constexpr row table[] = {
    {verdict::AC, "AC", 'A', "\033[32m", "#b7e4b0"},  {verdict::WA, "WA", 'W', "\033[31m", "#f4b0b0"},
    {verdict::TLE, "TLE", 'T', "\033[33m", "#f6dc8c"}, {verdict::MLE, "MLE", 'M', "\033[35m", "#e0b8f0"},
    {verdict::RTE, "RTE", 'R', "\033[36m", "#a8dcef"}, {verdict::JE, "JE", 'J', "\033[1;41;97m", "#404040"},
};
const row& find(verdict v) { return table[static_cast<int>(v)]; }
}  // namespace

const char* name(verdict v) { return find(v).name; }
char letter(verdict v) { return find(v).letter; }
const char* colour(verdict v) { return find(v).ansi; }
const char* html_colour(verdict v) { return find(v).html; }

// The match is exact and case-sensitive: "AC" gives verdict::AC, while "ac" or an empty string
// gives nullopt.
std::optional<verdict> parse_verdict(const std::string& s) {
    for (const row& r : table)
        if (s == r.name) return r.v;
    return std::nullopt;
}

}  // namespace suite
