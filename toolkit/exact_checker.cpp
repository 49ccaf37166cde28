// Output validator of the tasks judged by exact tokens: the team's whitespace-separated tokens
// must equal the answer file's, one for one and case-sensitively. O(size of both).
// Usage: <task>_checker input answer feedback_dir < team_output; exit 42 accepted, 43 wrong answer.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "checker_io.hpp"

using namespace checker_io;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s input answer feedback_dir < team_output\n", argv[0]);
        return judge_error;
    }
    std::ios::sync_with_stdio(false);  // byte-wise reads of a large output stay cheap
    const feedback fb{argv[3], ""};
    std::ifstream answer_file(argv[2], std::ios::binary);
    if (!answer_file) {
        std::fprintf(stderr, "%s: cannot open the answer file %s\n", argv[0], argv[2]);
        return judge_error;
    }
    token_reader expected{answer_file}, got{std::cin};
    std::string want, have;
    for (long index = 1;; ++index) {
        const bool more_wanted = expected.next(want), more_given = got.next(have);
        const std::string where = "token " + std::to_string(index) + " (output line " + std::to_string(got.line) + ")";
        if (!more_wanted && !more_given) return fb.verdict(accepted, std::to_string(index - 1) + " tokens match");
        if (!more_wanted) return fb.verdict(wrong_answer, where + ": extra output `" + shown(have) + "` after the answer");
        if (!more_given) return fb.verdict(wrong_answer, where + ": output ends, expected `" + shown(want) + "`");
        if (want != have)
            return fb.verdict(wrong_answer, where + ": expected `" + shown(want) + "`, got `" + shown(have) + "`");
    }
}
