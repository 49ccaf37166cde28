// `suite generate`: generator output (run twice: it must be deterministic), the input validator
// on every test with its bounds record, the main solution's answers, checksums.txt, and the
// validator's and checker's proofs (suite/generation/selfcheck.hpp: bounds table, mutants, self-tests). An answer is rewritten unless
// its recorded key (input, main solution binary and arguments) still holds; each test's files
// are renamed into place before their key is recorded, so an interrupted run never leaves an
// answer that the next one would keep. Cost: two generator runs per test, one main run per
// changed test, and a SHA-256 pass over the data.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "suite/building/build.hpp"
#include "suite/cli/commands.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"
#include "suite/generation/validate_and_answer.hpp"
#include "suite/generation/from_manifest.hpp"
#include "suite/generation/selfcheck.hpp"
#include "support/sha256.hpp"
#include "support/process.hpp"
#include "support/threads.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/package/yaml.hpp"

namespace suite {

using support::process_outcome;
using support::read_file;
using support::run_limited;
using support::write_file;

namespace fs = std::filesystem;

namespace {

// Runs the generator of `t` into `dest`; throws on failure.
void run_generator(const options& o, const test_case& t, const std::string& dest, const run_settings& s) {
    std::vector<std::string> args(t.generate.begin() + 1, t.generate.end());
    const std::string program = o.bin + "/" + t.generate[0];
    const scratch_guard scratch{make_scratch(s.work, "generator")};
    const process_outcome r =
        run_limited(program, args, "/dev/null", dest, confined(s.generator_limits(), program, scratch.dir + "/own"));
    if (!r.exited(0)) throw std::runtime_error(t.name + ": generator " + r.describe() + ": " + first_line(r.err));
}

// Which main solution wrote each answer: "<test>\t<key>" lines in data/answer-keys.tsv, beside
// the data so that it describes the files actually there (whichever build wrote them).
class answer_keys {
public:
    explicit answer_keys(const package& p) : path_(p.dir + "/data/answer-keys.tsv") {
        std::istringstream in(read_file(path_));
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos) keys_[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    bool holds(const std::string& test, const std::string& key) const {
        const auto it = keys_.find(test);
        return it != keys_.end() && it->second == key;
    }
    void set(const std::string& test, const std::string& key) {
        if (key.empty()) keys_.erase(test);
        else keys_[test] = key;
        std::string text;
        for (const auto& [t, k] : keys_) text += t + "\t" + k + "\n";
        support::replace_file(path_, text);
    }

private:
    std::string path_;
    std::map<std::string, std::string> keys_;
};

// "<file digest>  data/<name>" lines, as sha256sum writes them.
std::string checksum_lines(const package& p) {
    std::string out;
    for (const auto& t : p.tests) {
        if (t.generate.empty()) continue;
        for (const auto& path : {p.input(t), p.answer(t)})
            out += support::sha256(read_file(path)) + "  " + fs::path(path).lexically_relative(p.dir).generic_string() + "\n";
    }
    return out;
}

// Checks the data against checksums.txt (written when absent or when asked); the differing
// files, one a line, or empty.
std::string check_checksums(const package& p, bool rewrite) {
    const std::string file = p.dir + "/checksums.txt";
    const std::string now = checksum_lines(p);
    if (rewrite || !fs::exists(file)) {
        support::replace_file(file, now);
        return "";
    }
    std::map<std::string, std::string> want, got;
    for (auto* m : {&want, &got}) {
        std::istringstream in(m == &want ? read_file(file) : now);
        for (std::string sum, path; in >> sum >> path;) (*m)[path] = sum;
    }
    std::string diff;
    for (const auto& [path, sum] : got)
        if (!want.count(path)) diff += "  " + path + ": not in checksums.txt\n";
        else if (want[path] != sum) diff += "  " + path + ": differs from checksums.txt\n";
    for (const auto& [path, sum] : want)
        if (!got.count(path)) diff += "  " + path + ": in checksums.txt but not generated\n";
    return diff;
}

}  // namespace

namespace {

// One package: every test's input checked and its answer brought up to date.
void generate_task(const options& o, const std::string& task, const std::string& scratch) {
    const package p = load_package(package_dir(o.root, task), task);
    const run_settings s = settings_for(p, o.bin, scratch);
    // The main solution is part of every answer's key: another binary (or other arguments)
    // means every answer is written again.
    if (!p.interactive && !fs::is_regular_file(o.bin + "/" + p.main))
        throw std::runtime_error("main solution " + p.main + " is not built in " + o.bin);
    const std::string main_key = p.interactive ? "judge" : support::sha256(read_file(o.bin + "/" + p.main));
    answer_keys keys(p);
    int made = 0, kept = 0;
    std::vector<std::pair<std::string, std::string>> records;  // each test's bounds record
    for (const auto& t : p.tests) {
        if (stop_signal()) return;
        const std::string in = p.input(t), ans = p.answer(t);
        const std::string new_in = in + ".new", new_ans = ans + ".new";
        fs::create_directories(fs::path(in).parent_path());
        std::string text;
        if (t.generate.empty()) {
            if (!fs::is_regular_file(in)) throw std::runtime_error(t.name + ": no generate command and no committed " + in);
            text = read_file(in);
        } else {
            const std::string again = scratch + "/again.in";
            run_generator(o, t, new_in, s);
            run_generator(o, t, again, s);
            text = read_file(new_in);
            const bool same = text == read_file(again);
            fs::remove(again);
            if (!same) {
                fs::remove(new_in);
                throw std::runtime_error(t.name + ": generator is not deterministic (two runs of `" + t.generate[0] +
                                         " ...` differ)");
            }
        }
        const bool in_changed = !t.generate.empty() && (!fs::is_regular_file(in) || read_file(in) != text);
        const std::string candidate = in_changed ? new_in : in;
        validate_input(p, o.bin, candidate, s, t.name, &records.emplace_back(t.name, "").second, t.input_args);
        const std::string key = support::sha256(support::sha256(text) + "\n" + p.main + "\n" + main_key);
        if (!in_changed && fs::is_regular_file(ans) && keys.holds(t.name, key)) {
            if (!t.generate.empty()) fs::remove(new_in);
            ++kept;
        } else {
            write_answer(p, o.bin, candidate, new_ans, s, t.name);
            keys.set(t.name, "");  // from here until both files are in place, no answer is trusted
            if (in_changed) fs::rename(new_in, in);
            else if (!t.generate.empty()) fs::remove(new_in);
            fs::rename(new_ans, ans);
            keys.set(t.name, key);
            ++made;
        }
        if (o.progress) std::fprintf(stderr, "\r\033[K%s: %s", task.c_str(), t.name.c_str());
    }
    if (o.progress) std::fprintf(stderr, "\r\033[K");
    const std::string diff = check_checksums(p, o.write_checksums);
    std::cout << task << ": " << p.tests.size() << " tests valid, " << made << " answers written, " << kept << " unchanged\n";
    if (!diff.empty())
        throw std::runtime_error("the data differs from checksums.txt (after a deliberate change, rerun with "
                                 "--write-checksums):\n" + diff.substr(0, diff.size() - 1));
    const selfcheck_result r = check_package(p, o.bin, s, records);
    print_selfcheck(std::cout, task, r);
    fs::create_directories(o.out + "/selfcheck");
    support::replace_file(selfcheck_path(o.out, task), selfcheck_json(r).dump(1) + "\n");
    if (!r.errors.empty())
        throw std::runtime_error(std::to_string(r.errors.size()) + " self-check error(s): the validator or checker " +
                                 "does not do what its tests say (above)");
}

}  // namespace

namespace {

// A package folder's name, also when given as `.` or `pkg/`.
std::string package_name(const std::string& dir) {
    const fs::path d = fs::path(dir).lexically_normal();
    return d.filename().string().empty() ? d.parent_path().filename().string() : d.filename().string();
}

// The self-tests of a package in the open format: what its self-test folders hold (where a
// manifest is, it made exactly these), one per input, in name order.
std::vector<self_test> self_tests_in(const std::string& dir) {
    std::vector<self_test> out;
    for (const char* kind : {"invalid_input", "valid_output", "invalid_output"}) {
        const fs::path folder = fs::path(dir) / "data" / kind;
        if (!fs::is_directory(folder)) continue;
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().extension() == ".in" && fs::is_regular_file(e.path()))
                names.push_back(fs::path(e.path()).replace_extension().lexically_relative(folder).generic_string());
        std::sort(names.begin(), names.end());
        const char* purpose = std::string_view(kind) == "valid_output" ? "must be accepted" : "must be rejected";
        for (auto& n : names) out.push_back({kind, std::move(n), purpose, std::nullopt, 0});
    }
    return out;
}

// Each test's bounds record from the input validator, `jobs` runs at a time; an invalid test is
// an error in `errors`.
std::vector<std::pair<std::string, std::string>> bounds_records(const package& p, const std::string& bin,
                                                                const run_settings& s, int jobs,
                                                                std::vector<std::string>& errors) {
    std::vector<std::pair<std::string, std::string>> records(p.tests.size());
    std::vector<std::string> why(p.tests.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < p.tests.size();) {
            const test_case& t = p.tests[i];
            records[i].first = t.name;
            try {
                validate_input(p, bin, p.input(t), s, t.name, &records[i].second, t.input_args);
            } catch (const std::exception& e) {
                why[i] = e.what();
            }
        }
    };
    support::on_threads(jobs, work);
    for (auto& w : why)
        if (!w.empty()) errors.push_back(std::move(w));
    return records;
}

// generate's proofs on a package in the open format (selfcheck.hpp): the bounds its tests reach
// and the mutants one past each, where its input validator records bounds, and its self-test
// folders. Printed on `out`; the number of errors.
std::size_t prove_exported(const options& o, const std::string& dir, const std::string& scratch, std::ostream& out) {
    const std::string task = package_name(dir), bin = o.out + "/exported/" + task;
    package p = load_exported(dir);
    p.self_tests = self_tests_in(dir);
    // Only what the proofs run is built: the input validator and the output validator or judge.
    package needed = p;
    needed.programs.clear();
    for (const auto& prog : p.programs)
        if (prog.name == p.validator || prog.name == p.output_validator || prog.name == p.judge) needed.programs.push_back(prog);
    std::string warnings;
    build_exported(needed, bin, std::max(1, o.jobs), warnings);
    const run_settings s = settings_for(p, bin, scratch);
    std::vector<std::string> invalid;
    std::vector<std::pair<std::string, std::string>> records;
    if (!p.validator.empty()) records = bounds_records(p, bin, s, std::max(1, o.jobs), invalid);
    const bool recorded = std::any_of(records.begin(), records.end(), [](const auto& r) { return !r.second.empty(); });
    if (p.validator.empty())
        out << task << ": no input validator the suite runs: no bounds table and no mutants\n";
    else if (!recorded && !p.tests.empty())
        out << task << ": input validator " << p.validator << " records no bounds (a validator on the toolkit's strict "
            << "reader, toolkit/strict_input.hpp, records them): no bounds table and no mutants\n";
    selfcheck_result r = check_package(p, bin, s, records, false);
    r.errors.insert(r.errors.begin(), invalid.begin(), invalid.end());
    print_selfcheck(out, task, r);
    fs::create_directories(o.out + "/selfcheck");
    support::replace_file(selfcheck_path(o.out, task), selfcheck_json(r).dump(1) + "\n");
    return r.errors.size();
}

}  // namespace

