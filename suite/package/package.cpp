// Reads problem.yaml, tests.yaml and submissions.yaml into the package model, checking names,
// verdicts and references as it goes. Linear in the size of the files.
#include "suite/package/package.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "suite/package/constants.hpp"
#include "suite/package/manifest.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::number_text;
using support::parse_verdict;
using support::read_file;
using support::verdict;

namespace fs = std::filesystem;

// The pointer refers into `tests`, so it holds only until that vector is next changed; nullptr
// means there is no such test. `read_test` uses this scan before each append to refuse a duplicate
// name, which relies on the new test not being in the list yet.
const test_case* package::find_test(const std::string& name) const {
    for (const auto& t : tests)
        if (t.name == name) return &t;
    return nullptr;
}

const declared_bound* package::find_bound(const std::string& name) const {
    for (const auto& b : bounds)
        if (b.bound == name) return &b;
    return nullptr;
}

const score_group* scoring_rules::find_group(const std::string& name) const {
    for (const auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

// Searches the pairs by program name and returns the expectation half. `load_package` calls it to
// check test targets, so it gives useful answers only once `read_submissions` has filled
// `solutions`.
const expectation* package::find_solution(const std::string& name) const {
    for (const auto& [n, e] : solutions)
        if (n == name) return &e;
    return nullptr;
}

std::string package_dir(const std::string& root, const std::string& task) {
    // A slash marks the argument as a path, which is returned untouched without looking at the
    // disk or the root.
    if (task.find('/') != std::string::npos) return task;
    // With root `tasks` and task `overlap` this is `tasks/overlap/package`. It is also the answer
    // when neither folder exists, so a mistyped task fails later, when `load_package` finds no
    // test manifest there.
    const fs::path own = fs::path(root) / task / "package";
    // A bare name that is no task of the root but a package folder here (`suite new x; suite run x`).
    if (!fs::exists(own) && fs::exists(fs::path(task) / "problem.yaml")) return task;
    return own.string();
}

std::vector<std::string> default_tasks() { return {"overlap", "guess", "radical", "rotation"}; }

// Every numeric limit, factor and size in the package passes through this check. The range is open
// below and closed above: with `seconds_range`, 0 is refused while 3600 is accepted.
std::optional<double> bounded_number(const std::string& text, const number_range& range) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // `from_chars` stops at the first character it cannot use, so the pointer must have reached
    // the end: `2.5s` parses as 2.5 but leaves the `s` and is refused. Empty text gives an error
    // code. The words `inf` and `nan` do parse, which is why finiteness is tested separately.
    if (ec != std::errc() || ptr != end || !std::isfinite(v) || v <= range.above || v > range.most) return std::nullopt;
    return v;
}

std::string describe(const number_range& range) {
    // An empty unit is recognised by its first character, which drops the `of ...` part of the
    // phrase; `unit` must therefore point to a string and not be null.
    return std::string("a number ") + (range.unit[0] ? std::string("of ") + range.unit + " " : "") + "above " +
           number_text(range.above) + " and at most " + number_text(range.most);
}

// The two dot names contain no slash, yet they stand for folders, so they need their own tests.
// Self-test names go through this check too, as they become the last part of a path under `data/`.
bool is_program_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Extraction with `>>` skips runs of blanks, tabs and newlines, so the result has no empty words,
// and blank text gives an empty vector.
std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

// Returns the node's raw text without interpreting it: numbers, booleans and verdicts are all
// recognised later from this string. `what` names the value in the error message.
std::string scalar(const yaml::node& n, const std::string& file, const std::string& what) {
    if (!n.is_scalar()) fail(file, n.line, what + " must be a single value");
    return n.text;
}

// The message quotes both the allowed range and the offending text, using the same `range` that
// the check used, so the two cannot drift apart.
double number(const yaml::node& n, const std::string& file, const std::string& what, const number_range& range) {
    const std::string s = scalar(n, file, what);
    if (const auto v = bounded_number(s, range)) return *v;
    fail(file, n.line, what + " must be " + describe(range) + ", not `" + s + "`");
}

// A program run from the bin folder: a bare file name, so that it cannot name one elsewhere.
std::string program(const std::string& name, const std::string& file, int line, const std::string& what) {
    if (!is_program_name(name)) fail(file, line, what + " `" + name + "` must name a program of the bin folder (no path)");
    return name;
}

// The two spellings differ on blanks. The scalar `gen 5 3` is split into three words, while list
// items are kept whole, so `[gen, "5 3"]` gives two. An argument that contains a blank therefore
// has to be written in the list form.
std::vector<std::string> words(const yaml::node& n, const std::string& file, const std::string& what) {
    if (n.is_scalar()) return split_words(n.text);
    if (!n.is_sequence()) fail(file, n.line, what + " must be a list");
    std::vector<std::string> out;
    for (const auto& item : n.items) out.push_back(scalar(item, file, what));
    return out;
}

// Keys are read in two steps: every key of a mapping is taken, the reader refuses the rest, and
// only then are the values checked, so that a misspelt key is reported before any value error.

// Keys the format defines that change nothing here: accepted, never read. Both versions of the
// format; a misspelt key would otherwise leave a limit at its default.
constexpr const char* unused_problem_keys[] = {"problem_format_version", "uuid", "version", "credits", "source",
                                               "license", "rights_owner", "embargo_until", "keywords", "languages",
                                               "allow_file_writing", "author", "source_url",
                                               "validator_flags", "grading", "scoring"};
constexpr const char* unused_limit_keys[] = {"code", "compilation_time", "compilation_memory", "validation_time",
                                             "validation_memory", "validation_output"};
constexpr const char* unused_solution_keys[] = {"message"};

// The result of `take` is dropped on purpose: taking a key is what stops `finish` from refusing
// it. This must run before `finish`, or the listed keys would be reported as unknown.
void take_unused(yaml::mapping_reader& keys, std::span<const char* const> names) {
    for (const char* name : names) keys.take(name);
}

void read_multipliers(problem_limits& lim, const yaml::node& m, const std::string& file) {
    if (!m.is_mapping()) fail(file, m.line, "time_multipliers must be a mapping");
    yaml::mapping_reader keys(m, file);
    const yaml::node* ac_to_time_limit = keys.take("ac_to_time_limit");
    const yaml::node* time_limit_to_tle = keys.take("time_limit_to_tle");
    keys.finish();
    // An absent key leaves the field as it was, so the defaults set in `problem_limits` survive a
    // partial mapping.
    if (ac_to_time_limit) lim.ac_to_time_limit = number(*ac_to_time_limit, file, "ac_to_time_limit", factor_range);
    if (time_limit_to_tle) lim.time_limit_to_tle = number(*time_limit_to_tle, file, "time_limit_to_tle", factor_range);
}

// validation_passes: a whole number of at least 2 (one pass is not multi-pass); at most 100, far
// beyond any task's need, so that a typo cannot multiply a run's time without bound.
int passes(const yaml::node& n, const std::string& file) {
    const std::string s = scalar(n, file, "validation_passes");
    // The lower end of a range is exclusive, so 1 here means that 1 itself is refused. A value
    // such as 1.5 lies inside the range and is caught by the `floor` comparison instead; 2 and 100
    // both pass.
    const auto v = bounded_number(s, {1, 100, ""});
    if (!v || *v != std::floor(*v))
        fail(file, n.line, "validation_passes must be a whole number of at least 2 and at most 100, not `" + s + "`");
    return static_cast<int>(*v);
}

// Overwrites just the limits that are present. Like the other readers it takes all its keys, calls
// `finish`, and then converts values; a new key has to be added to the `take` calls above
// `finish`, or it will be refused.
void read_limits(problem_limits& lim, const yaml::node& l, const std::string& file) {
    if (!l.is_mapping()) fail(file, l.line, "limits must be a mapping");
    yaml::mapping_reader keys(l, file);
    const yaml::node* time_limit = keys.take("time_limit");
    const yaml::node* time_resolution = keys.take("time_resolution");
    const yaml::node* memory = keys.take("memory");
    const yaml::node* output = keys.take("output");
    const yaml::node* multipliers = keys.take("time_multipliers");
    // The legacy version's names of the two multipliers.
    const yaml::node* time_multiplier = keys.take("time_multiplier");
    const yaml::node* time_safety_margin = keys.take("time_safety_margin");
    const yaml::node* validation_passes = keys.take("validation_passes");
    take_unused(keys, unused_limit_keys);
    keys.finish();
    if (time_limit) lim.time_limit_s = number(*time_limit, file, "time_limit", seconds_range);
    if (time_resolution) lim.time_resolution = number(*time_resolution, file, "time_resolution", seconds_range);
    if (memory) lim.memory_limit_mib = number(*memory, file, "memory", mebibytes_range);
    if (output) lim.output_limit_mib = number(*output, file, "output", mebibytes_range);
    if (multipliers) read_multipliers(lim, *multipliers, file);
    // The legacy names write the same two fields as `time_multipliers` and are applied after it,
    // so they win if a file gives both spellings.
    if (time_multiplier) lim.ac_to_time_limit = number(*time_multiplier, file, "time_multiplier", factor_range);
    if (time_safety_margin) lim.time_limit_to_tle = number(*time_safety_margin, file, "time_safety_margin", factor_range);
    if (validation_passes) lim.validation_passes = passes(*validation_passes, file);
}

// `type`: one word or a list of them (2025-09). The suite judges pass-fail tasks, batch or
// interactive, in one pass or several (`multi_pass`: where the format's version has them); a
// type it cannot judge is refused by name rather than judged as pass-fail.
void read_type(package& p, const yaml::node& type, const std::string& file, bool multi_pass) {
    // Both spellings are brought into one list so that the checks below are written once. A scalar
    // is not split on blanks here, so `pass-fail interactive` on one line is a single, unknown
    // type.
    std::vector<std::string> words;
    if (type.is_sequence())
        for (const auto& item : type.items) words.push_back(scalar(item, file, "a type"));
    else words.push_back(scalar(type, file, "type"));
    // Reached for an empty list, since the scalar form always adds one word.
    if (words.empty()) fail(file, type.line, "type must name at least one problem type");
    for (const auto& w : words) {
        if (w == "multi-pass" && !multi_pass)
            fail(file, type.line, "multi-pass problems are not supported in this version of the format (type: multi-pass); "
                                  "2025-09 has them");
        if (w == "submit-answer")
            fail(file, type.line, w + " problems are not supported (type: " + w + "); this suite judges programs only");
        if (w != "pass-fail" && w != "interactive" && w != "multi-pass" && w != "scoring")
            fail(file, type.line, "unknown problem type `" + w + "`");
        // The flags are or-ed in so that a later word does not clear an earlier one:
        // `[interactive, multi-pass]` sets both. `pass-fail` sets none of them, as it is the
        // model's default.
        p.interactive |= w == "interactive";
        p.multi_pass |= w == "multi-pass";
        p.scoring.on |= w == "scoring";
    }
    // Tested after the loop because the conflict depends on the whole list: `[pass-fail, scoring]`
    // and `[scoring, pass-fail]` are refused alike.
    if (p.scoring.on && std::count(words.begin(), words.end(), "pass-fail"))
        fail(file, type.line, "type: pass-fail and scoring exclude each other");
}

}  // namespace

