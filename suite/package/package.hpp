// The model of one task package: problem limits, the test manifest (tests.yaml) and the
// expected verdicts (submissions.yaml), read from <root>/<task>/package/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/verdict.hpp"

namespace suite {

struct test_case {
    std::string name;                  // "secret/05-random-small": files data/<name>.in and .ans
    std::vector<std::string> generate;  // generator and its arguments; empty for a committed test
    std::string purpose;
    std::optional<double> size;        // measure for the time plots; input bytes when absent
    std::vector<std::string> targets;  // deliverables the test is built to reject
    std::vector<std::string> args;     // extra output-validator or judge arguments
    int line = 0;
    std::vector<std::string> input_args;  // extra input-validator arguments
};

// A self-test of the validator or the output validator, in the format's own folders:
// data/invalid_input/<name>.in (must be rejected), data/valid_output/<name>.{in,ans,out} (must be
// accepted), data/invalid_output/<name>.{in,ans,out} (must be judged a wrong answer). For an
// interactive task the .out is what the solution sends, fed to the judge as it stands.
struct self_test {
    std::string kind;  // "invalid_input", "valid_output" or "invalid_output"
    std::string name;
    std::string purpose;
    std::optional<long> line;  // invalid_input: the input line the rejection must name
    int yaml_line = 0;
};

// A bound as the statement gives it (tests.yaml `bounds`): the validator's record must show the
// same range, and the mutants go one past these ends. An end that depends on the input ("n")
// is unset: the validator's own value for each read stands.
struct declared_bound {
    std::string bound;  // as the validator names it
    std::optional<std::int64_t> lo, hi;
    int line = 0;
};

// An end of a validator's bound that no test need reach, and why (tests.yaml `waive_bounds`).
struct bound_waiver {
    std::string bound;  // as the validator names it ("n", "the test count T")
    std::string end;    // "low" or "high"
    std::string reason;
    int line = 0;
};

// A submissions.yaml rule on some tests (2025-09): each test in `tests` must give a verdict in
// `permitted`, and at least one of them one in `required`; an unset set asks nothing.
struct test_rule {
    std::string pattern;             // the rule's key ("sample", "secret/*-big"); empty: every test
    std::vector<std::string> tests;  // the tests it covers, resolved when the package is read
    std::optional<std::set<support::verdict>> permitted, required;
    std::optional<std::string> message;  // a text that some covered run's judge message must contain
};

enum class time_limit_use { automatic, none, lower, upper };
// submissions.yaml's `use_for_time_limit` word (false, lower, upper); nullopt for another word.
std::optional<time_limit_use> time_limit_use_named(const std::string& word);

// submissions.yaml `score` (2025-09): the aggregated score of a group ("secret": the submission's
// score) equals `lo` (== `hi`) or lies in [lo, hi].
struct score_rule {
    std::string pattern;              // the key it was given under ("secret/g*"); "" for the submission
    std::vector<std::string> groups;  // the scored groups it covers, resolved when the package is read
    double lo = 0, hi = 0;
};

struct expectation {
    std::set<support::verdict> permitted;  // every test's verdict must be in it
    std::set<support::verdict> required;   // empty: no requirement; else at least one test in it
    time_limit_use use = time_limit_use::automatic;
    std::string role;  // the deliverable's purpose in a few words ("too slow"); shown beside the sets
    // Legacy submission folders: the verdict of the first test that is not AC, in the order the
    // tests run (AC: every test passes). Unset: the sets above decide.
    std::optional<support::verdict> final_verdict;
    std::vector<test_rule> test_rules;  // judged on top of the sets above
    std::vector<score_rule> score_rules;  // scoring problems
    // Legacy partially_accepted/: final verdict AC and a score short of the best the range allows.
    bool partial = false;
    int line = 0;
};

// How a scored group's score comes from its parts.
enum class aggregation { pass_fail, sum, min };

// A scored group of a 2025-09 scoring problem: `secret`, or a test data group under it.
struct score_group {
    std::string name;                  // "secret", "secret/group1"
    std::optional<double> max_score;   // unset: unbounded
    aggregation how = aggregation::pass_fail;
    std::vector<std::string> require_pass;  // "sample" or earlier groups, each pass-fail
};

// The default grader's settings of one legacy folder (testdata.yaml, inherited downwards), and
// its custom grader's flags.
struct legacy_grading {
    bool on_reject_continue = false;
    bool custom = false;
    std::vector<std::string> flags;  // grader_flags
    double accept_score = 1, reject_score = 0;
    double range_lo = -std::numeric_limits<double>::infinity(), range_hi = std::numeric_limits<double>::infinity();
};

// A legacy folder of data/ ("" for data itself, "sample", "secret/g1"): its items in name order,
// each a test (an index of package::tests) or a subfolder (an index of scoring_rules::folders).
struct legacy_folder {
    std::string name;
    legacy_grading grading;
    struct item {
        bool is_test;
        std::size_t index;
    };
    std::vector<item> items;
};

struct scoring_rules {
    bool on = false;      // type: scoring
    bool legacy = false;  // graded by folders and graders, not by groups
    std::vector<score_group> groups;     // 2025-09: secret first, then its groups in name order
    std::vector<legacy_folder> folders;  // legacy: data/ first
    std::string grader;                  // legacy: the custom grader's program; empty: none
    bool minimise = false;               // legacy grading.objective: min
    bool validator_scores = false;       // legacy validation: ... score: each accepted run has a score.txt
    const score_group* find_group(const std::string& name) const;
};

struct problem_limits {
    std::optional<double> time_limit_s;  // absent until chosen
    double time_resolution = 1.0;
    double ac_to_time_limit = 2.0;
    double time_limit_to_tle = 1.5;
    double memory_limit_mib = 2048;
    double output_limit_mib = 8;
    // Packages in the open format are limited as the format's judges limit them: the memory limit
    // caps the address space itself, and output past the output limit is dropped while the run
    // goes on to its end or its time cap (see docs/packages.md).
    bool format_judging = false;
    // Multi-pass tasks (2025-09): the most runs of a submission on one test, each on the input the
    // output validator gave in the previous one (limits.validation_passes).
    int validation_passes = 2;
};

// A program of an exported package: a file, or a folder built together, and the language it is
// built and run as (see suite/package/language.hpp: "c++", "c", "python3", "java", "scripts" for a
// folder with build/run scripts, "prebuilt" for an executable taken as it is).
struct program_source {
    std::string name;      // its name in the bin folder
    std::string source;    // file or folder
    std::string language;
    std::string version = {};  // its tool's version line, recorded when it is built (suite/building/)
};

// A program the suite does not run, and why ("language `kotlin` is not supported", "javac not
// found"): listed in the run's output and reports, never dropped silently.
struct skipped_program {
    std::string source;
    std::string reason;
};

struct package {
    std::string task;  // folder name: the prefix of its deliverables
    std::string dir;   // the package folder
    std::string title;
    bool interactive = false;
    bool multi_pass = false;  // type multi-pass: judged over up to lim.validation_passes passes
    bool several_answers = false;  // tests.yaml: a test may have correct answers other than its .ans
    problem_limits lim;
    scoring_rules scoring;
    std::string main, validator, output_validator, judge;  // executables of the bin folder (judge: an interactive task's)
    std::vector<test_case> tests;
    std::vector<self_test> self_tests;  // in manifest order, by kind
    std::vector<bound_waiver> waivers;
    std::vector<declared_bound> bounds;
    const declared_bound* find_bound(const std::string& name) const;
    std::vector<std::pair<std::string, expectation>> solutions;  // submissions.yaml order
    // Exported packages: each program's source and language, and what could not be taken.
    std::vector<program_source> programs;
    std::vector<skipped_program> skipped;
    // problem.yaml's `constants`: name -> variant -> text (suite/package/constants.hpp).
    std::map<std::string, std::map<std::string, std::string>> constants;