void generate_from_manifest(const options& o, const std::string& dir, const std::string& scratch, const char* who,
                            bool prove) {
    const std::string task = package_name(dir);
    generation_options g;
    g.bin = o.out + "/exported/" + task;
    g.work = scratch;
    // Keyed by the package's place, outside the package: data/ holds only what the manifest makes.
    g.cache = o.out + "/generated/" + task + "-" + support::sha256(fs::absolute(dir).lexically_normal().string()).substr(0, 12) + ".tsv";
    g.jobs = std::max(1, o.jobs);
    g.check_deterministic = o.check_deterministic;
    g.stopped = [] { return stop_signal() != 0; };
    std::ostringstream log;
    const generation_result r = generate_data(dir, g, log);
    std::size_t proof_errors = 0;
    if (prove && !r.errors && !r.not_reached) try {
            proof_errors = prove_exported(o, dir, scratch, log);
        } catch (const std::runtime_error& e) {
            // What the manifest did not make (reported above) can keep the package from being read.
            log << task << ": the validators' proofs not run: " << e.what() << "\n";
        }
    std::cout << log.str();
    std::cout << who << ": " << task << ": " << (r.made + r.kept + r.errors + r.not_reached) << " cases: ";
    if (r.made == 0 && r.errors == 0 && r.not_reached == 0) std::cout << "all up to date, nothing generated";
    else std::cout << r.made << " generated, " << r.kept << " up to date";
    if (r.errors) std::cout << ", " << r.errors << " failed";
    if (r.not_reached) std::cout << ", " << r.not_reached << " not started (stopped)";
    if (r.stray) std::cout << "; " << r.stray << " file(s) in data/ not from the manifest";
    std::cout << std::endl;
    if (r.errors) throw std::runtime_error(std::to_string(r.errors) + " case(s) failed (above)");
    if (r.not_reached) throw std::runtime_error("stopped before every case was made");
    if (proof_errors) throw std::runtime_error(std::to_string(proof_errors) + " self-check error(s): the validator or " +
                                               "output validator does not do what the tests say (above)");
}