// `automatic` has no word of its own: it is the value an expectation keeps when the key is absent.
// Any other word gives nullopt, which `read_submissions` turns into an error.
std::optional<time_limit_use> time_limit_use_named(const std::string& word) {
    if (word == "false") return time_limit_use::none;
    if (word == "lower") return time_limit_use::lower;
    if (word == "upper") return time_limit_use::upper;
    return std::nullopt;
}

void read_problem(package& p, bool multi_pass) {
    const std::string file = p.dir + "/problem.yaml";
    // A missing file is accepted and leaves `p` as it came in, unlike the test manifest and
    // `submissions.yaml`, whose absence is an error.
    if (!fs::exists(file)) return;  // limits fall back to the defaults
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    yaml::mapping_reader keys(doc, file);
    const yaml::node* name = keys.take("name");
    const yaml::node* type = keys.take("type");
    const yaml::node* validation = keys.take("validation");
    const yaml::node* limits = keys.take("limits");
    const yaml::node* constants = keys.take("constants");
    take_unused(keys, unused_problem_keys);
    keys.finish();
    // A name that is not a single value, such as a mapping, is accepted and leaves the title
    // empty, since the title takes no part in the checks here.
    if (name) p.title = name->is_scalar() ? name->text : "";
    // The type must be read before `validation`, whose `score` word is accepted only if
    // `p.scoring.on` has already been set.
    if (type) read_type(p, *type, file, multi_pass);
    if (validation) {
        // Legacy: `custom interactive`, and `score` for a validator that grades rather than judges.
        const std::vector<std::string> mode = split_words(scalar(*validation, file, "validation"));
        if (std::find(mode.begin(), mode.end(), "score") != mode.end() && !p.scoring.on)
            fail(file, validation->line, "validation: " + validation->text + " grades submissions, which only a scoring "
                                         "problem does (type: scoring)");
        // Or-ed in, so a `validation` line without `interactive` does not undo what `type` said.
        // In the suite's own layout `read_tools` later replaces this flag according to whether a
        // judge is declared.
        p.interactive |= std::find(mode.begin(), mode.end(), "interactive") != mode.end();
        p.scoring.validator_scores = std::find(mode.begin(), mode.end(), "score") != mode.end();
    }
    if (limits) read_limits(p.lim, *limits, file);
    if (constants) p.constants = read_constants(*constants, file);
    // The legacy version keeps a fixed limit beside problem.yaml.
    if (!p.lim.time_limit_s && fs::exists(p.dir + "/.timelimit")) {
        yaml::node t;
        t.type = yaml::node::kind::scalar;
        t.line = 1;
        for (const auto& w : split_words(read_file(p.dir + "/.timelimit"))) t.text += w;
        p.lim.time_limit_s = number(t, p.dir + "/.timelimit", "the time limit", seconds_range);
    }
}

