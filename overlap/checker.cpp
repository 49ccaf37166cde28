// Output validator of the overlap-pair task: per test, the value must equal the answer file's and the
// pair must name two different positions in 1..n whose overlap measure is that value; nothing may
// follow the last test. Numbers are canonical decimals (no sign but a leading minus, no leading
// zero, never "-0"), tokens separated by any whitespace. O(input + output).
// Usage: overlap_checker input answer feedback_dir < output; exit 42 accepted, 43 wrong answer,
// 1 judge error (unreadable or malformed input or answer file, or an output whose pair beats the
// answer file's value: the answer file is then not optimal).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlap/contract.hpp"
#include "toolkit/checker_io.hpp"

namespace {

using namespace checker_io;

// A canonical decimal integer: an optional minus, no leading zero, not "-0", at most 18 digits; the
// same tokens the exact checkers and a plain token comparison accept.
std::optional<std::int64_t> number(const std::string& token) {
    const std::size_t digits = token.size() > 0 && token[0] == '-' ? 1 : 0;
    if (token.size() == digits || token.size() - digits > 18) return std::nullopt;
    for (std::size_t i = digits; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return std::nullopt;
    if (token[digits] == '0' && token.size() > digits + 1) return std::nullopt;  // leading zero
    if (token == "-0") return std::nullopt;
    return std::strtoll(token.c_str(), nullptr, 10);
}

int judge_fault(const std::string& what) {
    std::fprintf(stderr, "overlap_checker: %s\n", what.c_str());
    return judge_error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return judge_fault("usage: overlap_checker input answer feedback_dir < output");
    const feedback fb{argv[3], "overlap_checker: "};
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
        // Grown string by string: a count beyond the strings in the file costs no memory.
        strings.clear();
        for (std::int64_t i = 0; i < *n; ++i)
            if (!input.next(strings.emplace_back())) return judge_fault("malformed input file: a string of " + test);
        const auto best = judge_number(answer, 0);
        std::optional<std::int64_t> first, second;
        if (best) first = judge_number(answer, 1);
        if (first) second = judge_number(answer, 1);
        if (!second) return judge_fault("malformed answer file at " + test);

        auto read = [&](const char* what, std::optional<std::int64_t>& v) -> std::string {
            if (!output.next(token)) return test + ": output ends, expected " + what;
            // After next(): the line the token starts on, past any line feeds before it.
            if (!(v = number(token)))
                return test + " (output line " + std::to_string(output.line) + "): expected " + what + ", got `" +
                       shown(token) + "`";
            return "";
        };
        std::optional<std::int64_t> value, p, q;
        for (auto [what, slot] : {std::pair{"the value", &value}, {"the first position", &p}, {"the second position", &q}})
            if (auto why = read(what, *slot); !why.empty()) return fb.verdict(wrong_answer, why);
        for (auto x : {*p, *q})
            if (x < 1 || x > *n)
                return fb.verdict(wrong_answer, test + ": position " + std::to_string(x) + " outside 1.." + std::to_string(*n));
        if (*p == *q) return fb.verdict(wrong_answer, test + ": the pair names position " + std::to_string(*p) + " twice");
        const auto reached = overlap::get(strings[*p - 1], strings[*q - 1]);
        // The pair is checked before the value: a pair that truly beats the answer file proves the
        // file wrong, which is the judge's fault, not the solution's.
        if (reached == *value && *value > *best)
            return judge_fault(test + ": the output's pair " + std::to_string(*p) + " " + std::to_string(*q) + " reaches " +
                               std::to_string(*value) + ", more than the answer file's " + std::to_string(*best));
        if (*value != *best)
            return fb.verdict(wrong_answer, test + ": value " + std::to_string(*value) + ", expected " + std::to_string(*best));
        if (reached != *value)
            return fb.verdict(wrong_answer, test + ": the pair " + std::to_string(*p) + " " + std::to_string(*q) +
                                             " measures " + std::to_string(reached) + ", not " + std::to_string(*value));
    }
    if (output.next(token)) return fb.verdict(wrong_answer, "extra output `" + shown(token) + "` after the last test");
    return fb.verdict(accepted, std::to_string(*tests) + " tests correct");
}
