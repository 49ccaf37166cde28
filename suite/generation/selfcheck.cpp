// The validator's and output validator's proofs of `suite generate`: bounds table, mutants,
// self-test folders. Linear in the records; one tool run per mutant and self-test.
#include "suite/generation/selfcheck.hpp"
#include "suite/running/launch.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>


namespace suite {

using support::first_line;
using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::write_file;

namespace fs = std::filesystem;
using nlohmann::json;

// Checks how well a package's tests and validators cover what they claim. check_package parses the
// bounds each test's validator run recorded, merges them into rows, and compares these with the
// declared bounds and waivers. It then feeds the validator inputs with one number changed and runs
// the self-tests through run_tool, where exit code 42 means accepted and 43 rejected. Findings
// gather as errors and warnings in one selfcheck_result, which can be printed or turned into JSON.
std::vector<bound_read> parse_bounds_record(const std::string& text) {
    std::vector<bound_read> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        // An empty line has no fields and is refused like any other line of the wrong length. The
        // conversions below throw as well when a field does not start with a number or is out of
        // range.
        if (f.size() != 7) throw std::runtime_error("malformed bounds record line: " + line);
        bound_read r{f[0], f[1], std::stoll(f[2]), std::stoll(f[3]), std::stoll(f[4]), std::stoll(f[5]),
                     static_cast<std::size_t>(std::stoull(f[6]))};
        if (r.end != "low" && r.end != "high" && r.end != "count") throw std::runtime_error("unknown end in: " + line);
        out.push_back(std::move(r));
    }
    return out;
}

// Merges the reads of all tests into one row per bound, in the order the bounds are first read.
// Where the range depends on the input, the row shows the end that a value came closest to.
std::vector<bound_row> bounds_table(const std::vector<test_record>& records, const std::vector<bound_waiver>& waivers) {
    std::vector<bound_row> rows;
    std::map<std::string, std::size_t> at;
    // Distance of the nearest read so far to each end, per bound.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> nearest;
    for (const auto& rec : records)
        for (const auto& r : rec.reads) {
            if (r.end == "count") continue;
            // rows.size() is the index the new row is about to get. Indexes are stored because
            // growing the vector would invalidate pointers to its rows.
            auto [it, fresh] = at.try_emplace(r.bound, rows.size());
            if (fresh) {
                rows.push_back({r.bound, r.lo, r.hi, false, false, r.value, r.value, rec.test, rec.test, {}, {}, {}, {}});
                // Both distances start from the first read, whichever end it reports, so the
                // comparisons below have a value to beat.
                nearest[r.bound] = {r.value - r.lo, r.hi - r.value};
            }
            bound_row& row = rows[it->second];
            auto& [to_low, to_high] = nearest[r.bound];
            if (r.end == "low") {
                // Compared before the next line may change row.lo. Say a first read gives 5 with
                // low end 1, distance 4, and the next gives 3 with low end 3: the end varies, the
                // distance drops to 0, row.lo becomes 3 and the test is listed as reaching it.
                row.lo_varies = row.lo_varies || r.lo != row.lo;
                if (r.value - r.lo < to_low) to_low = r.value - r.lo, row.lo = r.lo;
                if (r.value == r.lo) row.low_tests.push_back(rec.test);
                if (r.value < row.smallest) row.smallest = r.value, row.smallest_test = rec.test;
            } else {
                row.hi_varies = row.hi_varies || r.hi != row.hi;
                if (r.hi - r.value < to_high) to_high = r.hi - r.value, row.hi = r.hi;
                if (r.value == r.hi) row.high_tests.push_back(rec.test);
                if (r.value > row.largest) row.largest = r.value, row.largest_test = rec.test;
            }
        }
    for (auto& row : rows)
        for (const auto& w : waivers)
            if (w.bound == row.bound) (w.end == "low" ? row.low_waiver : row.high_waiver) = w.reason;
    return rows;
}

