// The judge on scripted solution output (replies, list orders, guess limit, adaptive choice,
// strict guess lines, bad test data) and the dialogue helper around it (transcript, time-outs).
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/guess/guess_testing.hpp"
#include "tests/support/testing.hpp"

using namespace guess_testing;

namespace {

constexpr int kAccepted = 42, kWrong = 43;

TEST(GuessJudge, RepliesAndVerdicts) {
    // Hidden 3 2 1: the identity agrees at position 2 only; 2 1 3 agrees nowhere.
    auto j = run_judge("2\n3\n3 2 1\n2\n2 1\n", "1 2 3\n2 1 3\n1 2\n");
    EXPECT_TRUE(j.r.exited(kAccepted)) << j.r.describe() << " " << j.message;
    EXPECT_EQ(j.r.out, "2\n3\nLIST 1 2\nWIN\n2\nWIN\n");
    EXPECT_EQ(j.message, "all 2 tests won in 3 guesses");

    // The default limit is two guesses: a second rejected guess gets "LOSE".
    auto lose = run_judge("1\n3\n3 2 1\n", "1 2 3\n1 2 3\n");
    EXPECT_TRUE(lose.r.exited(kWrong)) << lose.r.describe();
    EXPECT_EQ(lose.r.out, "1\n3\nLIST 1 2\nLOSE\n");
    EXPECT_NE(lose.message.find("guess limit 2 reached"), std::string::npos) << lose.message;

    auto one = run_judge("1\n3\n3 2 1\n", "1 2 3\n", {"guess_limit", "1"});
    EXPECT_EQ(one.r.out, "1\n3\nLOSE\n");
    EXPECT_TRUE(one.r.exited(kWrong));

    auto five = run_judge("1\n3\n3 2 1\n", "1 2 3\n1 2 3\n1 2 3\n2 1 3\n", {"guess_limit", "5"});
    EXPECT_TRUE(five.r.exited(kAccepted)) << five.message;
    EXPECT_EQ(five.r.out, "1\n3\nLIST 1 2\nLIST 1 2\nLIST 1 2\nWIN\n");
}

TEST(GuessJudge, ListOrders) {
    const std::string in = "1\n5\n1 2 3 4 5\n";
    auto asc = run_judge(in, "1 2 3 4 5\n2 3 1 4 5\n", {"order", "ascending"});
    EXPECT_EQ(asc.r.out, "1\n5\nLIST 5 1 2 3 4 5\nWIN\n");
    EXPECT_TRUE(asc.r.exited(kAccepted)) << asc.message;
    auto desc = run_judge(in, "1 2 3 4 5\n2 1 3 4 5\n2 3 1 4 5\n", {"order", "descending", "guess_limit", "3"});
    EXPECT_EQ(desc.r.out, "1\n5\nLIST 5 5 4 3 2 1\nLIST 3 5 4 3\nWIN\n");
    EXPECT_TRUE(desc.r.exited(kAccepted)) << desc.message;

    // Shuffled lists: a permutation of the agreeing positions, the same for the same seed.
    std::string many = "10\n", script;
    for (int t = 0; t < 10; ++t) many += "9\n1 2 3 4 5 6 7 8 9\n", script += "1 2 3 4 5 6 7 8 9\n2 3 1 4 5 6 7 8 9\n";
    auto a = run_judge(many, script, {"order", "shuffled", "seed", "7"});
    auto b = run_judge(many, script, {"order", "shuffled", "seed", "7"});
    auto c = run_judge(many, script, {"order", "shuffled", "seed", "8"});
    EXPECT_TRUE(a.r.exited(kAccepted)) << a.message;
    EXPECT_EQ(a.r.out, b.r.out);
    EXPECT_NE(a.r.out, c.r.out);
    const auto replies = lines(a.r.out);
    int ordered = 0, lists = 0;
    for (const auto& l : replies) {
        if (l.rfind("LIST 9 ", 0) != 0) continue;
        ++lists;
        perm p = values(l.substr(5));
        p.erase(p.begin());
        ordered += std::is_sorted(p.begin(), p.end());
        std::sort(p.begin(), p.end());
        EXPECT_EQ(p, identity(9)) << l;
    }
    EXPECT_GT(lists, 0);
    EXPECT_LT(ordered, lists);
}

TEST(GuessJudge, AdaptiveChoice) {
    // Odd n: the hidden permutation becomes the first guess, so every position agrees.
    auto odd = run_judge("1\n5\nadaptive\n", "3 1 2 5 4\n2 3 1 5 4\n");
    EXPECT_EQ(odd.r.out, "1\n5\nLIST 5 1 2 3 4 5\nWIN\n");
    EXPECT_TRUE(odd.r.exited(kAccepted)) << odd.message;
    // Even n: the first three values rotate, leaving n - 3 agreeing positions.
    auto even = run_judge("1\n6\nadaptive\n", "6 5 4 3 2 1\n5 4 6 3 2 1\n");
    EXPECT_EQ(even.r.out, "1\n6\nLIST 3 4 5 6\nWIN\n");
    auto two = run_judge("1\n2\nadaptive\n", "2 1\n");
    EXPECT_EQ(two.r.out, "1\n2\nWIN\n");
    EXPECT_TRUE(two.r.exited(kAccepted));
}

// Every malformed guess line is a wrong answer with its reason, never a crash or a hang.
TEST(GuessJudge, StrictGuessLines) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"1 2\n", "2 values, expected 3"},
        {"1 2 3 3\n", "more than n values"},
        {"1 2 2\n", "repeated value 2"},
        {"1 2 4\n", "value 4 outside 1..n"},
        {"0 1 2\n", "leading zero, or 0"},
        {"01 2 3\n", "leading zero"},
        {"+1 2 3\n", "unexpected character"},
        {"-1 2 3\n", "unexpected character"},
        {"1 2 3x\n", "unexpected character"},
        {"1,2,3\n", "unexpected character"},
        {"1 2 3\r\n", "unexpected character"},
        {"99999999999 1 2\n", "outside 1..n"},
        {"\n", "0 values"},
        {"", "no guess: output ended"},
        {"1 2 3", "not ended by a line feed"},
        {"WIN\n", "unexpected character"},
    };
    for (const auto& [out, reason] : bad) {
        auto j = run_judge("1\n3\n3 1 2\n", out);
        EXPECT_TRUE(j.r.exited(kWrong)) << "[" << out << "] " << j.r.describe();
        EXPECT_NE(j.message.find("test 1, guess 1: "), std::string::npos) << j.message;
        EXPECT_NE(j.message.find(reason), std::string::npos) << "[" << out << "] " << j.message;
        EXPECT_EQ(j.r.out, "1\n3\n") << out;
    }
    auto blanks = run_judge("1\n3\n3 1 2\n", "  1\t2  3 \n");
    EXPECT_TRUE(blanks.r.exited(kAccepted)) << blanks.message;
    auto extra = run_judge("1\n3\n3 1 2\n", "1 2 3\n4\n");
    EXPECT_TRUE(extra.r.exited(kWrong));
    EXPECT_EQ(extra.message, "output after the last test");
}

