// What `suite generate` proves about a package's validator and output validator beyond the tests
// themselves: which ends of each bound the tests reach (from the validator's bounds record),
// mutants of real tests one past each end (every one must be rejected), and the self-test folders
// (data/invalid_input, data/valid_output, data/invalid_output). Cost: one validator run per
// mutant and per invalid input, one output-validator run per output self-test.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"

namespace suite {

// One line of a validator's bounds record (toolkit/strict_input.hpp): the read nearest one end of
// a bound, or the largest count.
struct bound_read {
    std::string bound, end;  // end: "low", "high" or "count"
    std::int64_t value = 0, lo = 0, hi = 0;
    long long start = -1;  // byte offset of the token; -1 for a computed total
    std::size_t length = 0;
};
std::vector<bound_read> parse_bounds_record(const std::string& text);

// One bound over all tests: its range, the smallest and largest value seen, the tests at each end.
struct bound_row {
    std::string bound;
    std::int64_t lo = 0, hi = 0;             // from the reads nearest each end
    bool lo_varies = false, hi_varies = false;  // the range depends on the input (1..n)
    std::int64_t smallest = 0, largest = 0;
    std::string smallest_test, largest_test;
    std::vector<std::string> low_tests, high_tests;  // tests whose value is the end itself
    std::string low_waiver, high_waiver;             // the manifest's reason, when waived
};

struct test_record {
    std::string test;
    std::vector<bound_read> reads;
};
std::vector<bound_row> bounds_table(const std::vector<test_record>& records, const std::vector<bound_waiver>& waivers);

// A real test with one value changed: one past an end of its range, or a count one more or fewer.
struct mutant {
    std::string test, bound, change;  // change: "low - 1", "high + 1", "count + 1", "count - 1"
    std::string text;
};
// The ends are the declared ones where given, else the validator's own.
std::vector<mutant> make_mutants(const std::string& test, const std::string& input, const std::vector<bound_read>& reads,
                                 const std::vector<declared_bound>& declared = {});

struct selfcheck_result {
    std::vector<bound_row> bounds;
    std::size_t mutants = 0, mutants_rejected = 0;
    std::vector<std::string> errors;    // surprises: a mutant or invalid input accepted, a checker wrong
    std::vector<std::string> warnings;  // an end no test reaches and no waiver covers, a stale waiver
    nlohmann::json self_tests = nlohmann::json::array();  // {kind, name, purpose, ok, got}
};

// The bounds table, the warnings about it, the mutants and the self-tests of `p`; `records` are
// the bounds records of its tests (text keyed by test name, in manifest order). Each mutant is
// validated with its test's input-validator arguments. `check_listing`: a file of a self-test
// folder that no self-test names is an error (packages whose self-tests are what their folders
// hold leave it off). With `group_of` (a test's group), each group has a bounds table of its own,
// its rows named "<group>: <bound>": a group's arguments give its tests ranges of their own, which
// its tests must reach.
selfcheck_result check_package(const package& p, const std::string& bin, const run_settings& s,
                               const std::vector<std::pair<std::string, std::string>>& records, bool check_listing = true,
                               const std::function<std::string(const std::string&)>& group_of = {});

// An output self-test on its files: "" when the output validator (an interactive task's judge,
// `out` its input) accepts `out` where `kind` is valid_output, or rejects it (invalid_output);
// else what it did instead. `args` follow the feedback folder; `message` gets its feedback.
std::string output_self_test(const package& p, const std::string& bin, const run_settings& s, const std::string& kind,
                             const std::string& in, const std::string& ans, const std::string& out,
                             const std::vector<std::string>& args, std::string& message);

// The terminal table of `suite generate`.
void print_selfcheck(std::ostream& out, const std::string& task, const selfcheck_result& r);

nlohmann::json selfcheck_json(const selfcheck_result& r);
// <out>/selfcheck/<task>.json, written by `suite generate` and read into the run reports.
std::string selfcheck_path(const std::string& out, const std::string& task);
nlohmann::json read_selfcheck(const std::string& out, const std::string& task);  // null when absent or unreadable

}  // namespace suite
