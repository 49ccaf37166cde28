// Strict reader of a validator's whole standard input: canonical decimal integers, letter strings
// and exact separators, each rejection one line naming the input line. O(input size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace strict_input {

constexpr int valid = 42, invalid = 43;

// How the rejections of one validator read; the wording is part of its observable output.
enum class wording {
    brackets,  // ranges as [lo, hi], long tokens cut to 30 characters
    detailed,  // ranges as lo..hi, long tokens cut to 20 characters and "...", the found character's code
};

struct dialect {
    std::size_t max_digits;  // a longer number is out of range without converting it
    bool minus = false;      // an optional leading minus (never "-0")
    wording words = wording::brackets;
};

class reader {
public:
    explicit reader(dialect d) : d_(d) {
        text_.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }

    [[noreturn]] void reject(const std::string& why) const {
        std::fprintf(stderr, "line %ld: %s\n", line_, why.c_str());
        std::exit(invalid);
    }

    // A decimal integer in canonical form: no plus, no leading zeros, within [lo, hi].
    std::int64_t integer(const char* what, std::int64_t lo, std::int64_t hi) {
        const std::size_t start = pos_;
        const bool negative = d_.minus && pos_ < text_.size() && text_[pos_] == '-';
        if (negative) ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        const std::size_t count = pos_ - digits;
        const std::string token = text_.substr(start, pos_ - start);
        if (count == 0) reject(std::string("expected ") + what);
        if (count > 1 && text_[digits] == '0') reject(std::string(what) + " has a leading zero: " + token);
        if (negative && count == 1 && text_[digits] == '0') reject(std::string(what) + " is -0");
        if (count > d_.max_digits)
            reject(std::string(what) + " out of range: " +
                   (d_.words == wording::detailed ? token.substr(0, 20) + "..." : token.substr(0, 30)));
        const std::int64_t v = std::strtoll(token.c_str(), nullptr, 10);
        if (v < lo || v > hi)
            reject(std::string(what) + " " + token + " outside " +
                   (d_.words == wording::detailed
                        ? std::to_string(lo) + ".." + std::to_string(hi)
                        : "[" + std::to_string(lo) + ", " + std::to_string(hi) + "]"));
        return v;
    }

    // A nonempty run of letters a..z; the view lives as long as the reader.
    std::string_view letters() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z') ++pos_;
        if (pos_ == start) reject("expected a string of letters a..z");
        return std::string_view(text_).substr(start, pos_ - start);
    }

    void expect(char c, const char* what) {
        const bool detailed = d_.words == wording::detailed;
        if (pos_ >= text_.size())
            reject(detailed ? std::string("input ends where ") + what + " is expected"
                            : std::string("input ends, expected ") + what);
        if (text_[pos_] != c) {
            const unsigned char got = static_cast<unsigned char>(text_[pos_]);
            reject(std::string("expected ") + what + (detailed ? ", found character code " + std::to_string(got) : ""));
        }
        ++pos_;
        if (c == '\n') ++line_;
    }

    // Consumes `word` if the input continues with it.
    bool accept(const std::string& word) {
        if (text_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }

    bool at_end() const { return pos_ == text_.size(); }

private:
    dialect d_;
    std::string text_;
    std::size_t pos_ = 0;
    long line_ = 1;
};

}  // namespace strict_input
