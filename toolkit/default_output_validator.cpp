// The package format's default output validator: the team output's tokens against the answer
// file's, one for one. O(size of both); memory O(longest token and whitespace run).
// Usage: default_output_validator input answer feedback_dir [flags...] < team_output; exit 42
// accepted, 43 wrong answer (the reason in feedback_dir/judgemessage.txt), 1 judge error (a bad
// flag or an unreadable file; one line on stderr).
//
// Tokens are the runs of bytes between whitespace (space, \t, \n, \v, \f, \r). By default the
// amount and kind of whitespace does not matter and letters compare without case (ASCII letters
// only; other bytes compare as they are). Flags:
// - case_sensitive: tokens must be equal byte for byte.
// - space_change_sensitive: the output, split into whitespace runs and tokens, must have the
//   answer's whitespace byte for byte: the run before the first token, every run between two
//   tokens and the run after the last (so a missing final newline is a wrong answer too). Only the
//   tokens themselves may then differ, by case or within a tolerance.
// - float_absolute_tolerance E, float_relative_tolerance E, float_tolerance E (both): with either
//   given, an answer token that is a number is compared as one: the team token must be a number
//   too, within E of the answer (absolute) or within E times the answer's magnitude (relative);
//   within either passes, the bounds included, as computed on doubles. An unset tolerance is 0.
//   Other answer tokens compare as strings. E is a non-negative number; a later flag overrides an
//   earlier one.
// Numbers: decimal notation, [+-] digits [. digits] [e [+-] digits] (digits on at least one side of
// the point), of a finite double value; no hexadecimal. inf, nan and values beyond the double range
// are no numbers: as answer tokens they compare as strings (so `inf` matches `INF` but not
// `infinity`, `+inf` or `1e999`), and a team token of them against a number is a wrong answer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "checker_io.hpp"

using namespace checker_io;

namespace {

struct flags {
    bool case_sensitive = false, space_sensitive = false, numeric = false;
    double absolute = 0, relative = 0;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool digits(const std::string& t, std::size_t& i) {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
}

// Whether `t` is a number of the grammar above; its value in `value`.
bool parse_number(const std::string& t, double& value) {
    std::size_t i = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
    bool whole = digits(t, i), fraction = false;
    if (i < t.size() && t[i] == '.') fraction = digits(t, ++i);
    if (!whole && !fraction) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits(t, i)) return false;
    }
    if (i != t.size()) return false;
    value = std::strtod(t.c_str(), nullptr);  // the C locale: the program never sets another
    return std::isfinite(value);
}

// Both finite: the difference is a number, or +inf past every finite tolerance.
bool within(const flags& f, double want, double got) {
    const double d = std::fabs(want - got);
    return d <= f.absolute || d <= f.relative * std::fabs(want);
}

// Nothing when the two tokens match, else what the message adds to "expected A, got B".
std::optional<std::string> mismatch(const flags& f, const std::string& want, const std::string& got) {
    double a = 0, b = 0;
    if (f.numeric && parse_number(want, a)) {
        if (!parse_number(got, b)) return ", which is not a finite number";
        if (within(f, a, b)) return std::nullopt;
        return ", beyond the tolerance";
    }
    if (f.case_sensitive ? want == got : same_letters(want, got)) return std::nullopt;
    return "";
}

// Whitespace as a message shows it: every byte but the blank as its escape.
std::string shown_space(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 20)) switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            default: out += c;
        }
    return s.size() > 20 ? out + "..." : out;
}

// The flags after the feedback folder; false (with the line on stderr) on a bad one.
bool read_flags(int argc, char** argv, flags& f) {
    for (int i = 4; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "case_sensitive") f.case_sensitive = true;
        else if (flag == "space_change_sensitive") f.space_sensitive = true;
        else if (flag == "float_tolerance" || flag == "float_absolute_tolerance" || flag == "float_relative_tolerance") {
            double e = 0;
            if (i + 1 == argc) {
                std::fprintf(stderr, "%s: flag %s needs a value\n", argv[0], flag.c_str());
                return false;
            }
            if (!parse_number(argv[++i], e) || e < 0) {
                std::fprintf(stderr, "%s: %s `%s` is not a finite number at least 0\n", argv[0], flag.c_str(), argv[i]);
                return false;
            }
            if (flag != "float_relative_tolerance") f.absolute = e;
            if (flag != "float_absolute_tolerance") f.relative = e;
            f.numeric = true;
        } else {
            std::fprintf(stderr, "%s: unknown flag `%s`\n", argv[0], flag.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s input answer feedback_dir [flags...] < team_output\n", argv[0]);
        return judge_error;
    }
    flags f;
    if (!read_flags(argc, argv, f)) return judge_error;
    std::ios::sync_with_stdio(false);  // byte-wise reads of a large output stay cheap
    const feedback fb{argv[3], std::string(argv[0]) + ": "};
    for (int file : {1, 2})
        if (!std::ifstream(argv[file], std::ios::binary)) {
            std::fprintf(stderr, "%s: cannot open the %s file %s\n", argv[0], file == 1 ? "input" : "answer", argv[file]);
            return judge_error;
        }
    std::ifstream answer_file(argv[2], std::ios::binary);
    token_reader expected{answer_file}, got{std::cin};
    std::string want, have, want_space, have_space;
    std::string* const want_gap = f.space_sensitive ? &want_space : nullptr;
    std::string* const have_gap = f.space_sensitive ? &have_space : nullptr;
    for (long index = 1;; ++index) {
        const bool more_wanted = expected.next(want, want_gap), more_given = got.next(have, have_gap);
        const std::string line = " (line " + std::to_string(got.line) + ")";
        const std::string where = "token " + std::to_string(index) + line;
        if (more_wanted != more_given) {
            if (!more_wanted) return fb.verdict(wrong_answer, where + ": extra output `" + shown(have) + "` after the answer");
            return fb.verdict(wrong_answer, where + ": output ends, expected `" + shown(want) + "`");
        }
        if (want_space != have_space)
            return fb.verdict(wrong_answer, (more_wanted ? "space before " + where : "space after the last token" + line) +
                                                ": expected `" + shown_space(want_space) + "`, got `" +
                                                shown_space(have_space) + "`");
        if (!more_wanted) return fb.verdict(accepted, std::to_string(index - 1) + " tokens match");
        if (const auto why = mismatch(f, want, have))
            return fb.verdict(wrong_answer, where + ": expected `" + shown(want) + "`, got `" + shown(have) + "`" + *why);
    }
}