// Each mutant is a test's input with one number replaced in place by a value that must be refused:
// if the 5 in `5 7` was read with high end 10, one mutant is `11 7`.
std::vector<mutant> make_mutants(const std::string& test, const std::string& input, const std::vector<bound_read>& reads,
                                 const std::vector<declared_bound>& declared) {
    std::vector<mutant> out;
    std::set<std::pair<long long, std::string>> made;  // (offset, replacement): each mutant once
    auto add = [&](const bound_read& r, std::int64_t value, const std::string& change) {
        // A read with a negative offset, or one that runs past the end of the input, gives no
        // mutant.
        if (r.start < 0 || static_cast<std::size_t>(r.start) + r.length > input.size()) return;
        const std::string v = std::to_string(value);
        // Two reads of the same place may lead to the same new value; the second would only repeat
        // the run.
        if (!made.insert({r.start, v}).second) return;
        std::string text = input;
        text.replace(static_cast<std::size_t>(r.start), r.length, v);
        out.push_back({test, r.bound, change, std::move(text)});
    };
    for (const auto& r : reads) {
        // A declared end goes before the validator's own. If tests.yaml says 100 and the validator
        // allows 200, the mutant gets 101, is accepted, and so exposes the difference.
        const auto d = std::find_if(declared.begin(), declared.end(), [&](const declared_bound& b) { return b.bound == r.bound; });
        const bool known = d != declared.end();
        if (r.end == "low") add(r, (known && d->lo ? *d->lo : r.lo) - 1, "low - 1");
        if (r.end == "high") add(r, (known && d->hi ? *d->hi : r.hi) + 1, "high + 1");
        if (r.end == "count") {
            // Only the number is changed and the items it counts stay, so the input no longer
            // agrees with its own count in either direction.
            add(r, r.value + 1, "count + 1");
            add(r, r.value - 1, "count - 1");
        }
    }
    return out;
}

namespace {

// Runs `tool < in` confined as in a judged run: `files` (a checker's input and answer) are given
// to it in a folder of its own, with a feedback folder when `feedback` is asked for. Its standard
// error's first line in `err`, its feedback's in `feedback`. Returns the exit code, or -1 for a
// signal or a kill.
int run_tool(const package& p, const std::string& bin, const std::string& tool, const std::vector<std::string>& files,
             const std::string& in, const std::string& scratch, const run_settings& s, std::string& err,
             std::string* feedback = nullptr, const std::vector<std::string>& extra = {}) {
    const scratch_guard dir{make_scratch(scratch, "tool")};
    support::run_limits lim = confined(s.tool_limits(), bin + "/" + tool, dir.dir + "/own");
    const launch command = prepare_launch(p, bin, tool, dir.dir, "", lim);
    std::vector<std::string> args = command.args;
    const char* const names[] = {"input", "answer"};
    // The files are passed under short relative names, which resolve because the working directory
    // is set to this folder below. The arguments follow a fixed order: the program's own, input,
    // answer, feedback folder, then the extra ones.
    for (std::size_t i = 0; i < files.size() && i < 2; ++i) {
        lim.confine->read.push_back(give(files[i], dir.dir, names[i]));
        args.push_back(names[i]);
    }
    if (feedback) {
        // The folder must exist before the run, as the tool is granted write access to it and
        // expects to find it.
        fs::create_directories(dir.dir + "/feedback");
        lim.confine->write.push_back(dir.dir + "/feedback");
        args.push_back("feedback/");
    }
    args.insert(args.end(), extra.begin(), extra.end());
    lim.confine->cwd = dir.dir;
    const process_outcome r = run_limited(command.program, args, in, dir.dir + "/tool.out", lim);
    err = first_line(r.err);
    if (feedback) *feedback = first_line(support::read_left(dir.dir + "/feedback/judgemessage.txt", support::feedback_bytes).text);
    // A killed tool gives -1, which equals neither 42 nor 43, so it cannot pass for a verdict.
    return r.signal == 0 && !r.cpu_killed && !r.wall_killed ? r.exit_code : -1;
}

// With 43 received and 42 wanted the text is `rejected, expected accepted`, followed by the tool's
// message if there is one. Other codes, -1 among them, appear as a judge error with their number.
std::string outcome_problem(int got, int want, const std::string& err) {
    return std::string(got == 42 ? "accepted" : got == 43 ? "rejected" : "judge error (" + std::to_string(got) + ")") +
           ", expected " + (want == 42 ? "accepted" : "rejected") + (err.empty() ? "" : ": " + err);
}

}  // namespace

