// Strict input validator of the overlap-pair task: T, then per test n and n strings, each number and
// each string alone on its line ending in a line feed, nothing after the last; every bound of
// overlap/limits.hpp, and the strings of a test pairwise different. O(input size). Exit 42 valid,
// 43 invalid with a one-line reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>

#include "overlap/limits.hpp"

namespace {

constexpr int valid = 42, invalid = 43;

std::string text;
std::size_t pos = 0;
long line = 1;

[[noreturn]] void reject(const std::string& why) {
    std::fprintf(stderr, "line %ld: %s\n", line, why.c_str());
    std::exit(invalid);
}

// A decimal integer in canonical form: digits only, no sign, no leading zeros.
std::int64_t integer(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    const std::string token = text.substr(start, pos - start);
    if (token.empty()) reject(std::string("expected ") + what);
    if (token.size() > 1 && token[0] == '0') reject(std::string(what) + " has a leading zero: " + token);
    if (token.size() > 18) reject(std::string(what) + " out of range: " + token.substr(0, 30));
    const std::int64_t v = std::strtoll(token.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        reject(std::string(what) + " " + token + " outside [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    return v;
}

std::string_view letters() {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= 'a' && text[pos] <= 'z') ++pos;
    if (pos == start) reject("expected a string of letters a..z");
    return std::string_view(text).substr(start, pos - start);
}

void end_of_line(const char* after) {
    if (pos >= text.size()) reject(std::string("input ends, expected a line feed after ") + after);
    if (text[pos] != '\n') reject(std::string("expected a line feed after ") + after);
    ++pos;
    ++line;
}

}  // namespace

int main() {
    using namespace overlap::limits;
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::int64_t tests = integer("the test count T", 1, max_tests);
    end_of_line("T");
    std::int64_t total_n = 0, total_length = 0;
    for (std::int64_t t = 0; t < tests; ++t) {
        const std::int64_t n = integer("n", min_n, max_n);
        if ((total_n += n) > max_total_n) reject("the sum of n exceeds " + std::to_string(max_total_n));
        end_of_line("n");
        std::unordered_set<std::string_view> seen;
        for (std::int64_t i = 0; i < n; ++i) {
            const auto s = letters();
            if ((total_length += static_cast<std::int64_t>(s.size())) > max_total_length)
                reject("the total length exceeds " + std::to_string(max_total_length));
            if (!seen.insert(s).second) reject("a repeated string in one test: " + std::string(s.substr(0, 40)));
            end_of_line("a string");
        }
    }
    if (pos != text.size()) reject("data after the last test");
    return valid;
}
