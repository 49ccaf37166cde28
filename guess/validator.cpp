// Strict input validator of the guessing task's judge files: T on its own line, then per test n on
// its own line and a line holding either the hidden permutation (single blanks) or the word
// "adaptive"; every line ends with a line feed and nothing follows. O(input size).
// Exit 42 valid, 43 invalid with a one-line reason on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "guess/limits.hpp"

namespace {

constexpr int valid = 42, invalid = 43;

std::string text;
std::size_t pos = 0;
long line = 1;

[[noreturn]] void reject(const std::string& why) {
    std::fprintf(stderr, "line %ld: %s\n", line, why.c_str());
    std::exit(invalid);
}

// A decimal number in canonical form: digits only, no sign, no leading zero.
std::int64_t number(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    const std::string token = text.substr(start, pos - start);
    if (token.empty()) reject(std::string("expected ") + what);
    if (token.size() > 1 && token[0] == '0') reject(std::string(what) + " has a leading zero: " + token);
    // Longer than any bound: out of range without converting.
    if (token.size() > 12) reject(std::string(what) + " out of range: " + token.substr(0, 20) + "...");
    const std::int64_t v = std::stoll(token);
    if (v < lo || v > hi)
        reject(std::string(what) + " " + token + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

void expect(char c, const char* what) {
    if (pos >= text.size()) reject(std::string("input ends where ") + what + " is expected");
    if (text[pos] != c) {
        const unsigned char got = static_cast<unsigned char>(text[pos]);
        reject(std::string("expected ") + what + ", found character code " + std::to_string(got));
    }
    ++pos;
    if (c == '\n') ++line;
}

bool word_at(const std::string& w) { return text.compare(pos, w.size(), w) == 0; }

void hidden_permutation(std::int64_t n) {
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0) expect(' ', "a single blank between values");
        const std::int64_t v = number("a value of the hidden permutation", 1, n);
        if (seen[static_cast<std::size_t>(v)]) reject("value " + std::to_string(v) + " repeated in the hidden permutation");
        seen[static_cast<std::size_t>(v)] = true;
    }
}

}  // namespace

int main() {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::int64_t t = number("the test count T", 1, guess_limits::max_tests);
    expect('\n', "a line feed after T");
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < t; ++i) {
        const std::int64_t n = number("n", guess_limits::min_n, guess_limits::max_n);
        expect('\n', "a line feed after n");
        total += n;
        if (total > guess_limits::max_total_n)
            reject("sum of n exceeds " + std::to_string(guess_limits::max_total_n));
        if (word_at("adaptive")) pos += 8;
        else hidden_permutation(n);
        expect('\n', "a line feed at the end of the test");
    }
    if (pos != text.size()) reject("data after the last test");
    return valid;
}