namespace {

// The manifest's self-tests and bound waivers, taken from its keys before any value is read.
struct self_check_keys {
    // One table supplies the key names, the `kind` strings and the size of `lists`, so index i
    // means the same kind everywhere. Its order also fixes the order in which `read_self_tests`
    // appends the lists to `self_tests`.
    static constexpr const char* kinds[] = {"invalid_input", "valid_output", "invalid_output"};
    const yaml::node* lists[std::size(kinds)] = {};  // by kind
    const yaml::node* bounds = nullptr;
    const yaml::node* waivers = nullptr;

    // The constructor has to run before the caller's `keys.finish()`, otherwise these keys would
    // be refused as unknown. It stores pointers to nodes and not their values, so the parsed
    // document must outlive this object.
    explicit self_check_keys(yaml::mapping_reader& keys) {
        for (std::size_t i = 0; i < std::size(kinds); ++i) lists[i] = keys.take(kinds[i]);
        bounds = keys.take("bounds");
        waivers = keys.take("waive_bounds");
    }
};

void read_self_test(package& p, const std::string& kind, const yaml::node& item, const std::string& file) {
    if (!item.is_mapping()) fail(file, item.line, "a self-test must be a mapping");
    yaml::mapping_reader keys(item, file);
    const yaml::node* name = keys.take("name");
    const yaml::node* purpose = keys.take("purpose");
    const yaml::node* line = keys.take("line");
    keys.finish();
    // The empty optional is the input line that the rejection must name; `item.line` is the
    // entry's own place in the manifest. The two are easily confused when fields are added to this
    // initialiser.
    self_test t{kind, "", "", std::nullopt, item.line};
    if (name) t.name = scalar(*name, file, "name");
    if (purpose) t.purpose = scalar(*purpose, file, "purpose");
    // Missing keys have left these strings empty, so this one condition covers absent, empty and
    // badly formed values together.
    if (!is_program_name(t.name) || t.purpose.empty()) fail(file, item.line, "a self-test needs a plain `name` and a `purpose`");
    if (line) {
        if (kind != "invalid_input") fail(file, line->line, "`line` is for invalid_input");
        t.line = static_cast<long>(number(*line, file, "line", size_range));
    }
    // Names need to be unique within a kind only, since each kind has its own folder under
    // `data/`: `invalid_input` and `valid_output` may both have a test called `01`.
    for (const auto& other : p.self_tests)
        if (other.kind == t.kind && other.name == t.name) fail(file, item.line, "duplicate self-test `" + t.name + "`");
    p.self_tests.push_back(std::move(t));
}

void read_waiver(package& p, const yaml::node& item, const std::string& file) {
    if (!item.is_mapping()) fail(file, item.line, "a waiver must be a mapping");
    yaml::mapping_reader keys(item, file);
    const yaml::node* bound = keys.take("bound");
    const yaml::node* end = keys.take("end");
    const yaml::node* reason = keys.take("reason");
    keys.finish();
    bound_waiver w;
    w.line = item.line;
    if (bound) w.bound = scalar(*bound, file, "bound");
    if (end) w.end = scalar(*end, file, "end");
    if (reason) w.reason = scalar(*reason, file, "reason");
    // Keys that were not given are still empty strings here, so one test catches both missing and
    // empty values. `end` is compared with the two exact words, so `Low` is refused.
    if (w.bound.empty() || (w.end != "low" && w.end != "high") || w.reason.empty())
        fail(file, item.line, "a waiver needs `bound`, `end` (low or high) and a `reason`");
    p.waivers.push_back(std::move(w));
}

// Every entry needs a name and a purpose or reason.
void read_self_tests(package& p, const self_check_keys& checks, const std::string& file) {
    for (std::size_t i = 0; i < std::size(checks.kinds); ++i) {
        const std::string kind = checks.kinds[i];
        const yaml::node* list = checks.lists[i];
        // An absent list means no self-tests of that kind. For a `generators.yaml` package all
        // three are absent at this point, because `read_generators_yaml` refuses them, and this
        // function then reads the bounds and waivers alone.
        if (!list) continue;
        if (!list->is_sequence()) fail(file, list->line, kind + " must be a list");
        for (const auto& item : list->items) read_self_test(p, kind, item, file);
    }
    if (const yaml::node* map = checks.bounds) {
        if (!map->is_mapping()) fail(file, map->line, "bounds must be a mapping: bound: [lo, hi]");
        for (const auto& [name, range] : map->fields) {
            if (!range.is_sequence() || range.items.size() != 2) fail(file, range.line, "bound `" + name + "`: expected [lo, hi]");
            declared_bound b{name, std::nullopt, std::nullopt, range.line};
            // An integer, or a word for an end that depends on the input.
            auto end = [&](const yaml::node& n) -> std::optional<std::int64_t> {
                const std::string s = scalar(n, file, "a bound's end");
                std::int64_t v = 0;
                const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                // The whole text must be an integer for the end to be set: `10` gives 10, while
                // `n` and `2n` both give an unset end, the second because characters remain after
                // the 2.
                if (ec == std::errc() && ptr == s.data() + s.size()) return v;
                return std::nullopt;
            };
            b.lo = end(range.items[0]), b.hi = end(range.items[1]);
            p.bounds.push_back(std::move(b));
        }
    }
    if (const yaml::node* list = checks.waivers) {
        if (!list->is_sequence()) fail(file, list->line, "waive_bounds must be a list");
        for (const auto& item : list->items) read_waiver(p, item, file);
    }
}

// Appends one entry of `tests.yaml`. The entry is built in a local and pushed at the very end,
// after all its checks, so the duplicate search sees the earlier tests alone.
void read_test(package& p, const yaml::node& item, const std::string& file) {
    if (!item.is_mapping()) fail(file, item.line, "a test must be a mapping");
    yaml::mapping_reader keys(item, file);
    const yaml::node* name = keys.take("name");
    const yaml::node* generate = keys.take("generate");
    const yaml::node* purpose = keys.take("purpose");
    const yaml::node* size = keys.take("size");
    const yaml::node* targets = keys.take("targets");
    const yaml::node* args = keys.take("args");
    keys.finish();
    test_case t;
    t.line = item.line;
    if (!name) fail(file, item.line, "a test needs a `name`");
    t.name = scalar(*name, file, "name");
    // A name is a path in the package and a line in the checksum and answer-key lists.
    if (t.name.find("..") != std::string::npos || t.name.empty() || t.name[0] == '/' || !support::plain_text(t.name) ||
        t.name.find_first_of("\t\n") != std::string::npos)
        fail(file, item.line, "bad test name `" + support::printable(t.name) + "`");
    if (p.find_test(t.name)) fail(file, item.line, "duplicate test `" + t.name + "`");
    if (generate) {
        // Without this key the vector stays empty, which marks a committed test. With it, at least
        // one word is required, because the next check reads the first word as the generator's
        // name.
        t.generate = words(*generate, file, "generate");
        if (t.generate.empty()) fail(file, generate->line, "generate: no command");
        // Called for its check alone; the returned name is not needed. The remaining words are
        // arguments and may contain slashes.
        program(t.generate[0], file, generate->line, "generate:");
    }
    if (purpose) {
        t.purpose = scalar(*purpose, file, "purpose");
        if (!support::plain_text(t.purpose))
            fail(file, purpose->line, "purpose must be UTF-8 text without control characters, a byte-order mark or NUL");
    }
    if (size) t.size = number(*size, file, "size", size_range);
    if (targets) t.targets = words(*targets, file, "targets");
    if (args) t.args = words(*args, file, "args");
    p.tests.push_back(std::move(t));
}

// The deliverables of the suite's layout and several_answers, from a manifest's keys.
void read_tools(package& p, const std::string& file, const yaml::node& doc, const yaml::node* main, const yaml::node* validator,
                const yaml::node* checker, const yaml::node* judge, const yaml::node* several_answers) {
    // An absent key gives an empty string, while a key that is present must hold a valid program
    // name and so cannot be empty. The checks below can therefore treat empty as meaning not
    // declared.
    auto tool = [&](const yaml::node* n, const char* what) {
        return n ? program(scalar(*n, file, what), file, n->line, what) : std::string();
    };
    p.main = tool(main, "main");
    p.validator = tool(validator, "validator");
    p.output_validator = tool(checker, "checker");
    p.judge = tool(judge, "judge");
    if (p.main.empty()) fail(file, doc.line, "`main` is missing");
    // The two emptiness tests are equal when both programs are given and when neither is, so one
    // comparison refuses both cases.
    if (p.judge.empty() == p.output_validator.empty()) fail(file, doc.line, "exactly one of `checker` and `judge` is needed");
    // A plain assignment, not an or: from here on the declared tools decide whether the task is
    // interactive, whatever `read_problem` recorded earlier.
    p.interactive = !p.judge.empty();
    if (several_answers) {
        const std::string v = scalar(*several_answers, file, "several_answers");
        if (v != "true" && v != "false") fail(file, several_answers->line, "several_answers is true or false");
        p.several_answers = v == "true";
    }
}

// Reads the former manifest format. Its tests go through `read_test` and its self-tests come from
// lists beside them, whereas `read_generators_yaml` derives both from the cases. `tools` and
// `bounds` keys share the same readers in either format.
void read_tests(package& p) {
    const std::string file = p.dir + "/tests.yaml";
    if (!fs::exists(file)) throw std::runtime_error(file + ": no test manifest");
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    yaml::mapping_reader keys(doc, file);
    const yaml::node* main = keys.take("main");
    const yaml::node* validator = keys.take("validator");
    const yaml::node* checker = keys.take("checker");
    const yaml::node* judge = keys.take("judge");
    const yaml::node* several_answers = keys.take("several_answers");
    const yaml::node* tests = keys.take("tests");
    const self_check_keys checks(keys);
    keys.finish();
    read_tools(p, file, doc, main, validator, checker, judge, several_answers);
    if (!tests || !tests->is_sequence()) fail(file, doc.line, "`tests` must be a list");
    for (const auto& item : tests->items) read_test(p, item, file);
    if (p.tests.empty()) fail(file, tests->line, "no tests");
    read_self_tests(p, checks, file);
}

// The suite's notes on the cases of one folder of generators.yaml (its `suite:` key), checked.
void read_case_notes(const yaml::node& folder, const std::string& path, const manifest& m, const std::string& file,
                     std::map<std::string, const yaml::node*>& notes) {
    const std::string prefix = path.empty() ? "" : path + "/";
    // At the top level, where `path` is empty, `suite` holds the deliverables and not case notes,
    // so it is skipped here and left to `read_generators_yaml`.
    if (const yaml::node* own = path.empty() ? nullptr : folder.find("suite")) {
        if (!own->is_mapping()) fail(file, own->line, "a group's `suite` maps its case names to their notes");
        for (const auto& [name, v] : own->fields) {
            // Notes use the case's short name, and the prefix turns it into the full path: `small`
            // in group `secret` must match the case `secret/small`. Without this check a note with
            // a misspelt name would be ignored silently.
            if (std::none_of(m.cases.begin(), m.cases.end(), [&](const manifest_case& c) { return c.path == prefix + name; }))
                fail(file, v.line, "notes on `" + prefix + name + "`, which is no case of the group");
            // The map keeps pointers into the parsed tree, so the document passed in must stay
            // alive and unchanged until the notes have been used.
            notes[prefix + name] = &v;
        }
    }
    // A child mapping with a `data` key of its own is a group and is descended into with its name
    // added to the path; other children are left alone, as they can hold no group notes.
    if (const yaml::node* data = folder.find("data"); data && data->is_mapping())
        for (const auto& [name, v] : data->fields)
            if (v.is_mapping() && v.find("data")) read_case_notes(v, prefix + name, m, file, notes);
}

// One case of the manifest as a test or a self-test, with its notes.
void read_case(package& p, const manifest_case& c, const yaml::node* note, const std::string& file) {
    // The first part of the path decides what the case becomes: `invalid_input/zero` is a
    // self-test named `zero`, while `secret/zero` is an ordinary test that keeps its full path as
    // its name.
    const std::string kind = c.path.substr(0, c.path.find('/'));
    const bool self = kind == "invalid_input" || kind == "valid_output" || kind == "invalid_output";
    // A case using copied files, inline files or a seed has no counterpart in `test_case`, so it
    // is refused rather than loaded in part. A self-test must in addition be a committed file,
    // because `self_test` has no field for a command.
    if (!c.copy.empty() || !c.files.empty() || c.seeded || (self && !c.kept))
        fail(file, c.line, c.path + ": a test of the suite's layout is a command of the bin folder or a committed file" +
                               std::string(self ? " (a self-test: committed)" : ""));
    // An empty mapping stands in for absent notes, so a case without notes takes the same route as
    // one with them. It has to live as long as `n`, which may refer to it.
    yaml::node none;
    none.type = yaml::node::kind::mapping;
    const yaml::node& n = note ? *note : none;
    if (!n.is_mapping()) fail(file, n.line, c.path + ": notes are a mapping");
    yaml::mapping_reader keys(n, file);
    const yaml::node* purpose = keys.take("purpose");
    const yaml::node* size = keys.take("size");
    const yaml::node* targets = keys.take("targets");
    const yaml::node* args = keys.take("args");
    const yaml::node* line = keys.take("line");
    keys.finish();
    const std::string text = purpose ? scalar(*purpose, file, "purpose") : "";
    if (purpose && !support::plain_text(text))
        fail(file, purpose->line, "purpose must be UTF-8 text without control characters, a byte-order mark or NUL");
    if (self) {
        if (text.empty()) fail(file, c.line, c.path + ": a self-test needs a `purpose` in its group's notes");
        // These keys belong to `test_case` and have no place in a self-test, so they are refused
        // rather than dropped. `line` is judged separately below, by kind.
        if (size || targets || args) fail(file, n.line, c.path + ": a self-test's notes are its purpose and (invalid_input) line");
        self_test t{kind, c.path.substr(kind.size() + 1), text, std::nullopt, c.line};
        if (line) {
            if (kind != "invalid_input") fail(file, line->line, "`line` is for invalid_input");
            t.line = static_cast<long>(number(*line, file, "line", size_range));
        }
        p.self_tests.push_back(std::move(t));
        return;
    }
    if (line) fail(file, line->line, "`line` is for invalid_input");
    // Ordinary tests start here; self-tests have already returned. The purpose is optional for
    // these, unlike for a self-test.
    test_case t;
    t.name = c.path;
    t.line = c.line;
    t.purpose = text;
    // A committed case leaves `generate` empty, the same mark that `read_test` uses. Otherwise the
    // first word of the command must be a bare program name.
    if (!c.kept) {
        t.generate = c.command;
        program(t.generate[0], file, c.line, "generate:");
    }
    if (size) t.size = number(*size, file, "size", size_range);
    if (targets) t.targets = words(*targets, file, "targets");
    if (args) t.args = words(*args, file, "args");
    p.tests.push_back(std::move(t));
}

// The suite's layout with generators/generators.yaml: the cases read by the format's manifest
// reader, the deliverables and the proofs' keys under the top-level `suite:`, each case's notes
// under its group's `suite:`.
void read_generators_yaml(package& p) {
    const std::string file = p.dir + "/generators/generators.yaml";
    // The file is read twice: the manifest reader yields the resolved cases and groups, and the
    // plain parse below gives access to the `suite` keys.
    const manifest m = read_manifest(p.dir, "");
    const yaml::node doc = yaml::parse_file(file);
    const yaml::node* own = doc.is_mapping() ? doc.find("suite") : nullptr;
    if (!own || !own->is_mapping()) fail(file, doc.line, "`suite:` names the deliverables (main, validator, checker or judge)");
    yaml::mapping_reader keys(*own, file);
    const yaml::node* main = keys.take("main");
    const yaml::node* validator = keys.take("validator");
    const yaml::node* checker = keys.take("checker");
    const yaml::node* judge = keys.take("judge");
    const yaml::node* several_answers = keys.take("several_answers");
    const self_check_keys checks(keys);
    keys.finish();
    // This layout states self-tests as cases, so lists of them under `suite` would be a second
    // source. The keys are still taken above so that this message appears instead of one about an
    // unknown key.
    for (const yaml::node* list : checks.lists)
        if (list) fail(file, list->line, "self-tests are the cases of the data groups invalid_input, valid_output and invalid_output");
    read_tools(p, file, *own, main, validator, checker, judge, several_answers);
    for (const auto& g : m.groups)
        if (!g.include.empty() || g.test_group)
            fail(file, g.line, (g.path.empty() ? std::string("data") : g.path) + ": `include` and `test_group.yaml` are for packages in the open format");
    std::map<std::string, const yaml::node*> notes;
    read_case_notes(doc, "", m, file, notes);
    // `doc` is a local of this function, so the note pointers remain valid throughout the loop.
    // The count is checked first because `notes[...]` would otherwise insert an empty entry for a
    // case without notes.
    for (const auto& c : m.cases) read_case(p, c, notes.count(c.path) ? notes[c.path] : nullptr, file);
    // Self-test cases went to `self_tests`, so a manifest made up of nothing else is refused here
    // too.
    if (p.tests.empty()) fail(file, doc.line, "no tests");
    read_self_tests(p, checks, file);
}

std::set<verdict> verdicts(const yaml::node& n, const std::string& file) {
    std::set<verdict> out;
    for (const auto& w : words(n, file, "a verdict list")) {
        auto v = parse_verdict(w);
        // `JE` is a verdict the parser knows, but a submission cannot be expected to produce it,
        // so it is refused with the same message as an unknown word.
        if (!v || *v == verdict::JE) fail(file, n.line, "unknown verdict `" + w + "`");
        out.insert(*v);
    }
    return out;
}

void read_submissions(package& p) {
    const std::string file = p.dir + "/submissions.yaml";
    if (!fs::exists(file)) throw std::runtime_error(file + ": no expected verdicts");
    const yaml::node doc = yaml::parse_file(file);
    if (!doc.is_mapping()) fail(file, doc.line, "expected a mapping");
    for (const auto& [name, body] : doc.fields) {
        if (!body.is_mapping()) fail(file, body.line, name + ": expected {permitted: [...], required: [...]}");
        // The key is the solution's name and must be a bare file name, since it stands for a
        // program of the bin folder.
        program(name, file, body.line, "solution");
        yaml::mapping_reader keys(body, file);
        const yaml::node* permitted = keys.take("permitted");
        const yaml::node* required = keys.take("required");
        const yaml::node* role = keys.take("role");
        const yaml::node* use = keys.take("use_for_time_limit");
        take_unused(keys, unused_solution_keys);
        keys.finish();
        expectation e;
        e.line = body.line;
        // With no `permitted` key, all verdicts a list may name are allowed except any beyond
        // these five, so such an entry restricts nothing unless `required` does.
        e.permitted = {verdict::AC, verdict::WA, verdict::TLE, verdict::MLE, verdict::RTE};
        if (permitted) e.permitted = verdicts(*permitted, file);
        if (required) e.required = verdicts(*required, file);
        if (role) e.role = scalar(*role, file, "role");
        if (use) {
            const auto u = time_limit_use_named(scalar(*use, file, "use_for_time_limit"));
            if (!u) fail(file, use->line, "use_for_time_limit is false, lower or upper");
            e.use = *u;
        }
        // Only an explicit empty list gets here, because the default above is not empty. No run
        // could satisfy it, as each test's verdict must be in the set.
        if (e.permitted.empty()) fail(file, body.line, name + ": empty permitted set");
        p.solutions.emplace_back(name, std::move(e));
    }
    if (p.solutions.empty()) fail(file, doc.line, "no solutions");
}

}  // namespace

