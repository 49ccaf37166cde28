// Test kit of the guessing task: judge inputs, the judge run directly on a scripted solution
// output, dialogues through the helper, and the split of a transcript into guess lines.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/interactive.hpp"
#include "support/process.hpp"
#include "tests/support/testing.hpp"

namespace guess_testing {

using perm = std::vector<std::int32_t>;

inline const std::vector<std::string> kAll = {
    "guess_front_swap",      "guess_front_swap_shuffled", "guess_front_swap_repeat", "guess_gap_swap_set",
    "guess_seeded_gap_swap", "guess_plain_gap_swap",      "guess_cycle_shift"};

// One judge test: the hidden permutation, or empty for the adaptive choice.
struct hidden {
    std::int32_t n;
    // Values are 1-based: p[i] belongs to position i + 1. When p is empty, n alone gives the size.
    perm p;
};

// n must not be negative, since the cast would turn it into a huge size.
inline perm identity(std::int32_t n) {
    perm p(static_cast<std::size_t>(n));
    std::iota(p.begin(), p.end(), 1);
    return p;
}

// Advances the caller's generator, so with a fixed seed the result depends on the calls made
// before. The identity is a possible result.
inline perm random_perm(std::mt19937& rng, std::int32_t n) {
    perm p = identity(n);
    std::shuffle(p.begin(), p.end(), rng);
    return p;
}

inline std::string join(const perm& p) {
    std::string s;
    for (std::size_t i = 0; i < p.size(); ++i) s += (i ? " " : "") + std::to_string(p[i]);
    return s;
}

// The tests {3, {2, 3, 1}} and {5, {}} give the lines "2", "3", "2 3 1", "5", "adaptive". That n
// equals the length of p is left to the caller.
inline std::string judge_input(const std::vector<hidden>& tests) {
    std::string s = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) s += std::to_string(t.n) + "\n" + (t.p.empty() ? "adaptive" : join(t.p)) + "\n";
    return s;
}

// The judge on a fixed solution output: its replies, status and judge message.
struct judge_run {
    support::process_outcome r;
    std::string message;
};

inline judge_run run_judge(const std::string& input, const std::string& solution_output,
                           const std::vector<std::string>& flags = {}) {
    // Together with the process id this gives each call its own directory. The counter is not
    // synchronised, so calls must not overlap in threads.
    static int runs = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("guess_judge_test." + std::to_string(getpid()) + "." + std::to_string(++runs));
    std::filesystem::create_directories(dir / "feedback");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // judge starts.
    std::ofstream(dir / "input") << input;
    std::ofstream(dir / "answer");
    support::run_options opt;
    opt.args = {(dir / "input").string(), (dir / "answer").string(), (dir / "feedback").string()};
    opt.args.insert(opt.args.end(), flags.begin(), flags.end());
    opt.wall_limit = 20;
    judge_run j{support::run(testing_support::bin("guess_judge"), solution_output, opt), {}};
    std::ifstream msg(dir / "feedback" / "judgemessage.txt");
    // Takes the first line only; without a message file the message stays empty.
    std::getline(msg, j.message);
    std::filesystem::remove_all(dir);
    return j;
}

// Here the solution runs live and can react to replies, whereas run_judge supplies all its output
// in advance.
inline support::dialogue_result play(const std::string& deliverable, const std::vector<hidden>& tests,
                                     const std::vector<std::string>& flags = {}, double wall = 60) {
    support::dialogue_options opt;
    opt.input = judge_input(tests);
    opt.judge_args = flags;
    opt.wall_limit = wall;
    return support::dialogue(testing_support::bin(deliverable), testing_support::bin("guess_judge"), opt);
}

// A final newline adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n" gives
// three entries, and empty text none.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Reading stops at the first token that is not a number, so "3 1 x 2" gives 3 1.
inline perm values(const std::string& line) {
    perm p;
    std::istringstream in(line);
    for (std::int32_t v; in >> v;) p.push_back(v);
    return p;
}

// Compares only the length both share, so an empty hidden permutation gives 0. For 1 3 2 against 1
// 2 3 the result is 1.
inline int agreeing(const perm& guess, const perm& hidden) {
    int c = 0;
    for (std::size_t i = 0; i < guess.size() && i < hidden.size(); ++i) c += guess[i] == hidden[i];
    return c;
}

}  // namespace guess_testing