namespace {

// Whether problem.yaml's `type` (a word or a list) names `scoring`.
bool is_scoring_package(const std::string& dir) {
    const yaml::node doc = yaml::parse_file(dir + "/problem.yaml");
    const yaml::node* type = doc.find("type");
    if (!type) return false;
    if (type->is_scalar()) return type->text == "scoring";
    return std::any_of(type->items.begin(), type->items.end(), [](const yaml::node& n) { return n.is_scalar() && n.text == "scoring"; });
}

// The group a test is scored in: a 2025-09 test data group (or secret, or sample), a legacy folder.
std::string scored_group(const package& p, const std::string& test) {
    if (p.scoring.legacy) return fs::path(test).parent_path().generic_string();
    std::string group = test.substr(0, test.find('/'));
    for (const auto& g : p.scoring.groups)
        if (test.rfind(g.name + "/", 0) == 0 && g.name.size() > group.size()) group = g.name;
    return group;
}

// A scoring package's proofs, group by group: every test through the input validator with its
// group's arguments (and its bounds record), each group's bounds table, the mutants of its tests
// validated with those arguments, the self-tests; into <out>/selfcheck/<task>.json as for the
// suite's own packages.
void prove_scoring_package(const options& o, const std::string& dir, const std::string& scratch) {
    package p = load_exported(dir);
    const std::string bin = o.out + "/exported/" + p.task;
    std::string warnings;
    build_exported(p, bin, std::max(1, o.jobs), warnings);
    if (p.validator.empty()) {
        std::cout << p.task << ": no input validator the suite can run; no proofs by group\n";
        return;
    }
    const run_settings s = settings_for(p, bin, scratch);
    std::vector<std::pair<std::string, std::string>> records;
    std::vector<std::string> invalid;
    for (const auto& t : p.tests) {
        if (stop_signal()) return;
        try {
            std::string record;
            validate_input(p, bin, p.input(t), s, t.name, &record, t.input_args);
            // The samples score nothing: their ranges are no group's to reach.
            if (t.name.rfind("sample/", 0) != 0) records.emplace_back(t.name, record);
        } catch (const std::exception& e) {
            invalid.push_back(e.what());
        }
    }
    const selfcheck_result r = check_package(p, bin, s, records, false, [&](const std::string& t) { return scored_group(p, t); });
    std::cout << p.task << ": " << p.tests.size() - invalid.size() << " of " << p.tests.size()
              << " tests valid with their group's validator arguments\n";
    for (const auto& why : invalid) std::cout << "  ERROR: " << why << "\n";
    print_selfcheck(std::cout, p.task, r);
    fs::create_directories(o.out + "/selfcheck");
    support::replace_file(selfcheck_path(o.out, p.task), selfcheck_json(r).dump(1) + "\n");
    if (!invalid.empty() || !r.errors.empty())
        throw std::runtime_error(std::to_string(invalid.size() + r.errors.size()) + " error(s) in the proofs by group (above)");
}

}  // namespace

