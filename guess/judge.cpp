// Judge of the permutation-guessing task, an interactive output validator:
//   guess_judge <input> <answer> <feedback_dir> [order ascending|descending|shuffled] [seed S] [guess_limit L]
// Reads guess lines on standard input, answers on standard output; exit 42 accepted, 43 wrong answer
// (one-line reason in <feedback_dir>/judgemessage.txt), anything else a judge error. O(n) per guess.
//
// Input: the test count, then per test n (at least 2) and either the hidden permutation or the
// word "adaptive": the hidden permutation is then fixed from the first guess, equal to it for odd n
// (every permutation is consistent before the first reply) and with its first three values rotated
// for even n, so that n - 3 positions agree. The answer file is not read.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "toolkit/checker_io.hpp"

namespace {

using checker_io::accepted, checker_io::wrong_answer, checker_io::judge_error;

enum class order { ascending, descending, shuffled };

struct settings {
    order list_order = order::ascending;
    std::uint32_t seed = 1;
    long guess_limit = 2;
};

struct test {
    std::int32_t n = 0;
    bool adaptive = false;
    std::vector<std::int32_t> hidden;  // hidden[i - 1] is the value at position i
};

std::string feedback_dir;

void send(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // a write to a finished solution fails quietly; its end shows on reading
}

// The message is written before a last line to the solution, so that the judge ends right after it.
// A verdict whose message cannot be written is a judge error, never an accepted run.
[[noreturn]] void finish(int status, const std::string& message, const char* last_line = nullptr) {
    if (!feedback_dir.empty() && checker_io::feedback{feedback_dir, "guess_judge: "}.verdict(status, message) != status)
        status = judge_error;
    else if (status == judge_error) std::fprintf(stderr, "guess_judge: %s\n", message.c_str());
    if (last_line) send(last_line);
    std::fflush(stdout);
    std::exit(status);
}

[[noreturn]] void reject(const std::string& message) { finish(wrong_answer, message); }

bool parse_number(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty() || s.size() > 12) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    v = std::stoll(s);
    return v >= lo && v <= hi;
}

settings parse_args(int argc, char** argv) {
    settings s;
    for (int i = 4; i < argc; ++i) {
        const std::string key = argv[i];
        if (i + 1 >= argc) finish(judge_error, "flag " + key + " needs a value");
        const std::string value = argv[++i];
        long long v = 0;
        if (key == "order") {
            if (value == "ascending") s.list_order = order::ascending;
            else if (value == "descending") s.list_order = order::descending;
            else if (value == "shuffled") s.list_order = order::shuffled;
            else finish(judge_error, "order must be ascending, descending or shuffled");
        } else if (key == "seed" && parse_number(value, 0, UINT32_MAX, v)) {
            s.seed = static_cast<std::uint32_t>(v);
        } else if (key == "guess_limit" && parse_number(value, 1, 1000000000, v)) {
            s.guess_limit = static_cast<long>(v);
        } else {
            finish(judge_error, "unknown flag or bad value: " + key + " " + value);
        }
    }
    return s;
}

// The test data is the author's: anything unexpected in it is a judge error.
std::vector<test> read_tests(const char* path) {
    std::ifstream in(path);
    if (!in) finish(judge_error, std::string("cannot open the input file ") + path);
    std::string tok;
    long long v = 0;
    auto next = [&](const char* what) {
        if (!(in >> tok)) finish(judge_error, std::string("input ends before ") + what);
        return tok;
    };
    if (!parse_number(next("the test count"), 0, INT32_MAX, v)) finish(judge_error, "bad test count in the input");
    // Tests and permutations grow as the file gives them: a claimed count or n beyond the data
    // ends at the first missing token and costs no memory.
    const long long count = v;
    std::vector<test> tests;
    for (long long k = 0; k < count; ++k) {
        test& t = tests.emplace_back();
        if (!parse_number(next("n"), 2, INT32_MAX, v)) finish(judge_error, "bad n in the input: " + tok);
        t.n = static_cast<std::int32_t>(v);
        if (next("the hidden permutation") == "adaptive") {
            t.adaptive = true;
            continue;
        }
        for (std::int32_t i = 0; i < t.n; ++i) {
            if (i > 0) next("the hidden permutation");
            if (!parse_number(tok, 1, t.n, v)) finish(judge_error, "hidden permutation is no permutation of 1..n: " + tok);
            t.hidden.push_back(static_cast<std::int32_t>(v));
        }
        std::vector<bool> seen(static_cast<std::size_t>(t.n) + 1);
        for (std::int32_t x : t.hidden) {
            if (seen[static_cast<std::size_t>(x)])
                finish(judge_error, "hidden permutation is no permutation of 1..n: " + std::to_string(x));
            seen[static_cast<std::size_t>(x)] = true;
        }
    }
    if (in >> tok) finish(judge_error, "unexpected data after the last test: " + tok);
    return tests;
}