package load_package(const std::string& dir, const std::string& task) {
    package p;
    p.dir = dir;
    // A path names its task by its folder: <task>/package, or (a contest's problem) <task> itself.
    const fs::path folder = fs::absolute(dir).lexically_normal();
    // A bare name is kept as it is. For a path, `x/overlap/package` gives `overlap` and
    // `contest/a` gives `a`; the path is made absolute and normalised first so that a relative one
    // such as `.` still has a folder name.
    p.task = task.find('/') == std::string::npos ? task
             : folder.filename() == "package"   ? folder.parent_path().filename().string()
                                                 : folder.filename().string();
    if (p.task.empty() || p.task == "package") p.task = fs::path(dir).filename().string();
    // The second argument keeps its default of false, so `type: multi-pass` is refused for
    // packages loaded this way.
    read_problem(p);
    // Scores come from an exported package's groups; a manifest of this repository has none.
    if (p.scoring.on) fail(p.dir + "/problem.yaml", 1, "type: scoring is read in packages in the open format only");
    // The tests: generators/generators.yaml, or the former tests.yaml (tools/tests_to_generators.py
    // converts it); never both, so that neither is a stale copy.
    const bool generators_yaml = fs::exists(p.dir + "/generators/generators.yaml");
    if (generators_yaml && fs::exists(p.dir + "/tests.yaml"))
        throw std::runtime_error(p.dir + ": tests.yaml and generators/generators.yaml both declare the tests; convert "
                                 "tests.yaml with tools/tests_to_generators.py");
    if (generators_yaml) read_generators_yaml(p);
    else read_tests(p);
    // Targets name solutions that are not known while the tests are being read, so the loop that
    // checks them has to come after this call.
    read_submissions(p);
    // Target errors are reported with the test's own line, so the file name must be that of the
    // manifest the tests came from.
    const std::string manifest_file = p.dir + (generators_yaml ? "/generators/generators.yaml" : "/tests.yaml");
    for (const auto& t : p.tests)
        for (const auto& target : t.targets)
            if (!p.find_solution(target))
                fail(manifest_file, t.line, t.name + ": target `" + target + "` is not in submissions.yaml");
    return p;
}

}  // namespace suite