std::string output_self_test(const package& p, const std::string& bin, const run_settings& s, const std::string& kind,
                             const std::string& in, const std::string& ans, const std::string& out,
                             const std::vector<std::string>& args, std::string& message) {
    const int want = kind == "valid_output" ? 42 : 43;
    std::string err;
    // The output under test goes in on standard input, while the input and the answer are passed
    // as files. `message` receives the feedback first, and the error line is appended to it.
    const int got = run_tool(p, bin, p.interactive ? p.judge : p.output_validator, {in, ans}, out, s.work, s, err, &message, args);
    message += err.empty() ? "" : " / " + err;
    return got == want ? "" : outcome_problem(got, want, message);
}

namespace {

// The warnings of the bounds table: an end no test reaches and no waiver covers, and a waiver
// that names no bound or an end that is reached.
void bound_warnings(const package& p, selfcheck_result& r) {
    for (const auto& row : r.bounds) {
        // The validator's range against the statement's, where the manifest gives it.
        if (const declared_bound* d = p.find_bound(row.bound)) {
            // An end left out of the declaration is not compared and prints as `(input)`. A
            // declared end is a fixed number, so an end that varied between reads is an error even
            // if the value kept in the row matches.
            if ((d->lo && (*d->lo != row.lo || row.lo_varies)) || (d->hi && (*d->hi != row.hi || row.hi_varies)))
                r.errors.push_back("the validator reads `" + row.bound + "` in " + std::to_string(row.lo) + ".." +
                                   std::to_string(row.hi) + ", tests.yaml:" + std::to_string(d->line) + " declares " +
                                   (d->lo ? std::to_string(*d->lo) : "(input)") + ".." + (d->hi ? std::to_string(*d->hi) : "(input)"));
        } else if (!p.bounds.empty()) {
            r.warnings.push_back("`" + row.bound + "` is not declared under `bounds` in tests.yaml");
        }
        if (row.low_tests.empty() && row.low_waiver.empty())
            r.warnings.push_back("no test reaches the low end of `" + row.bound + "` (" + std::to_string(row.lo) +
                                 "; smallest seen " + std::to_string(row.smallest) + " in " + row.smallest_test + ")");
        if (row.high_tests.empty() && row.high_waiver.empty())
            r.warnings.push_back("no test reaches the high end of `" + row.bound + "` (" + std::to_string(row.hi) +
                                 "; largest seen " + std::to_string(row.largest) + " in " + row.largest_test + ")");
    }
    // The opposite direction: a declared bound with no row was read by no recorded test.
    for (const auto& d : p.bounds)
        if (std::none_of(r.bounds.begin(), r.bounds.end(), [&](const bound_row& b) { return b.bound == d.bound; }))
            r.errors.push_back("tests.yaml:" + std::to_string(d.line) + ": bound `" + d.bound + "` is declared, but the validator never reads it");
    for (const auto& w : p.waivers) {
        const auto row = std::find_if(r.bounds.begin(), r.bounds.end(), [&](const bound_row& b) { return b.bound == w.bound; });
        if (row == r.bounds.end())
            r.warnings.push_back("tests.yaml:" + std::to_string(w.line) + ": waiver for `" + w.bound + "`, which the validator does not name");
        else if (!(w.end == "low" ? row->low_tests : row->high_tests).empty())
            r.warnings.push_back("tests.yaml:" + std::to_string(w.line) + ": waiver for the " + w.end + " end of `" + w.bound +
                                 "`, which a test reaches");
    }
}

void run_mutants(const package& p, const std::string& bin, const run_settings& s, const std::string& scratch,
                 const std::vector<std::pair<std::string, std::string>>& records, selfcheck_result& r) {
    for (const auto& [test_name, text] : records) {
        const test_case* t = p.find_test(test_name);
        if (!t) continue;
        for (const auto& m : make_mutants(test_name, read_file(p.input(*t)), parse_bounds_record(text), p.bounds)) {
            // One file serves all mutants in turn, which works because they run one after another.
            write_file(scratch + "/mutant.in", m.text);
            std::string err;
            ++r.mutants;
            // Only a clean rejection counts; a crash or a timeout is an error just like an
            // acceptance. The test's own validator arguments are used so that the mutant is read
            // under the same limits as the original.
            if (run_tool(p, bin, p.validator, {}, scratch + "/mutant.in", scratch, s, err, nullptr, t->input_args) == 43)
                ++r.mutants_rejected;
            else r.errors.push_back("mutant of " + m.test + " (`" + m.bound + "` " + m.change + ") not rejected by " + p.validator);
        }
    }
}

// Runs every self-test of the manifest and checks that the folders hold nothing else.
void run_self_tests(const package& p, const std::string& bin, const run_settings& s, const std::string& scratch,
                    selfcheck_result& r, bool check_listing) {
    for (const char* kind : {"invalid_input", "valid_output", "invalid_output"}) {
        if (!check_listing) break;
        const fs::path folder = fs::path(p.dir) / "data" / kind;
        if (!fs::is_directory(folder)) continue;
        for (const auto& f : fs::directory_iterator(folder)) {
            // The stem joins the files of one test: `x.in`, `x.ans` and `x.out` all look for a
            // listed test named `x`.
            const std::string stem = f.path().stem().string();
            const bool listed = std::any_of(p.self_tests.begin(), p.self_tests.end(),
                                            [&](const self_test& t) { return t.kind == kind && t.name == stem; });
            if (!listed) r.errors.push_back(f.path().string() + ": not listed under `" + kind + "` in tests.yaml");
        }
    }
    const std::string tool = p.interactive ? p.judge : p.output_validator;
    for (const auto& t : p.self_tests) {
        const std::string stem = p.self_test_stem(t), in = stem + ".in";
        std::string err, problem;
        // These are the values for invalid_input, which must be rejected; -1 stands until the tool
        // has run.
        int want = 43, got = -1;
        if (t.kind == "invalid_input") {
            if (!fs::is_regular_file(in)) problem = "missing " + in;
            else got = run_tool(p, bin, p.validator, {}, in, scratch, s, err);
            // The rejection names the line: "line L" as a whole word in its first line.
            if (got == 43 && t.line && !std::regex_search(err, std::regex("\\bline " + std::to_string(*t.line) + "\\b")))
                problem = "rejected, but the message does not name line " + std::to_string(*t.line) + ": " + err;
        } else {
            for (const char* ext : {".in", ".ans", ".out"})
                if (!fs::is_regular_file(stem + ext)) problem = "missing " + stem + ext;
            if (problem.empty()) problem = output_self_test(p, bin, s, t.kind, in, stem + ".ans", stem + ".out", {}, err);
            got = want;  // judged above
        }
        // Keeps an earlier, more precise problem, such as a missing file, from being overwritten
        // by the plain verdict.
        if (problem.empty() && got != want) problem = outcome_problem(got, want, err);
        r.self_tests.push_back({{"kind", t.kind}, {"name", t.name}, {"purpose", t.purpose}, {"ok", problem.empty()}, {"got", err}});
        if (!problem.empty()) r.errors.push_back(t.kind + "/" + t.name + " (" + t.purpose + "): " + problem);
    }
}

std::string end_text(std::int64_t v, bool varies) { return std::to_string(v) + (varies ? "*" : ""); }

// "3 tests" or the single test's name.
std::string tests_text(const std::vector<std::string>& tests, const std::string& waiver) {
    // Three tests a, b and c give `a +2`. A reached end shows its tests even if a waiver exists.
    if (!tests.empty()) return tests.size() == 1 ? tests[0] : tests[0] + " +" + std::to_string(tests.size() - 1);
    return waiver.empty() ? "NOT REACHED" : "waived";
}

}  // namespace