    std::string input(const test_case& t) const { return dir + "/data/" + t.name + ".in"; }
    std::string answer(const test_case& t) const { return dir + "/data/" + t.name + ".ans"; }
    // data/<kind>/<name> without the extension.
    std::string self_test_stem(const self_test& t) const { return dir + "/data/" + t.kind + "/" + t.name; }
    const test_case* find_test(const std::string& name) const;
    const expectation* find_solution(const std::string& name) const;
    double time_limit() const { return lim.time_limit_s.value_or(1.0); }
    int passes() const { return multi_pass ? lim.validation_passes : 1; }  // the most a test's run may take
};

// Throws std::runtime_error "<file>:<line>: <reason>" on a malformed or inconsistent package.
package load_package(const std::string& dir, const std::string& task);

// problem.yaml (2025-09 or legacy keys, and a legacy .timelimit) into the limits; absent: defaults.
// `type: multi-pass` is refused unless `multi_pass` (the version of the format has it).
void read_problem(package& p, bool multi_pass = false);

// `<root>/<task>/package`, or TASK itself when it is a path, or a bare name of no task of the root
// that names a package folder in the working folder.
std::string package_dir(const std::string& root, const std::string& task);

// The tasks of this repository, in the order they are reported: the one list of them.
std::vector<std::string> default_tasks();

// Limits and measures: finite, above `above` and at most `most`. Beyond these no run means
// anything, and larger values overflow the conversions to CPU caps and byte counts.
struct number_range {
    double above, most;
    const char* unit;  // for messages; "" when none
};
inline constexpr number_range seconds_range{0, 3600, "seconds"};
inline constexpr number_range mebibytes_range{0, 1 << 20, "MiB"};
inline constexpr number_range factor_range{0, 100, ""};
inline constexpr number_range size_range{0, 1e18, ""};

// The number `text` (the whole of it), or nullopt when it is not one or lies outside `range`.
std::optional<double> bounded_number(const std::string& text, const number_range& range);
std::string describe(const number_range& range);  // "a number of seconds above 0 and at most 3600"

// A program of the bin folder is named by a bare file name: never a path.
bool is_program_name(const std::string& name);

// Splits a generator command line on blanks (no shell, no quoting).
std::vector<std::string> split_words(const std::string& s);

}  // namespace suite
