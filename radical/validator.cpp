// Strict input validator of the radical-range task: the query count Q on the first line, then Q
// lines of "x a b" with single blanks, a line feed after every line, nothing after the last; every
// bound. O(input size). Exit 42 valid, 43 invalid with a one-line reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "radical/limits.hpp"

namespace {

constexpr int valid = 42, invalid = 43;

std::string text;
std::size_t pos = 0;
long line = 1;

[[noreturn]] void reject(const std::string& why) {
    std::fprintf(stderr, "line %ld: %s\n", line, why.c_str());
    std::exit(invalid);
}

// A positive decimal integer in canonical form: digits only, no sign, no leading zeros.
std::int64_t integer(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    const std::size_t count = pos - start;
    const std::string token = text.substr(start, count);
    if (count == 0) reject(std::string("expected ") + what);
    if (count > 1 && text[start] == '0') reject(std::string(what) + " has a leading zero: " + token);
    // Longer than any bound (10^18 has 19 digits): out of range without converting.
    if (count > 19) reject(std::string(what) + " out of range: " + token.substr(0, 30));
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
    using namespace radical::limits;
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::int64_t queries = integer("the query count Q", 1, max_queries);
    expect('\n', "a line feed after Q");
    for (std::int64_t i = 0; i < queries; ++i) {
        integer("x", 1, max_x);
        expect(' ', "a single blank after x");
        integer("a", 1, max_ab);
        expect(' ', "a single blank after a");
        integer("b", 1, max_ab);
        expect('\n', "a line feed after b");
    }
    if (pos != text.size()) reject("data after the last query");
    return valid;
}