// Without group_of all records share one unnamed group; with it, a bound gets separate rows per
// group, so one group's tests cannot cover for another's.
selfcheck_result check_package(const package& p, const std::string& bin, const run_settings& s,
                               const std::vector<std::pair<std::string, std::string>>& records, bool check_listing,
                               const std::function<std::string(const std::string&)>& group_of) {
    selfcheck_result r;
    std::vector<std::string> groups;  // in the order of their first test
    std::map<std::string, std::vector<test_record>> parsed;
    for (const auto& [test, text] : records) {
        const std::string g = group_of ? group_of(test) : "";
        // The count must come before the next line, where operator[] creates the entry; that is
        // how a group is noted once, at its first test.
        if (!parsed.count(g)) groups.push_back(g);
        parsed[g].push_back({test, parse_bounds_record(text)});
    }
    for (const auto& g : groups)
        for (bound_row& row : bounds_table(parsed[g], p.waivers)) {
            // The prefix is added after bounds_table has run, because the waivers are matched
            // there by the bare name.
            if (group_of) row.bound = g + ": " + row.bound;
            r.bounds.push_back(std::move(row));
        }
    bound_warnings(p, r);
    const std::string scratch = make_scratch(s.work, "selfcheck");
    try {
        if (!p.validator.empty()) run_mutants(p, bin, s, scratch, records, r);
        run_self_tests(p, bin, s, scratch, r, check_listing);
    } catch (...) {
        std::error_code ec;
        // The scratch folder goes on this path as on the normal one. The error code keeps a failed
        // removal from throwing in place of the original exception.
        fs::remove_all(scratch, ec);
        throw;
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return r;
}

void print_selfcheck(std::ostream& out, const std::string& task, const selfcheck_result& r) {
    out << task << ": bounds the tests reach (* the range depends on the input)\n";
    // The name column is at least 5 wide and grows to the longest bound, so the padding count
    // below cannot be negative.
    std::size_t width = 5;
    for (const auto& b : r.bounds) width = std::max(width, b.bound.size());
    for (const auto& b : r.bounds) {
        std::ostringstream line;
        line << "  " << b.bound << std::string(width - b.bound.size(), ' ') << "  " << end_text(b.lo, b.lo_varies) << ".."
             << end_text(b.hi, b.hi_varies) << "  seen " << b.smallest << ".." << b.largest << "  low: "
             << tests_text(b.low_tests, b.low_waiver) << "  high: " << tests_text(b.high_tests, b.high_waiver);
        out << line.str() << "\n";
    }
    std::size_t passed = 0;
    // `ok` is read as a bool and adds 1 for a self-test that went as expected.
    for (const auto& t : r.self_tests) passed += t["ok"].get<bool>();
    out << "  mutants: " << r.mutants_rejected << " of " << r.mutants << " rejected; self-tests: " << passed << " of "
        << r.self_tests.size() << " as expected\n";
    for (const auto& w : r.warnings) out << "  warning: " << w << "\n";
    for (const auto& e : r.errors) out << "  ERROR: " << e << "\n";
}

json selfcheck_json(const selfcheck_result& r) {
    json bounds = json::array();
    for (const auto& b : r.bounds)
        bounds.push_back({{"bound", b.bound},          {"lo", b.lo},
                          {"hi", b.hi},                {"lo_varies", b.lo_varies},
                          {"hi_varies", b.hi_varies},  {"smallest", b.smallest},
                          {"largest", b.largest},      {"smallest_test", b.smallest_test},
                          {"largest_test", b.largest_test}, {"low_tests", b.low_tests},
                          {"high_tests", b.high_tests}, {"low_waiver", b.low_waiver},
                          {"high_waiver", b.high_waiver}});
    return {{"bounds", bounds},
            {"mutants", r.mutants},
            {"mutants_rejected", r.mutants_rejected},
            {"self_tests", r.self_tests},
            {"warnings", r.warnings},
            {"errors", r.errors}};
}

std::string selfcheck_path(const std::string& out, const std::string& task) { return out + "/selfcheck/" + task + ".json"; }

json read_selfcheck(const std::string& out, const std::string& task) {
    // The last argument turns exceptions off, so bad text gives a discarded value, which is
    // returned as null for the caller to test.
    const json j = json::parse(read_file(selfcheck_path(out, task)), nullptr, false);
    return j.is_discarded() ? json(nullptr) : j;  // missing (empty) or unreadable: not part of the report
}

}  // namespace suite