// The test data and flags are the author's: faults there are judge errors (neither 42 nor 43).
TEST(GuessJudge, BadTestDataIsAJudgeError) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> bad = {
        {"1\n1\n1\n", {}},          {"1\n3\n1 2 2\n", {}},      {"1\n3\n1 2\n", {}},
        {"2\n3\n1 2 3\n", {}},      {"1\n3\n1 2 3\n4\n", {}},   {"-1\n", {}},
        {"1\n3\nadaptiv\n", {}},    {"1\n3\n1 2 3\n", {"order"}}, {"1\n3\n1 2 3\n", {"order", "random"}},
        {"1\n3\n1 2 3\n", {"guess_limit", "0"}}, {"1\n3\n1 2 3\n", {"colour", "red"}},
        // Claimed counts far beyond the data: a quick stop at the first missing token.
        {"2147483647\n3\n1 2 3\n", {}}, {"100000000\n3\n1 2 3\n", {}}, {"1\n2147483647\n1 2 3\n", {}},
    };
    for (const auto& [input, flags] : bad) {
        auto j = run_judge(input, "1 2 3\n2 3 1\n", flags);
        EXPECT_EQ(j.r.signal, 0) << input;
        EXPECT_NE(j.r.exit_code, kAccepted) << input;
        EXPECT_NE(j.r.exit_code, kWrong) << input;
        EXPECT_FALSE(j.message.empty()) << input;
    }
}

