// Output validator of the overlap-pair task: per test, the value must equal the answer file's and the
// pair must name two different positions in 1..n whose overlap measure is that value; nothing may
// follow the last test. O(input + output). Usage: overlap_checker input answer feedback_dir < output;
// exit 42 accepted, 43 wrong answer, 1 judge error (unreadable or malformed input or answer file).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "overlap/contract.hpp"

namespace {

constexpr int accepted = 42, wrong_answer = 43, judge_error = 1;

// Tokens of a stream with the line each one starts on, for the message.
struct token_reader {
    std::istream& in;
    long line = 1;

    bool next(std::string& token) {
        token.clear();
        int c;
        while ((c = in.get()) != EOF && std::isspace(c))
            if (c == '\n') ++line;
        while (c != EOF && !std::isspace(c)) {
            token.push_back(static_cast<char>(c));
            c = in.get();
        }
        if (c != EOF) in.unget();
        return !token.empty();
    }
};

// A decimal integer with an optional minus; anything else, or more than 18 digits, is no number here.
std::optional<std::int64_t> number(const std::string& token) {
    const std::size_t digits = token.size() > 0 && token[0] == '-' ? 1 : 0;
    if (token.size() == digits || token.size() - digits > 18) return std::nullopt;
    for (std::size_t i = digits; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return std::nullopt;
    return std::strtoll(token.c_str(), nullptr, 10);
}

// A token as the message shows it: cut short, unprintable bytes as '?'.
std::string shown(const std::string& token) {
    std::string s;
    for (char c : token.substr(0, 40)) s += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return token.size() > 40 ? s + "..." : s;
}

std::string feedback_path;

// A verdict the judge cannot read about is a judge error, not a verdict.
int verdict(int code, const std::string& message) {
    std::ofstream out(feedback_path + "/judgemessage.txt");
    if (!(out << message << '\n')) {
        std::fprintf(stderr, "overlap_checker: cannot write %s/judgemessage.txt\n", feedback_path.c_str());
        return judge_error;
    }
    return code;
}

int judge_fault(const std::string& what) {
    std::fprintf(stderr, "overlap_checker: %s\n", what.c_str());
    return judge_error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return judge_fault("usage: overlap_checker input answer feedback_dir < output");
    feedback_path = argv[3];
    std::ifstream input_file(argv[1], std::ios::binary), answer_file(argv[2], std::ios::binary);
    if (!input_file) return judge_fault(std::string("cannot open the input file ") + argv[1]);
    if (!answer_file) return judge_fault(std::string("cannot open the answer file ") + argv[2]);
    token_reader input{input_file}, answer{answer_file}, output{std::cin};

    std::string token;
    auto judge_number = [&](token_reader& r, std::int64_t lo) -> std::optional<std::int64_t> {
        if (!r.next(token)) return std::nullopt;
        auto v = number(token);
        return v && *v >= lo ? v : std::nullopt;
    };
    const auto tests = judge_number(input, 1);
    if (!tests) return judge_fault("malformed input file: test count");
    std::vector<std::string> strings;
    for (std::int64_t t = 1; t <= *tests; ++t) {
        const std::string test = "test " + std::to_string(t);
        const auto n = judge_number(input, 0);
        if (!n || *n > 100000000) return judge_fault("malformed input file: n of " + test);
        strings.assign(static_cast<std::size_t>(*n), "");
        for (auto& s : strings)
            if (!input.next(s)) return judge_fault("malformed input file: a string of " + test);
        const auto best = judge_number(answer, 0);
        std::optional<std::int64_t> first, second;
        if (best) first = judge_number(answer, 1);
        if (first) second = judge_number(answer, 1);
        if (!second) return judge_fault("malformed answer file at " + test);

        auto read = [&](const char* what, std::optional<std::int64_t>& v) -> std::string {
            const long line = output.line;
            if (!output.next(token)) return test + ": output ends, expected " + what;
            if (!(v = number(token)))
                return test + " (output line " + std::to_string(line) + "): expected " + what + ", got `" + shown(token) + "`";
            return "";
        };
        std::optional<std::int64_t> value, p, q;
        for (auto [what, slot] : {std::pair{"the value", &value}, {"the first position", &p}, {"the second position", &q}})
            if (auto why = read(what, *slot); !why.empty()) return verdict(wrong_answer, why);
        if (*value != *best)
            return verdict(wrong_answer, test + ": value " + std::to_string(*value) + ", expected " + std::to_string(*best));
        for (auto x : {*p, *q})
            if (x < 1 || x > *n)
                return verdict(wrong_answer, test + ": position " + std::to_string(x) + " outside 1.." + std::to_string(*n));
        if (*p == *q) return verdict(wrong_answer, test + ": the pair names position " + std::to_string(*p) + " twice");
        const auto reached = overlap::get(strings[*p - 1], strings[*q - 1]);
        if (reached != *value)
            return verdict(wrong_answer, test + ": the pair " + std::to_string(*p) + " " + std::to_string(*q) +
                                             " measures " + std::to_string(reached) + ", not " + std::to_string(*value));
    }
    if (output.next(token)) return verdict(wrong_answer, "extra output `" + shown(token) + "` after the last test");
    return verdict(accepted, std::to_string(*tests) + " tests correct");
}