// Reads one guess line strictly: n values forming a permutation of 1..n in plain decimal,
// separated and surrounded by blanks only, ended by a line feed. Returns the reason on failure.
std::string read_guess(std::int32_t n, std::vector<std::int32_t>& q) {
    q.clear();
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
    bool any = false;
    for (;;) {
        int c = std::getchar();
        if (c == EOF) return any ? "guess line not ended by a line feed" : "no guess: output ended";
        any = true;
        if (c == ' ' || c == '\t') continue;
        if (c == '\n') break;
        if (c < '0' || c > '9') return "unexpected character with code " + std::to_string(c) + " in guess line";
        if (c == '0') return "value with a leading zero, or 0, in guess line";
        long long v = 0;
        int digits = 0;
        for (; c >= '0' && c <= '9'; c = std::getchar()) {
            if (++digits > 10) return "value outside 1..n in guess line";
            v = v * 10 + (c - '0');
        }
        if (c != EOF) std::ungetc(c, stdin);
        if (v > n) return "value " + std::to_string(v) + " outside 1..n in guess line";
        if (static_cast<std::int32_t>(q.size()) == n) return "more than n values in guess line";
        if (seen[static_cast<std::size_t>(v)]) return "repeated value " + std::to_string(v) + " in guess line";
        seen[static_cast<std::size_t>(v)] = true;
        q.push_back(static_cast<std::int32_t>(v));
    }
    if (static_cast<std::int32_t>(q.size()) != n)
        return "guess line holds " + std::to_string(q.size()) + " values, expected " + std::to_string(n);
    return {};
}

// Fixes an adaptive test's hidden permutation from the first guess.
void choose(test& t, const std::vector<std::int32_t>& first) {
    t.hidden = first;
    if (t.n % 2 == 0 && t.n >= 4) std::rotate(t.hidden.begin(), t.hidden.begin() + 1, t.hidden.begin() + 3);
}

std::string list_line(std::vector<std::int32_t>& agree, order o, std::mt19937& engine) {
    if (o == order::descending) std::reverse(agree.begin(), agree.end());
    if (o == order::shuffled) std::shuffle(agree.begin(), agree.end(), engine);
    std::string line = "LIST " + std::to_string(agree.size());
    for (std::int32_t p : agree) line += ' ' + std::to_string(p);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 4) finish(judge_error, "usage: guess_judge input answer feedback_dir [flags]");
    feedback_dir = argv[3];
    const settings s = parse_args(argc, argv);
    std::vector<test> tests = read_tests(argv[1]);
    std::mt19937 engine(s.seed);

    send(std::to_string(tests.size()));
    std::vector<std::int32_t> q, agree;
    long total = 0;
    for (std::size_t ti = 0; ti < tests.size(); ++ti) {
        test& t = tests[ti];
        send(std::to_string(t.n));
        for (long g = 1;; ++g) {
            const std::string where = "test " + std::to_string(ti + 1) + ", guess " + std::to_string(g) + ": ";
            const std::string fault = read_guess(t.n, q);
            if (!fault.empty()) reject(where + fault);
            ++total;
            if (t.adaptive && g == 1) choose(t, q);
            agree.clear();
            for (std::int32_t i = 0; i < t.n; ++i)
                if (q[static_cast<std::size_t>(i)] == t.hidden[static_cast<std::size_t>(i)]) agree.push_back(i + 1);
            if (agree.size() % 2 == 0) {
                send("WIN");
                break;
            }
            if (g >= s.guess_limit)
                finish(wrong_answer,
                       where + std::to_string(agree.size()) + " agreeing positions, guess limit " +
                           std::to_string(s.guess_limit) + " reached",
                       "LOSE");
            send(list_line(agree, s.list_order, engine));
        }
    }
    for (int c; (c = std::getchar()) != EOF;)
        if (c != ' ' && c != '\t' && c != '\n') reject("output after the last test");
    finish(accepted, "all " + std::to_string(tests.size()) + " tests won in " + std::to_string(total) + " guesses");
}
