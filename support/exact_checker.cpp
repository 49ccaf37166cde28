// Output validator of the tasks judged by exact tokens: the team's whitespace-separated tokens
// must equal the answer file's, one for one and case-sensitively. O(size of both).
// Usage: <task>_checker input answer feedback_dir < team_output; exit 42 accepted, 43 wrong answer.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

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
        std::fprintf(stderr, "cannot write %s/judgemessage.txt\n", feedback_path.c_str());
        return judge_error;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s input answer feedback_dir < team_output\n", argv[0]);
        return judge_error;
    }
    std::ios::sync_with_stdio(false);  // byte-wise reads of a large output stay cheap
    feedback_path = argv[3];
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
        if (!more_wanted && !more_given) return verdict(accepted, std::to_string(index - 1) + " tokens match");
        if (!more_wanted) return verdict(wrong_answer, where + ": extra output `" + shown(have) + "` after the answer");
        if (!more_given) return verdict(wrong_answer, where + ": output ends, expected `" + shown(want) + "`");
        if (want != have)
            return verdict(wrong_answer, where + ": expected `" + shown(want) + "`, got `" + shown(have) + "`");
    }
}
