// Strict input validator of the rotation weighted-sum task: the exact layout (one number a line for
// T and each n, the values on one line with single blanks, a line feed after every line, nothing
// after the last), and every bound. O(input size). Exit 42 valid, 43 invalid with a one-line reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "rotation/limits.hpp"

namespace {

constexpr int valid = 42, invalid = 43;

std::string text;
std::size_t pos = 0;
long line = 1;

[[noreturn]] void reject(const std::string& why) {
    std::fprintf(stderr, "line %ld: %s\n", line, why.c_str());
    std::exit(invalid);
}

// A decimal integer in canonical form: an optional minus, no plus, no leading zeros, no "-0".
std::int64_t integer(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::size_t start = pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (negative) ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    const std::size_t count = pos - digits;
    const std::string token = text.substr(start, pos - start);
    if (count == 0) reject(std::string("expected ") + what);
    if (count > 1 && text[digits] == '0') reject(std::string(what) + " has a leading zero: " + token);
    if (negative && count == 1 && text[digits] == '0') reject(std::string(what) + " is -0");
    // Longer than any bound: out of range without converting.
    if (count > 18) reject(std::string(what) + " out of range: " + token.substr(0, 30));
    const std::int64_t v = std::strtoll(token.c_str(), nullptr, 10);
    if (v < lo || v > hi)
        reject(std::string(what) + " " + token + " outside [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    return v;
}

void expect(char c, const char* what) {
    if (pos >= text.size()) reject(std::string("input ends, expected ") + what);
    if (text[pos] != c) reject(std::string("expected ") + what);
    ++pos;
    if (c == '\n') ++line;
}

}  // namespace

int main() {
    using namespace rotation::limits;
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::int64_t tests = integer("the test count T", 1, max_tests);
    expect('\n', "a line feed after T");
    std::int64_t total = 0;
    for (std::int64_t t = 0; t < tests; ++t) {
        const std::int64_t n = integer("n", 1, max_n);
        total += n;
        if (total > max_total_n) reject("the sum of n exceeds " + std::to_string(max_total_n));
        expect('\n', "a line feed after n");
        for (std::int64_t i = 0; i < n; ++i) {
            if (i > 0) expect(' ', "a single blank between values");
            integer("a value", -max_abs_value, max_abs_value);
        }
        expect('\n', "a line feed after the last value");
    }
    if (pos != text.size()) reject("data after the last test");
    return valid;
}
