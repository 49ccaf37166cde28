// Generation from a manifest (see generation.hpp). Each case is keyed by the SHA-256 of its rule,
// the built generator and solution, the validator and the files its rule copies; the key and the
// digest of its files in data/ are recorded in the cache, so a case is remade only when either
// changed. A remade generated case runs its generator twice: the two must agree.
#include "suite/generation/from_manifest.hpp"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "suite/building/build.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/language.hpp"
#include "suite/package/yaml.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/launch.hpp"
#include "suite/package/manifest.hpp"
#include "suite/generation/validate_and_answer.hpp"
#include "suite/generation/selfcheck.hpp"
#include "support/files.hpp"
#include "support/sha256.hpp"
#include "support/threads.hpp"

namespace suite {

namespace fs = std::filesystem;
using support::read_file;
using support::sha256;

// Makes a package's data/ agree with its generator manifest. generate_data first has make_plan
// read the manifest, build the programs its rules name and digest them; the plan does not change
// after that, and the worker threads share it. A worker takes a case by its index, compares its
// key with the cache and, where needed, makes the files in a scratch folder, checks them there,
// moves them into data/ and records the new digest. Links for included cases, group files and the
// search for stray files follow once the threads are done, because they look at what data/ then
// holds.
bool has_manifest(const std::string& dir) { return fs::is_regular_file(fs::path(dir) / "generators" / "generators.yaml"); }

namespace {

// The test groups whose cases have no answer of their own to check against.
bool without_answer(const std::string& path) { return path.rfind("invalid_input/", 0) == 0; }
// The same prefix test as without_answer, used for another decision: there the answer is left out,
// here the validator's verdict is turned round. The slash in the prefix keeps a group such as
// `invalid_input_2/` out of both.
bool must_be_invalid(const std::string& path) { return path.rfind("invalid_input/", 0) == 0; }
// An output self-test's group ("valid_output", "invalid_output"), or "": its case brings its
// answer and output, and the output validator must accept or reject the output.
std::string output_self_test_kind(const std::string& path) {
    // Matching at position 0 keeps the two kinds apart: `invalid_output/a` contains
    // `valid_output/`, but not at its start, so it goes on to the second kind.
    for (const char* kind : {"valid_output", "invalid_output"})
        if (path.rfind(std::string(kind) + "/", 0) == 0) return kind;
    return "";
}

// Filled by make_plan and passed on as const to the code that makes cases, so the workers can read
// it without a lock. Lookups take two steps: a generator word or solution path gives a program
// name through program_of, and that name gives a digest through identity, which is filled for the
// programs picked for building.
struct plan {
    package p;  // the package, its generators and solutions among its programs
    manifest m;
    std::map<std::string, std::string> program_of;  // generator word or solution path -> program name
    std::map<std::string, std::string> identity;    // program name -> digest of what runs
    std::string validator_identity;
    std::string output_validator;           // built when an output self-test needs it
    std::string output_validator_identity;  // part of those cases' keys
};

// Hashes one line per identity file, its base name and its SHA-256, so the folder the programs are
// built in does not enter the digest, while the order of the files does. For a path without a
// slash, npos + 1 wraps to 0 and the whole string is the name.
std::string digest_of(const package& p, const std::string& bin, const std::string& name) {
    std::string all;
    for (const auto& f : identity_files(p, bin, name)) all += f.substr(f.rfind('/') + 1) + " " + support::sha256_file(f) + "\n";
    return sha256(all);
}

// A character other than a letter, a digit, `-` or `_` becomes `_`: `gen.py` with the prefix
// `generator-` gives `generator-gen_py`. The cast is needed because std::isalnum is undefined for
// a negative char.
std::string program_name(const std::string& prefix, const std::string& word) {
    std::string out = prefix;
    for (char c : word) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out;
}

// Adds the program that `word` (a command's first word) names to the plan, built into o.bin.
void add_generator(plan& pl, const std::string& dir, const generation_options& o, const std::string& word) {
    // Many cases may share a generator; it is added at its first use and so built once.
    if (pl.program_of.count(word)) return;
    fs::path source;
    if (const auto it = pl.m.generators.find(word); it != pl.m.generators.end()) {
        // Its files gathered into a folder of their own, built as a folder program; the folder is
        // named like the first file, its entry point.
        source = fs::path(o.bin) / "sources" / word / fs::path(it->second.front()).stem();
        // Clearing the word's whole folder keeps files of an earlier run out of the build, also
        // when the first file, and with it the name of the inner folder, has changed.
        fs::remove_all(source.parent_path());
        fs::create_directories(source);
        for (const auto& f : it->second) {
            const fs::path from = fs::path(dir) / "generators" / f;
            if (!fs::is_regular_file(from)) throw std::runtime_error("generator " + word + ": generators/" + f + " does not exist");
            fs::copy_file(from, source / fs::path(f).filename(), fs::copy_options::overwrite_existing);
        }
    } else {
        source = fs::path(dir) / "generators" / word;
        // A word containing `..` is refused with the message for a missing file even where such a
        // path exists, since it could lead out of generators/.
        if (word.find("..") != std::string::npos || !fs::exists(source))
            throw std::runtime_error("generators/" + word + " does not exist");
    }
    const detected d = detect_language(source.string());
    if (d.language.empty()) throw std::runtime_error("generators/" + word + ": " + d.reason);
    const std::string name = program_name("generator-", word);
    // Once it is among the package's programs, it is built and launched by name like the others.
    pl.p.programs.push_back({name, source.string(), d.language});
    pl.program_of[word] = name;
}

void add_solution(plan& pl, const std::string& dir, const std::string& path) {
    if (path.empty() || pl.program_of.count(path)) return;
    // The path starts with a slash that stands for the package folder. It has to go, because
    // joining an absolute path with `/` would throw `dir` away: `/submissions/a.cpp` becomes
    // `submissions/a.cpp` under `dir`.
    const fs::path source = fs::path(dir) / path.substr(1);
    // A solution that is already one of the package's programs is used under its existing name
    // instead of being built twice. fs::equivalent compares the files themselves, not the spelling
    // of the paths; the existence tests come first because it can fail on a missing file.
    for (const auto& prog : pl.p.programs)
        if (fs::exists(prog.source) && fs::exists(source) && fs::equivalent(prog.source, source)) {
            pl.program_of[path] = prog.name;
            return;
        }
    if (!fs::exists(source)) throw std::runtime_error("solution " + path + " does not exist");
    const detected d = detect_language(source.string());
    if (d.language.empty()) throw std::runtime_error("solution " + path + ": " + d.reason);
    const std::string name = program_name("solution-", path);
    pl.p.programs.push_back({name, source.string(), d.language});
    pl.program_of[path] = name;
}

// The order of the steps matters: the manifest needs the default solution from the loaded package,
// the cases decide which programs are added and built, and the digests are taken last because they
// describe what the build left in o.bin.
plan make_plan(const std::string& dir, const generation_options& o, std::ostream& log) {
    plan pl;
    pl.p = load_exported(dir, false);
    std::string default_solution;
    // The main solution is written as the manifest writes one, relative to the package with a
    // leading slash, which add_solution strips again.
    for (const auto& prog : pl.p.programs)
        if (prog.name == pl.p.main) default_solution = "/" + fs::relative(prog.source, dir).generic_string();
    pl.m = read_manifest(dir, default_solution);
    // The try block is the loop's body, so an error is reported with the manifest line and the
    // path of the case that caused it.
    for (const auto& c : pl.m.cases) try {
            if (!c.command.empty()) add_generator(pl, dir, o, c.command[0]);
            // A kept case brings its files, and interactive and multi-pass problems get an empty
            // answer file, so neither needs a solution built.
            if (!c.kept && !(pl.p.interactive || pl.p.multi_pass)) add_solution(pl, dir, c.solution);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(dir + "/generators/generators.yaml:" + std::to_string(c.line) + ": " + c.path + ": " + e.what());
        }
    // Only what generation runs is built: the validator, the generators, the solutions and,
    // for output self-tests, the output validator.
    std::set<std::string> wanted;
    if (!pl.p.validator.empty()) wanted.insert(pl.p.validator);
    // The assignment inside the insert also records the name in the plan. Without an output
    // self-test among the cases, output_validator stays empty and nothing is built for it.
    if (std::any_of(pl.m.cases.begin(), pl.m.cases.end(), [](const manifest_case& c) { return !output_self_test_kind(c.path).empty(); }))
        wanted.insert(pl.output_validator = pl.p.interactive ? pl.p.judge : pl.p.output_validator);
    for (const auto& [word, name] : pl.program_of) wanted.insert(name);
    package needed = pl.p;
    // The filter works on a copy: pl.p keeps its full list of programs for the lookups and runs
    // that follow.
    needed.programs.clear();
    for (const auto& prog : pl.p.programs)
        if (wanted.count(prog.name)) needed.programs.push_back(prog);
    std::string warnings;
    build_exported(needed, o.bin, o.jobs, warnings);
    if (!warnings.empty()) log << "compiler warnings:\n" << warnings;
    for (const auto& name : wanted) pl.identity[name] = digest_of(pl.p, o.bin, name);
    pl.validator_identity = pl.p.validator.empty() ? "" : pl.identity[pl.p.validator];
    if (!pl.output_validator.empty()) pl.output_validator_identity = pl.identity[pl.output_validator];
    return pl;
}

// A validator's arguments for a case (`key`: input_validator_args, keyed by validator or not, or
// output_validator_args): the nearest test_group.yaml the manifest writes above it that gives them.
std::vector<std::string> group_args(const plan& pl, const std::string& path, const char* key, const std::string& program) {
    // Climbs from the case to the root, nearest group first: for `secret/big/1` the folders tried
    // are `secret/big`, `secret` and the empty path, which is data/ itself.
    for (std::string folder = path;;) {
        const auto slash = folder.rfind('/');
        folder = slash == std::string::npos ? "" : folder.substr(0, slash);
        for (const auto& g : pl.m.groups)
            if (g.path == folder && g.test_group) {
                const yaml::node doc = yaml::parse(*g.test_group, "test_group.yaml of " + folder);
                if (const yaml::node* a = doc.find(key)) {
                    // The value is either the arguments themselves or a mapping from program name
                    // to arguments. A scalar is split into words; the items of a list are taken
                    // whole, so an argument with a space in it needs the list form.
                    const yaml::node* own = a->is_mapping() ? a->find(program) : a;
                    std::vector<std::string> out;
                    if (own && own->is_scalar()) return split_words(own->text);
                    if (own)
                        for (const auto& i : own->items) out.push_back(i.text);
                    // A group that gives the key ends the climb even when its mapping has no entry
                    // for this program. The result is then empty, and the groups further out are
                    // not asked.
                    return out;
                }
            }
        if (folder.empty()) return {};
    }
}

std::vector<std::string> input_args(const plan& pl, const std::string& path) {
    return group_args(pl, path, "input_validator_args", pl.p.validator);
}
std::vector<std::string> output_args(const plan& pl, const std::string& path) {
    return group_args(pl, path, "output_validator_args", pl.output_validator);
}

// Builds a text with a labelled line for each thing the case depends on and hashes it, so a change
// in one of them changes the key. It must run after make_plan, as the `at` lookups throw for a
// program without a digest.
std::string case_key(const plan& pl, const std::string& dir, const manifest_case& c) {
    std::ostringstream k;
    k << "case " << c.path << "\ninteractive " << (pl.p.interactive || pl.p.multi_pass) << "\n";
    // A kept case has no rule to hash. What remains for it is the validator and its arguments, so
    // a change there makes the case be checked again.
    if (c.kept) {
        k << "kept\n";
    } else {
        if (!c.command.empty()) {
            k << "generate " << c.command_text << "\nsalt " << c.salt << "\nretries " << c.retries << "\nprogram "
              << pl.identity.at(pl.program_of.at(c.command[0])) << "\n";
        }
        // Files that do not exist leave no line, so adding or deleting, say, the `.ans` beside a
        // copied `.in` changes the key just as an edit does.
        if (!c.copy.empty())
            for (const auto& ext : case_extensions()) {
                const fs::path f = fs::path(dir) / "generators" / (c.copy + "." + ext);
                if (fs::is_regular_file(f)) k << "copy " << ext << " " << support::sha256_file(f.string()) << "\n";
            }
        for (const auto& [ext, text] : c.files) k << "inline " << ext << " " << sha256(text) << "\n";
        // An output self-test is judged by the output validator and answered by no solution, so it
        // takes that program's digest in place of the solution's.
        if (!output_self_test_kind(c.path).empty()) k << "output validator " << pl.output_validator_identity << "\n";
        else if (!(pl.p.interactive || pl.p.multi_pass) && !c.solution.empty())
            k << "solution " << c.solution << " " << pl.identity.at(pl.program_of.at(c.solution)) << "\n";
    }
    k << "validator " << pl.validator_identity << "\n";
    for (const auto& a : input_args(pl, c.path)) k << "arg " << a << "\n";
    return sha256(k.str());
}

// The digest of a case's files in data/ (extension and contents), "" when it has no input.
std::string files_digest(const std::string& dir, const std::string& path) {
    const std::string stem = dir + "/data/" + path;
    // The empty result doubles as `never up to date`: cache::holds refuses an empty digest, and
    // generate_data reports a kept case that has one.
    if (!fs::is_regular_file(stem + ".in")) return "";
    std::string all;
    // The extension is hashed with the contents, so the same text moved from `.ans` to `.out`
    // gives another digest.
    for (const auto& ext : case_extensions())
        if (fs::is_regular_file(stem + "." + ext)) all += ext + " " + support::sha256_file(stem + "." + ext) + "\n";
    return sha256(all);
}

// Remembers, between runs, the key and files digest of each case as one line of three fields with
// tabs between them. Entries are added or replaced but not erased, so a case that has left the
// manifest keeps its line.
class cache {
public:
    explicit cache(std::string file) : file_(std::move(file)) {
        std::istringstream in(read_file(file_));
        for (std::string line; std::getline(in, line);) {
            std::istringstream l(line);
            std::string path, key, files;
            // A line short of a field is skipped; its case then counts as unknown and is made or
            // checked again.
            if (std::getline(l, path, '\t') && std::getline(l, key, '\t') && std::getline(l, files)) entries_[path] = {key, files};
        }
    }
    bool holds(const std::string& path, const std::string& key, const std::string& files) const {
        const auto it = entries_.find(path);
        return it != entries_.end() && it->second.first == key && it->second.second == files && !files.empty();
    }
    void set(const std::string& path, const std::string& key, const std::string& files) {
        // The whole file is rewritten for every finished case, so a run that ends early still
        // leaves a record of the cases done before. The lock keeps two workers from changing the
        // map or writing the file at the same time.
        std::lock_guard<std::mutex> g(lock_);
        entries_[path] = {key, files};
        std::string text;
        for (const auto& [p, e] : entries_) text += p + "\t" + e.first + "\t" + e.second + "\n";
        fs::create_directories(fs::path(file_).parent_path());
        support::replace_file(file_, text);
    }

private:
    std::string file_;
    std::map<std::string, std::pair<std::string, std::string>> entries_;
    std::mutex lock_;
};

// The largest file a generator may write (a test of a gibibyte is far beyond any judge's).
constexpr std::uint64_t generated_file_bytes = std::uint64_t{1} << 30;

// Both `{seed}` and `{seed:2}` become the same number, as the digits after the colon are not used
// here: with seed 17, `--s={seed:2}` turns into `--s=17`. The pattern is static so that it is
// compiled once.
std::string with_seed(const std::string& word, long long seed) {
    static const std::regex pattern(R"(\{seed(:[0-9]+)?\})");
    return std::regex_replace(word, pattern, std::to_string(seed));
}

// One run of the generator into `files` (extension -> contents); "" on success, else why not.
std::string run_generator_once(const plan& pl, const generation_options& o, const manifest_case& c, long long seed,
                               std::map<std::string, std::string>& files) {
    const run_settings s = settings_for(pl.p, o.bin, o.work);
    const std::string name = pl.program_of.at(c.command[0]);
    const scratch_guard scratch{make_scratch(o.work, "generator")};
    const std::string own = scratch.dir + "/own";
    support::run_limits lim = confined(s.tool_limits(), o.bin + "/" + name, own);
    const launch command = prepare_launch(pl.p, o.bin, name, scratch.dir, "../", lim);
    // What it writes is read back from the disk: each file, and its standard output, bounded.
    lim.confine->private_scratch_bytes = 0;
    lim.file_bytes = generated_file_bytes;
    lim.output_limit_bytes = generated_file_bytes;
    std::vector<std::string> args = command.args;
    // Starts at 1 because the first word named the generator and command.program stands in its
    // place. Arguments of a command without a seed are passed on as written.
    for (std::size_t i = 1; i < c.command.size(); ++i) args.push_back(c.seeded ? with_seed(c.command[i], seed) : c.command[i]);
    const support::process_outcome r = support::run_limited(command.program, args, "/dev/null", scratch.dir + "/stdout", lim);
    // A failed run is returned as text, not thrown, so that run_generator can try another seed.
    if (!r.exited(0)) return r.describe() + (r.err.empty() ? "" : ": " + first_line(r.err));
    for (const auto& ext : case_extensions()) {
        const fs::path f = fs::path(own) / ("testcase." + ext);
        // is_regular_file follows links, so a link to a regular file would pass it; the second
        // test leaves links out.
        if (fs::is_regular_file(f) && !fs::is_symlink(f)) files[ext] = read_file(f.string());
    }
    // Standard output becomes the input only when no testcase.in was written; otherwise it is
    // ignored. Other files, such as testcase.ans, are taken in both cases.
    if (!files.count("in")) {
        std::string out = read_file(scratch.dir + "/stdout");
        if (out.empty()) return "wrote no testcase.in and nothing on standard output";
        files["in"] = std::move(out);
    }
    return "";
}

std::map<std::string, std::string> run_generator(const plan& pl, const generation_options& o, const manifest_case& c) {
    std::string why;
    // Each attempt has its own number and so asks command_seed anew. The maps are declared inside
    // the loop, so files of a failed attempt cannot mix with those of the next.
    for (int attempt = 0; attempt < c.retries; ++attempt) {
        const long long seed = command_seed(c.salt, c.command_text, attempt);
        std::map<std::string, std::string> files, again;
        why = run_generator_once(pl, o, c, seed, files);
        if (!why.empty()) continue;
        // The second run uses the same seed and must give the same extensions and contents. If it
        // fails, that counts as a difference too, and neither case is retried.
        if (!run_generator_once(pl, o, c, seed, again).empty() || again != files)
            throw std::runtime_error("generator is not deterministic: two runs of `" + c.command_text + "` differ");
        return files;
    }
    throw std::runtime_error("generator `" + c.command_text + "` failed" +
                             (c.retries > 1 ? " " + std::to_string(c.retries) + " times" : "") + ": " + why);
}

// The input validator on a case's input: it must accept it, or reject it under invalid_input.
void check_input(const plan& pl, const generation_options& o, const std::string& in, const std::string& path) {
    const run_settings s = settings_for(pl.p, o.bin, o.work);
    const std::vector<std::string> args = input_args(pl, path);
    if (!must_be_invalid(path)) return validate_input(pl.p, o.bin, in, s, "input", nullptr, args);
    // validate_input reports by throwing, so for an input that must be refused the exception is
    // the good outcome.
    try {
        validate_input(pl.p, o.bin, in, s, "input", nullptr, args);
    } catch (const std::runtime_error&) {
        return;
    }
    // This stands outside the try block because the handler above would swallow it. Without a
    // validator nothing could have refused the input, so nothing is demanded.
    if (!pl.p.validator.empty()) throw std::runtime_error("the input validator accepts this invalid input");
}

// Makes one case's files in `stage` and checks them; throws with the reason.
void make_case(const plan& pl, const std::string& dir, const generation_options& o, const manifest_case& c,
               const std::string& stage) {
    // Three sources fill the map and a later one wins: copied files, then generated ones, then
    // those written in the manifest. If a copy brings `.in` and `.ans` and the manifest gives its
    // own `.ans`, the input is the copy's and the answer the manifest's.
    std::map<std::string, std::string> files;
    if (!c.copy.empty())
        for (const auto& ext : case_extensions()) {
            const fs::path f = fs::path(dir) / "generators" / (c.copy + "." + ext);
            if (fs::is_regular_file(f)) files[ext] = read_file(f.string());
        }
    if (!c.command.empty())
        for (auto& [ext, text] : run_generator(pl, o, c)) files[ext] = std::move(text);
    for (const auto& [ext, text] : c.files) files[ext] = text;
    if (!files.count("in")) throw std::runtime_error("no input: `" + c.copy + ".in` does not exist in generators/");
    fs::create_directories(stage);
    for (const auto& [ext, text] : files) support::write_file(stage + "/testcase." + ext, text);
    const std::string in = stage + "/testcase.in";
    const run_settings s = settings_for(pl.p, o.bin, o.work);
    // The check runs on the staged file, so an input that fails it does not reach data/.
    check_input(pl, o, in, c.path);
    if (const std::string kind = output_self_test_kind(c.path); !kind.empty()) {
        // As the format's tools have it: the case gives its answer and output; no solution answers it.
        for (const char* ext : {"ans", "out"})
            if (!files.count(ext)) throw std::runtime_error(std::string("an output self-test without its .") + ext);
        std::string message;
        const std::string problem = output_self_test(pl.p, o.bin, s, kind, in, stage + "/testcase.ans", stage + "/testcase.out",
                                                     output_args(pl, c.path), message);
        if (!problem.empty()) throw std::runtime_error((pl.p.interactive ? "judge " : "output validator ") + problem);
        return;
    }
    // An answer that was copied, generated or written inline is kept as it is, and no solution
    // runs.
    if (files.count("ans") || without_answer(c.path)) return;
    if (pl.p.interactive || pl.p.multi_pass) {
        support::write_file(stage + "/testcase.ans", "");
    } else if (!c.solution.empty()) {
        package answering = pl.p;
        // The solution is chosen by changing `main` in a copy of the package; the plan itself is
        // shared with the other workers and must stay as it is.
        answering.main = pl.program_of.at(c.solution);
        write_answer(answering, o.bin, in, stage + "/testcase.ans", s, "answer");
    }
}

// The staged files replace the case's files in data/ (an extension it no longer has goes).
void install(const std::string& dir, const std::string& path, const std::string& stage) {
    const std::string stem = dir + "/data/" + path;
    fs::create_directories(fs::path(stem).parent_path());
    for (const auto& ext : case_extensions()) {
        const std::string from = stage + "/testcase." + ext, to = stem + "." + ext;
        // The rename replaces what stood there, even a link. It cannot cross file systems, so the
        // scratch folder has to be on the same one as data/. symlink_status looks at the link
        // itself, which lets a dangling link be removed as well.
        if (fs::exists(from)) fs::rename(from, to);
        else if (fs::exists(fs::symlink_status(to))) fs::remove(to);
    }
}

// Every case path under an included name: a case of that name, or the cases of a group of it.
std::vector<std::string> included(const manifest& m, const std::string& name) {
    std::vector<std::string> out;
    auto named = [&](const std::string& path) {
        // A name matches the whole path or its last parts from a slash on: `big` names
        // `secret/big` but not `secret/verybig`. The size test comes first so that the subtraction
        // cannot wrap.
        return path == name || (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0);
    };
    for (const auto& c : m.cases) {
        bool in = named(c.path);
        // Cuts one part off the path per round and tests what is left, so `secret/big/1` is found
        // under `big` through its folder `secret/big`.
        for (std::string up = c.path; !in && up.find('/') != std::string::npos;) in = named(up = up.substr(0, up.rfind('/')));
        if (in) out.push_back(c.path);
    }
    return out;
}

}  // namespace

// Errors in the plan or the keys are thrown to the caller, since no case can go on without them;
// an error within one case is logged and counted instead.
generation_result generate_data(const std::string& dir, const generation_options& o, std::ostream& log) {
    generation_result res;
    fs::create_directories(o.bin);
    fs::create_directories(o.work);
    plan pl = make_plan(dir, o, log);
    cache known(o.cache);
    std::set<std::string> expected;  // files of data/ the manifest makes, relative to data/
    std::vector<std::string> keys(pl.m.cases.size());
    for (std::size_t i = 0; i < pl.m.cases.size(); ++i) keys[i] = case_key(pl, dir, pl.m.cases[i]);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    auto work = [&] {
        // The atomic counter hands each index to one worker. After a stop the loop still runs
        // through the remaining indexes, without work, so that not_reached counts them all.
        for (std::size_t i; (i = next++) < pl.m.cases.size();) {
            if (o.stopped && o.stopped()) {
                std::lock_guard<std::mutex> g(lock);
                ++res.not_reached;
                continue;
            }
            const manifest_case& c = pl.m.cases[i];
            std::string error;
            bool made = false;
            try {
                const std::string files = files_digest(dir, c.path);
                if (c.kept && files.empty()) throw std::runtime_error("declared without a rule, and data/" + c.path + ".in does not exist");
                // The branch is empty on purpose: an up-to-date case needs nothing and is counted
                // as kept below. A determinism check sends cases with a command past it to be made
                // again.
                if (!(o.check_deterministic && !c.command.empty()) && known.holds(c.path, keys[i], files)) {
                } else if (c.kept) {
                    check_input(pl, o, dir + "/data/" + c.path + ".in", c.path);
                    known.set(c.path, keys[i], files);
                } else {
                    const scratch_guard stage{make_scratch(o.work, "case")};
                    make_case(pl, dir, o, c, stage.dir + "/files");
                    // Taken before install overwrites the files; afterwards there would be nothing
                    // to compare with.
                    const std::string before = files_digest(dir, c.path);
                    install(dir, c.path, stage.dir + "/files");
                    const std::string after = files_digest(dir, c.path);
                    // holds() on the old digest shows that neither the rule nor the files had
                    // changed since they were recorded, so a difference comes from making the case
                    // again and not from an edit. This has to precede the set below, which
                    // replaces that record.
                    if (o.check_deterministic && !before.empty() && before != after && known.holds(c.path, keys[i], before))
                        error = "generated anew, its files differ from those its unchanged rule made before";
                    known.set(c.path, keys[i], after);
                    made = true;
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Guards the log and the counters. The lock is taken after the slow work, so the
            // workers do not wait for each other's runs.
            std::lock_guard<std::mutex> g(lock);
            if (!error.empty()) {
                log << "  " << c.path << ": " << error << "\n";
                ++res.errors;
            } else if (made) {
                ++res.made;
            } else {
                ++res.kept;
            }
        }
    };
    support::on_threads(o.jobs, work);
    if (res.not_reached) return res;  // links, group files and the stray check wait for a whole run
    // Collects what is on disk, so files left by a case that failed this time are not reported as
    // stray.
    for (const auto& c : pl.m.cases)
        for (const auto& ext : case_extensions())
            if (fs::exists(fs::symlink_status(dir + "/data/" + c.path + "." + ext))) expected.insert(c.path + "." + ext);
    // Included cases: links beside the group's own cases.
    for (const auto& g : pl.m.groups) {
        const std::string prefix = g.path.empty() ? "" : g.path + "/";
        for (const auto& name : g.include) {
            const auto paths = included(pl.m, name);
            if (paths.empty()) {
                log << "  " << (g.path.empty() ? "data" : g.path) << ": include `" << name << "` names no case or group\n";
                ++res.errors;
            }
            for (const auto& path : paths)
                for (const auto& ext : case_extensions()) {
                    const fs::path target = fs::path(dir) / "data" / (path + "." + ext);
                    if (!fs::is_regular_file(target)) continue;
                    const std::string rel = prefix + fs::path(path).filename().string() + "." + ext;
                    const fs::path link = fs::path(dir) / "data" / rel;
                    if (path == prefix + fs::path(path).filename().string()) continue;  // the group includes itself
                    // A real file already expected under this name belongs to a case of the group
                    // and must not be replaced by a link.
                    if (expected.count(rel) && !fs::is_symlink(link)) {
                        log << "  " << rel << ": included from " << path << ", but a case of the group has that name\n";
                        ++res.errors;
                        continue;
                    }
                    // The target is written relative to the link's folder, for example
                    // `../secret/1.in` from data/sample, so the links still hold when the package
                    // is moved.
                    const fs::path to = fs::relative(target, link.parent_path());
                    std::error_code ec;
                    if (!(fs::is_symlink(link) && fs::read_symlink(link) == to)) {
                        // create_symlink fails if the name is taken, so an old link or file goes
                        // first. An error of the removal is ignored here, as the creation then
                        // throws.
                        fs::remove(link, ec);
                        fs::create_directories(link.parent_path());
                        fs::create_symlink(to, link);
                    }
                    expected.insert(rel);
                }
        }
        if (g.test_group) {
            const std::string rel = prefix + "test_group.yaml", file = dir + "/data/" + rel;
            fs::create_directories(fs::path(file).parent_path());
            // Written only when the text differs, which leaves an unchanged file untouched.
            if (!fs::is_regular_file(file) || read_file(file) != *g.test_group) support::replace_file(file, *g.test_group);
            expected.insert(rel);
        }
    }
    // Where the manifest is, every file of data/ comes from it: others are named, never removed.
    const fs::path data = fs::path(dir) / "data";
    if (fs::is_directory(data))
        for (const auto& e : fs::recursive_directory_iterator(data)) {
            // is_directory follows links, so a link to a folder needs the second test to be
            // treated as an entry that must be expected.
            if (e.is_directory() && !e.is_symlink()) continue;
            const std::string rel = e.path().lexically_relative(data).generic_string();
            if (!expected.count(rel)) {
                log << "  data/" << rel << ": not made by generators/generators.yaml (left in place)\n";
                ++res.stray;
            }
        }
    return res;
}

}  // namespace suite
