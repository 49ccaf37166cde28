// Strict reader of a validator's whole standard input: canonical decimal integers, letter strings
// and exact separators, each rejection one line naming the input line. O(input size), plus a
// lookup in a handful of bound records per value read.
//
// Bounds record: every named bound keeps the value read nearest each end of its range and the
// bytes it stands on (and, for counts, the largest count); when the environment names a file in
// VALIDATOR_BOUNDS, a valid input's record is written there, one line per end:
//   <what> TAB low|high|count TAB value TAB lo TAB hi TAB start TAB length
// (start -1 for a total the validator computed). `suite generate` reads it to report which
// limits the tests reach and to build mutants one past each end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The read nearest one end of a bound (or, for `count`, the largest count read).
struct bound_end {
    bool seen = false;
    std::int64_t value = 0, lo = 0, hi = 0;
    long long start = -1;  // byte offset of the token; -1: a computed total
    std::size_t length = 0;
};

struct bound_record {
    std::string what;
    bound_end low, high, count;
};

class reader {
public:
    explicit reader(dialect d) : d_(d) {
        text_.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    // Runs when main returns, that is on valid input only: a rejection exits without it.
    ~reader() { write_bounds(); }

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
        last_ = {true, v, lo, hi, static_cast<long long>(start), pos_ - start};
        record(what, last_);
        return v;
    }

    // An integer that counts the items after it: its record also keeps the largest count read,
    // where a mutant with one item more or fewer is built.
    std::int64_t count(const char* what, std::int64_t lo, std::int64_t hi) {
        const std::int64_t v = integer(what, lo, hi);
        counted(what);
        return v;
    }

    // Marks the integer just read as `what` as a count (when whether it is one shows only later).
    void counted(const char* what) {
        bound_end& c = find(what).count;
        if (!c.seen || last_.value > c.value) c = last_;
    }

    // A value the validator computed (a total, a length) against its bound; the validator checks
    // the bound itself, this only records it.
    void note(const char* what, std::int64_t lo, std::int64_t hi, std::int64_t v) { record(what, {true, v, lo, hi, -1, 0}); }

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
    bound_record& find(const char* what) {
        for (auto& b : bounds_)
            if (b.what == what) return b;
        return bounds_.emplace_back(bound_record{what, {}, {}, {}});
    }

    void record(const char* what, const bound_end& e) {
        bound_record& b = find(what);
        if (!b.low.seen || e.value - e.lo < b.low.value - b.low.lo) b.low = e;
        if (!b.high.seen || e.hi - e.value < b.high.hi - b.high.value) b.high = e;
    }

    void write_bounds() const {
        const char* path = std::getenv("VALIDATOR_BOUNDS");
        if (!path || !*path) return;
        std::FILE* f = std::fopen(path, "w");
        if (!f) return;  // the suite notices the missing record
        for (const auto& b : bounds_)
            for (auto [name, e] : {std::pair{"low", &b.low}, {"high", &b.high}, {"count", &b.count}})
                if (e->seen)
                    std::fprintf(f, "%s\t%s\t%lld\t%lld\t%lld\t%lld\t%zu\n", b.what.c_str(), name,
                                 static_cast<long long>(e->value), static_cast<long long>(e->lo),
                                 static_cast<long long>(e->hi), e->start, e->length);
        std::fclose(f);
    }

    dialect d_;
    std::string text_;
    std::size_t pos_ = 0;
    long line_ = 1;
    bound_end last_;
    std::vector<bound_record> bounds_;  // a few per validator: found by a linear scan
};

}  // namespace strict_input
