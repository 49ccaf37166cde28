// The default output validator as built: a table of verdicts and messages for each flag, its
// boundaries and the judge errors, then a differential test against a brute-force comparison
// over random short token lists and flag sets. Each case is one run of the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/package_testing.hpp"
#include "tests/support/testing.hpp"

namespace {

using package_testing::scratch;
using package_testing::slurp;
using package_testing::spill;

// What one run left behind: the exit code, the verdict line without its final newline, and stderr.
// `message` stays empty on an exit code other than 42 or 43, and then `err` holds the reason.
struct outcome {
    int code;
    std::string message, err;
};

// Runs the validator once on the given texts: the answer goes through a file, the team output
// through stdin, and the input file is empty because the validator opens it but reads nothing from
// it.
outcome judge(const scratch& s, const std::string& answer, const std::string& output, const std::vector<std::string>& flags) {
    spill(s.path("in"), "");
    spill(s.path("ans"), answer);
    // The folder is reused between runs, so a message left from the previous case could pass for
    // this one's if the run wrote none.
    std::remove(s.path("judgemessage.txt").c_str());
    // The order the validator's main expects: input, answer and feedback folder as argv[1] to
    // argv[3], with flags read from argv[4] on.
    std::vector<std::string> args{s.path("in"), s.path("ans"), s.dir};
    args.insert(args.end(), flags.begin(), flags.end());
    const auto r = testing_support::run_bin("default_output_validator", output, package_testing::with_args(args, 60));
    // A crash is reported here on its own, so it is not mistaken for an odd exit code in the
    // caller's comparison.
    EXPECT_EQ(r.signal, 0) << r.describe() << r.err;
    std::string message = r.exit_code == 42 || r.exit_code == 43 ? slurp(s.path("judgemessage.txt")) : "";
    // One newline at most is dropped. A message that spans two lines keeps its inner newline,
    // which the verdict table then reports.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return {r.exit_code, message, r.err};
}

// One row of the verdict table. `code` is compared exactly, `message` as a substring.
struct verdict_case {
    const char* what;
    std::string answer, output;
    std::vector<std::string> flags;
    int code;
    std::string message;  // a part of judgemessage.txt; "" for no check
};

// A tolerance flag and its value are two separate arguments, as read_flags takes the value from
// the next argv entry.
std::vector<std::string> tol(const char* flag, const char* value) { return {flag, value}; }

TEST(DefaultOutputValidator, VerdictsAndMessages) {
    // Dyadic values, so that a difference exactly at the tolerance is exact in doubles too.
    const std::vector<verdict_case> cases{
        {"same tokens, other spacing", "1 2\n3\n", "  1\n\n2 \t3", {}, 42, "3 tokens match"},
        {"case ignored by default", "Yes\n", "yES\n", {}, 42, ""},
        {"case_sensitive", "Yes\n", "yES\n", {"case_sensitive"}, 43, "token 1 (line 1): expected `Yes`, got `yES`"},
        {"case_sensitive, equal", "Yes\n", "Yes", {"case_sensitive"}, 42, ""},
        {"no tolerance: numbers are strings", "1.5\n", "1.50\n", {}, 43, "expected `1.5`, got `1.50`"},
        {"wrong token names its place", "1\n2 3\n", "1\n2 4\n", {}, 43, "token 3 (line 2): expected `3`, got `4`"},
        {"a missing token", "1 2 3\n", "1 2", {}, 43, "token 3 (line 1): output ends, expected `3`"},
        {"trailing junk", "1 2\n", "1 2\njunk\n", {}, 43, "token 3 (line 2): extra output `junk` after the answer"},
        {"empty output", "7\n", "", {}, 43, "output ends, expected `7`"},
        {"empty answer and output", "\n", "", {}, 42, "0 tokens match"},
        {"empty answer, some output", "", "0", {}, 43, "extra output `0`"},
        {"space_change_sensitive: equal", "1 2\n3\n", "1 2\n3\n", {"space_change_sensitive"}, 42, ""},
        {"space_change_sensitive: case still ignored", "a b\n", "A B\n", {"space_change_sensitive"}, 42, ""},
        {"space_change_sensitive: blank for newline", "1\n2\n", "1 2\n", {"space_change_sensitive"}, 43,
         "space before token 2 (line 1): expected `\\n`, got ` `"},
        {"space_change_sensitive: two blanks for one", "1 2\n", "1  2\n", {"space_change_sensitive"}, 43, "space before token 2"},
        {"space_change_sensitive: leading space", "1\n", " 1\n", {"space_change_sensitive"}, 43, "space before token 1"},
        {"space_change_sensitive: final newline missing", "1\n", "1", {"space_change_sensitive"}, 43,
         "space after the last token (line 1): expected `\\n`, got ``"},
        {"space_change_sensitive: carriage return", "1\n", "1\r\n", {"space_change_sensitive"}, 43, "got `\\r\\n`"},
        {"absolute: at the bound", "2\n", "2.25\n", tol("float_absolute_tolerance", "0.25"), 42, ""},
        {"absolute: at the bound below", "2\n", "1.75\n", tol("float_absolute_tolerance", "0.25"), 42, ""},
        {"absolute: past the bound", "2\n", "2.2500001\n", tol("float_absolute_tolerance", "0.25"), 43,
         "token 1 (line 1): expected `2`, got `2.2500001`, beyond the tolerance"},
        {"absolute is not relative", "100\n", "101\n", tol("float_absolute_tolerance", "0.25"), 43, ""},
        {"relative: at the bound", "4\n", "5\n", tol("float_relative_tolerance", "0.25"), 42, ""},
        {"relative: of the answer's magnitude", "-4\n", "-3\n", tol("float_relative_tolerance", "0.25"), 42, ""},
        {"relative: past the bound", "4\n", "5.0000001\n", tol("float_relative_tolerance", "0.25"), 43, ""},
        {"relative is not absolute", "0\n", "0.1\n", tol("float_relative_tolerance", "0.25"), 43, ""},
        {"float_tolerance: absolute side", "0\n", "0.25\n", tol("float_tolerance", "0.25"), 42, ""},
        {"float_tolerance: relative side", "400\n", "500\n", tol("float_tolerance", "0.25"), 42, ""},
        {"float_tolerance: neither", "4\n", "5.5\n", tol("float_tolerance", "0.25"), 43, ""},
        {"both flags given apart", "0 400\n", "0.5 500\n",
         {"float_absolute_tolerance", "0.5", "float_relative_tolerance", "0.25"}, 42, ""},
        {"a later flag overrides", "1\n", "1.5\n", {"float_tolerance", "1", "float_tolerance", "0.25"}, 43, ""},
        {"other digits, within 1e-6", "0.333333333\n", "0.3333334\n", tol("float_tolerance", "1e-6"), 42, ""},
        {"notations of one number", "1500 1500 .5 1500\n", "1.5e3 15E2 0.5 +1500.\n", tol("float_tolerance", "0"), 42, ""},
        {"team token not a number", "1.5\n", "1.5x\n", tol("float_tolerance", "1"), 43, "got `1.5x`, which is not a finite number"},
        {"hexadecimal is not a number", "16\n", "0x10\n", tol("float_tolerance", "1"), 43, "which is not a finite number"},
        {"answer word compared as string", "Yes 1\n", "YES 1.1\n", tol("float_tolerance", "0.25"), 42, ""},
        {"answer word, case_sensitive", "Yes\n", "YES\n", {"float_tolerance", "1", "case_sensitive"}, 43, ""},
        {"inf is a word: any case", "inf -inf\n", "INF -Inf\n", tol("float_tolerance", "1"), 42, ""},
        {"inf is a word: not infinity", "inf\n", "infinity\n", tol("float_tolerance", "1"), 43, "expected `inf`, got `infinity`"},
        {"inf is a word: not +inf", "inf\n", "+inf\n", tol("float_tolerance", "1"), 43, ""},
        {"inf is a word: case_sensitive", "inf\n", "INF\n", {"float_tolerance", "1", "case_sensitive"}, 43, ""},
        {"inf against a large number", "inf\n", "1e308\n", tol("float_tolerance", "1e300"), 43, ""},
        {"beyond the double range is no number", "inf\n", "1e999\n", tol("float_tolerance", "1"), 43, ""},
        {"a team value beyond the range", "1e308\n", "1e999\n", tol("float_relative_tolerance", "1e9"), 43,
         "got `1e999`, which is not a finite number"},
        {"an answer beyond the range is a word", "1e999\n", "1E999\n", tol("float_tolerance", "1"), 42, ""},
        {"nan is a word", "nan\n", "NaN\n", tol("float_tolerance", "1"), 42, ""},
        {"nan is a word: not -nan", "nan\n", "-nan\n", tol("float_tolerance", "1"), 43, ""},
        {"nan against a number", "nan\n", "0\n", tol("float_tolerance", "1e300"), 43, ""},
        {"a number against nan", "0\n", "nan\n", tol("float_tolerance", "1e300"), 43, "which is not a finite number"},
        {"a signed number", "1.5 -2\n", "+1.5 -2.0\n", tol("float_tolerance", "0"), 42, ""},
        {"a difference past the double range", "1e308\n", "-1e308\n", tol("float_relative_tolerance", "1"), 43, ""},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto r = judge(s, c.answer, c.output, c.flags);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.message << r.err;
        // An empty expected message is found at position 0 of any string, so rows without one pass
        // here.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

// A judge error: neither 42 nor 43, one line on stderr naming the fault.
TEST(DefaultOutputValidator, BadFlagsAndFilesAreJudgeErrors) {
    // Each row is a flag list and a part of the line expected on stderr. `-1e-6` does parse as a
    // number and is refused for its sign, whereas `nan`, `inf` and `1e-6x` already fail the number
    // grammar.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"case_insensitive"}, "unknown flag `case_insensitive`"},
        {{"float_tolerance"}, "float_tolerance needs a value"},
        {{"float_relative_tolerance", "abc"}, "`abc` is not a finite number"},
        {{"float_absolute_tolerance", "-1e-6"}, "`-1e-6`"},
        {{"float_tolerance", "nan"}, "`nan`"},
        {{"float_tolerance", "inf"}, "`inf`"},
        {{"float_tolerance", "1e-6x"}, "`1e-6x`"},
    };
    scratch s;
    for (const auto& [flags, why] : cases) {
        const auto r = judge(s, "1\n", "1\n", flags);
        // The files match here, so a validator that skipped over the bad flag would exit 42. Exit
        // 0 is excluded too, since it would not signal an error.
        EXPECT_TRUE(r.code != 42 && r.code != 43 && r.code != 0) << flags[0] << ": " << r.code;
        EXPECT_NE(r.err.find(why), std::string::npos) << flags[0] << ": " << r.err;
        // The first newline must also be the last byte, which means exactly one line. On an empty
        // stderr both sides would be npos, so it is the search for `why` above that fails then.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    spill(s.path("ans"), "1\n");
    // In turn: too few arguments, an answer file that does not exist, an input file that does not
    // exist, and a feedback folder that does not exist. In the last one the tokens match, so the
    // accepted verdict is reached and turns into a judge error when its message cannot be written.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {s.path("ans"), s.path("missing"), s.dir}, {s.path("missing"), s.path("ans"), s.dir},
             {s.path("ans"), s.path("ans"), s.path("no/such/dir")}}) {
        const auto r = testing_support::run_bin("default_output_validator", "1\n", package_testing::with_args(args, 60));
        testing_support::expect_clean_stop(r, "files");
        // expect_clean_stop asks for a non-zero status, which 42 and 43 would satisfy, so the two
        // verdict codes are ruled out separately.
        EXPECT_TRUE(r.exit_code != 42 && r.exit_code != 43) << r.describe();
    }
}

// The first 299999 tokens differ from the answer by 1e-7, inside the tolerance of 1e-6, and the
// last one by 0.25. The verdict therefore hangs on the final token, and the message shows that
// token and line counts are still right there.
TEST(DefaultOutputValidator, LargeOutputNamesTheLastLine) {
    std::string answer, output;
    const int n = 300000;
    for (int i = 1; i <= n; ++i) {
        answer += std::to_string(i) + ".5\n";
        output += std::to_string(i) + (i == n ? ".75\n" : ".5000001\n");
    }
    scratch s;
    const auto r = judge(s, answer, output, tol("float_absolute_tolerance", "1e-6"));
    EXPECT_EQ(r.code, 43);
    EXPECT_NE(r.message.find("token 300000 (line 300000): expected `300000.5`, got `300000.75`"), std::string::npos) << r.message;
}

// ---- The brute force: the documented rules written plainly, on whole token lists. -------------

struct split_text {
    std::vector<std::string> tokens, spaces;  // spaces[i] precedes tokens[i]; one more at the end
};

// Cuts the text into alternating whitespace and tokens, starting and ending with whitespace that
// may be empty. For " a b\n" the tokens are "a", "b" and the spaces " ", " ", "\n".
split_text split(const std::string& s) {
    split_text out;
    std::string space, token;
    for (char c : s + ' ') {  // a sentinel blank ends the last token
        const bool white = std::string(" \t\n\v\f\r").find(c) != std::string::npos;
        // The first blank after a token closes it together with the whitespace that came before
        // it. That blank itself then starts the next run.
        if (white && !token.empty()) {
            out.spaces.push_back(space);
            out.tokens.push_back(token);
            space.clear();
            token.clear();
        }
        (white ? space : token) += c;
    }
    // Takes the sentinel off again. It was the last character added and went into `space`, so the
    // string is not empty here, even for an empty text.
    space.pop_back();
    out.spaces.push_back(space);
    return out;
}

// A finite number of the decimal grammar; inf, nan and values beyond the range are not.
std::optional<double> brute_number(const std::string& t) {
    static const std::regex decimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    // The whole token has to fit the grammar before strtod sees it, because strtod alone would
    // accept `0x10` as hexadecimal and read the 1 of `1x`.
    if (!std::regex_match(t, decimal)) return std::nullopt;
    const double x = std::strtod(t.c_str(), nullptr);
    // strtod returns infinity for `1e999`, so a token can fit the grammar and still not count as a
    // number.
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

std::string folded(std::string s) {
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// `numeric` is kept apart from the two bounds because a tolerance of 0 still compares by value:
// `1` and `1.0` match under it but differ as strings.
struct brute_flags {
    bool case_sensitive = false, space_sensitive = false, numeric = false;
    double absolute = 0, relative = 0;
};

// The answer's token alone chooses the kind of comparison. If it is a number, a team token that is
// none fails; if it is a word, both are compared as strings even when the team token is a number.
bool brute_token_match(const brute_flags& f, const std::string& want, const std::string& got) {
    const auto a = f.numeric ? brute_number(want) : std::nullopt;
    if (!a) return f.case_sensitive ? want == got : folded(want) == folded(got);
    const auto b = brute_number(got);
    if (!b) return false;
    // Being within the larger bound is the same as being within either. For 1.25 against 1.5 with
    // relative 0.25, the difference 0.25 is under 0.3125.
    return std::fabs(*a - *b) <= std::max(f.absolute, f.relative * std::fabs(*a));
}

// Returns the exit code alone. The validator stops at the first difference in reading order, while
// this checks counts, then spacing, then tokens; the order changes which reason is found, not the
// code.
int brute(const brute_flags& f, const std::string& answer, const std::string& output) {
    const split_text a = split(answer), b = split(output);
    if (a.tokens.size() != b.tokens.size()) return 43;
    if (f.space_sensitive && a.spaces != b.spaces) return 43;
    for (std::size_t i = 0; i < a.tokens.size(); ++i)
        if (!brute_token_match(f, a.tokens[i], b.tokens[i])) return 43;
    return 42;
}

TEST(DefaultOutputValidator, AgreesWithBruteForceOnRandomTokenLists) {
    // Several spellings of equal numbers, words in different cases, near-numbers such as `1e` and
    // `.`, and values beyond the double range. Drawing from a small pool makes equal values in
    // different notations likely.
    const std::vector<std::string> pool{"1", "1.0", "1.25", "1.5", "2", "-1.5", "+1.5", "1e0", "1E0", ".5", "5.", "0.75",
                                        "abc", "ABC", "aBc", "inf", "-INF", "Infinity", "nan", "NaN", "x1", "1x",
                                        "0x10", "e5", "1e", "-", ".", "+.5e-0", "1e+1", "10", "1e999", "-1E999", "+inf"};
    const std::vector<std::string> blanks{" ", "  ", "\n", "\t", "\r\n", "\n\n"};
    // The fixed seed gives the generator the same sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(20270103);
    auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    scratch s;
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 1200; ++round) {
        // Up to four tokens and one more gap than tokens. The outer gaps may be empty, the inner
        // ones are drawn from `blanks`. The edits below have to keep this relation, since `join`
        // indexes by it.
        std::vector<std::string> want(rng() % 5), spaces;
        for (auto& t : want) t = pick(pool);
        for (std::size_t i = 0; i <= want.size(); ++i) spaces.push_back(i == 0 || i == want.size() ? (rng() % 2 ? "" : pick(blanks)) : pick(blanks));
        brute_flags f;
        std::vector<std::string> flags;
        if (rng() % 3 == 0) f.case_sensitive = true, flags.push_back("case_sensitive");
        if (rng() % 3 == 0) f.space_sensitive = true, flags.push_back("space_change_sensitive");
        // The text passed to the validator and the value given to the brute force, matched by
        // index.
        const char* const values[] = {"0", "0.25", "0.5"};
        const double numbers[] = {0, 0.25, 0.5};
        const int v = rng() % 3;
        // One case in four adds no tolerance flag, which leaves the round to plain string
        // comparison.
        switch (rng() % 4) {
            case 1: f.absolute = f.relative = numbers[v], flags.insert(flags.end(), {"float_tolerance", values[v]}); break;
            case 2: f.absolute = numbers[v], flags.insert(flags.end(), {"float_absolute_tolerance", values[v]}); break;
            case 3: f.relative = numbers[v], flags.insert(flags.end(), {"float_relative_tolerance", values[v]}); break;
            default: break;
        }
        // A tolerance flag is added last and followed by its value, so it can only sit in the last
        // place but one.
        f.numeric = flags.size() >= 2 && flags[flags.size() - 2].rfind("float_", 0) == 0;
        // The order of flags should not matter, but a tolerance flag must stay directly before its
        // value, so that pair is left out of the shuffle.
        std::shuffle(flags.begin(), flags.end() - (f.numeric ? 2 : 0), rng);
        // The output: the answer with a few edits, so that both verdicts are common.
        std::vector<std::string> got = want, got_spaces = spaces;
        // No edit in about a quarter of the rounds, otherwise one or two.
        for (int edits = rng() % 4 == 0 ? 0 : 1 + rng() % 2; edits-- > 0;) {
            const int kind = rng() % 7;
            if (kind == 0 && !got.empty()) got[rng() % got.size()] = pick(pool);
            // Dropping the last gap keeps one more gap than tokens, and a gap that stood between
            // tokens becomes the trailing one.
            if (kind == 1 && !got.empty()) got.erase(got.begin() + rng() % got.size()), got_spaces.pop_back();
            // The new gap goes in before the final one, so the trailing whitespace stays as it
            // was.
            if (kind == 2) got.push_back(pick(pool)), got_spaces.insert(got_spaces.end() - 1, pick(blanks));
            if (kind == 3) got_spaces[rng() % got_spaces.size()] = rng() % 2 ? pick(blanks) : "";
            if (kind == 4 && !got.empty()) {
                auto& t = got[rng() % got.size()];
                // Swaps the case of each letter: `inf` becomes `INF`, and `1e0` becomes `1E0` with
                // its value unchanged.
                for (char& c : t) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
            }
            if (kind >= 5 && !got.empty()) {  // a number moved to a tolerance's bound, or just past it
                auto& t = got[rng() % got.size()];
                const auto x = brute_number(t);
                // Skips this edit alone; the loop goes on with the next one.
                if (!x) continue;
                // For 1.25 with relative 0.25 the step is 0.3125, giving 1.5625 or 0.9375, and
                // with the extra 1/1024 upwards 1.5634765625. The token may have been edited
                // before and no longer equal the answer's, so the verdict is left to `brute`.
                const double step = (rng() % 2 ? f.absolute : f.relative * std::fabs(*x)) + (rng() % 2 ? 0 : 1.0 / 1024);
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", *x + (rng() % 2 ? step : -step));  // dyadic: exact
                t = text;
            }
        }
        // `gaps` is taken by value because inner empty gaps are filled in here. Without that, `1`
        // and `2` would merge into `12`. The first and last gap may stay empty.
        auto join = [](const std::vector<std::string>& tokens, std::vector<std::string> gaps) {
            for (std::size_t i = 1; i + 1 < gaps.size(); ++i)
                if (gaps[i].empty()) gaps[i] = " ";  // two tokens never touch
            std::string text = gaps[0];
            for (std::size_t i = 0; i < tokens.size(); ++i) text += tokens[i] + gaps[i + 1];
            return text;
        };
        const std::string answer = join(want, spaces), output = join(got, got_spaces);
        // The brute force splits the joined text again, so it judges the same bytes the validator
        // gets and not the lists they were built from.
        const int expected = brute(f, answer, output);
        const auto r = judge(s, answer, output, flags);
        (expected == 42 ? accepted : rejected)++;
        std::string shown_flags;
        for (const auto& w : flags) shown_flags += w + " ";
        // Stops at the first disagreement and prints the texts and flags needed to reproduce it.
        ASSERT_EQ(r.code, expected) << "answer `" << answer << "` output `" << output << "` flags " << shown_flags << "\n" << r.message << r.err;
    }
    // Guards the generator itself: if the rounds drifted towards one verdict, the agreement above
    // would prove little.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(rejected, 100);
}

}  // namespace