int cmd_generate(const options& o) {
    const stop_on_signals stopper;
    const std::string scratch = make_scratch(o.out + "/work", "generate");
    int status = 0;
    for (const auto& task : selected_tasks(o)) {
        if (stop_signal()) break;
        try {
            const std::string dir = package_dir(o.root, task);
            if (is_exported_package(dir)) {
                if (is_scoring_package(dir)) {  // proved group by group, with each group's arguments
                    if (has_manifest(dir)) generate_from_manifest(o, dir, scratch, "suite generate");
                    else std::cout << "suite generate: " << task << ": a package in the open format without generators/generators.yaml; its data/ is taken as it stands\n";
                    prove_scoring_package(o, dir, scratch);
                    continue;
                }
                if (has_manifest(dir)) {
                    generate_from_manifest(o, dir, scratch, "suite generate", true);
                    continue;
                }
                std::cout << "suite generate: " << task << ": a package in the open format without generators/generators.yaml; its data/ is taken as it stands\n";
                if (const std::size_t errors = prove_exported(o, dir, scratch, std::cout))
                    throw std::runtime_error(std::to_string(errors) + " self-check error(s) (above)");
                continue;
            }
            generate_task(o, task, scratch);
        } catch (const std::exception& e) {
            if (o.progress) std::fprintf(stderr, "\r\033[K");
            std::cerr << "suite generate: " << task << ": " << e.what() << "\n";
            status = 1;
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::remove(o.out + "/work", ec);  // only when no other invocation's scratch is in it
    if (stop_signal()) {
        std::cerr << "suite generate: interrupted by signal " << stop_signal() << "; the tests not reached keep their "
                  << "files, and answers not known to be current are rewritten next time\n";
        return 128 + stop_signal();
    }
    return status;
}

}  // namespace suite