// A verdict whose message cannot be written is a judge error: never 42, and never 43 either.
TEST(GuessJudge, UnwritableFeedbackIsAJudgeError) {
    const auto dir = std::filesystem::temp_directory_path() / ("guess_judge_feedback." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input") << "1\n3\n3 2 1\n";
    std::ofstream(dir / "answer");
    for (const char* script : {"2 1 3\n", "1 2 3\n1 2 3\n"}) {  // accepted, then rejected, if it could say so
        support::run_options opt;
        opt.args = {(dir / "input").string(), (dir / "answer").string(), (dir / "no" / "such" / "folder").string()};
        auto r = support::run(testing_support::bin("guess_judge"), script, opt);
        EXPECT_TRUE(r.exited(1)) << script << r.describe();
        EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    }
    std::filesystem::remove_all(dir);
}

TEST(GuessDialogue, TranscriptOfBothDirections) {
    auto r = play("guess_front_swap", {{3, {3, 2, 1}}});
    EXPECT_EQ(r.outcome, support::verdict::AC) << r.describe();
    ASSERT_EQ(r.transcript.size(), 5u) << r.judge_output() << r.solution_output();
    const std::vector<std::pair<bool, std::string>> want = {
        {false, "1\n3\n"}, {true, "1 2 3 \n"}, {false, "LIST 1 2\n"}, {true, "2 1 3 \n"}, {false, "WIN\n"}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.transcript[i].from_solution, want[i].first) << i;
        EXPECT_EQ(r.transcript[i].text, want[i].second) << i;
    }
    EXPECT_TRUE(r.solution.exited(0));
    EXPECT_TRUE(r.judge.exited(42));
    EXPECT_EQ(r.judge_message, "all 1 tests won in 2 guesses");
}

TEST(GuessDialogue, UnresponsiveSolutionTimesOut) {
    support::dialogue_options opt;
    opt.input = judge_input({{3, {3, 1, 2}}});
    opt.wall_limit = 1;
    opt.solution_args = {"-c", "sleep 30"};
    auto r = support::dialogue("/bin/sh", testing_support::bin("guess_judge"), opt);
    EXPECT_EQ(r.outcome, support::verdict::TLE) << r.describe();
    EXPECT_TRUE(r.solution.wall_killed);
    EXPECT_LT(r.solution.wall_seconds, 5);
}

// A judge that rejects first decides the verdict, and a solution that then ignores its end is cut off.
TEST(GuessDialogue, JudgeRejectsFirst) {
    support::dialogue_options opt;
    opt.input = judge_input({{3, {3, 1, 2}}});
    opt.wall_limit = 20;
    opt.grace_after_judge = 0.5;
    opt.solution_args = {"-c", "echo garbage; exec sleep 30"};
    auto r = support::dialogue("/bin/sh", testing_support::bin("guess_judge"), opt);
    EXPECT_EQ(r.outcome, support::verdict::WA) << r.describe();
    EXPECT_TRUE(r.judge.exited(43));
    EXPECT_TRUE(r.solution.killed_by_us);
    EXPECT_LT(r.solution.wall_seconds, 5);
    EXPECT_EQ(r.solution_output(), "garbage\n");
    EXPECT_NE(r.judge_message.find("unexpected character"), std::string::npos) << r.judge_message;
}

TEST(GuessDialogue, CrashingSolutionAndBrokenJudge) {
    support::dialogue_options opt;
    opt.input = judge_input({{3, {3, 1, 2}}});
    opt.solution_args = {"-c", "echo '1 2 3'; kill -SEGV $$"};
    opt.grace_after_judge = 5;
    auto crash = support::dialogue("/bin/sh", testing_support::bin("guess_judge"), opt);
    // The guess wins and the judge accepts, but the solution did not end cleanly.
    EXPECT_EQ(crash.outcome, support::verdict::RTE) << crash.describe();
    EXPECT_TRUE(crash.judge.exited(42));
    EXPECT_EQ(crash.solution.signal, SIGSEGV);

    auto je = play("guess_front_swap", {{1, {1}}});
    EXPECT_EQ(je.outcome, support::verdict::JE) << je.describe();
}

}  // namespace
