// The exported real packages checked against the package format in both versions, their manifest
// making their data again, and YAML strings that read back unchanged.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "suite/export/export.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/export/single_source.hpp"
#include "suite/package/yaml.hpp"

#include "tests/suite/export/exported_tasks.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using support::verdict;
using enum support::verdict;
using namespace export_testing;
using suite_testing::put;

// ---- The exported real packages -----------------------------------------------------------
bool is_utf8(const std::string& s) {
    // Walks the text one encoded character at a time: each pass reads a lead byte, checks the
    // bytes that belong to it and then skips past them all. An empty string passes.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one
        // more, and 0xE2 >> 4 is 14, so two more. A continuation byte where a lead byte belongs,
        // such as 0x80, matches no case and yields -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text fails here, before the loop below can read
        // past it: for the two bytes E2 9C, extra is 2 and 0 + 2 >= 2.
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

// The top-level keys of the task's own submissions.yaml, read from the source tree and not from an
// export, so that a deliverable the export dropped still shows up as wanted.
std::vector<std::string> deliverables(const std::string& task) {
    std::vector<std::string> out;
    for (const auto& [k, v] : suite::yaml::parse_file(std::string(SOURCE_ROOT) + "/" + task + "/package/submissions.yaml").fields)
        out.push_back(k);
    return out;
}
// Compares one exported package with the source package it was made from, in order: names and
// text, problem.yaml, data, validators, submissions, expectations read back, and finally the built
// validators run on the data. Most checks are EXPECTs, so one run reports many faults; an ASSERT
// returns from this function where later lines would use what is missing.
void check_layout(const std::string& task, const std::string& format) {
    SCOPED_TRACE(task + " " + format);
    const bool legacy = format == "legacy";
    const fs::path pkg = exported(task, format);
    // The reference for everything below. It is loaded from the generated copy of the task,
    // because the test data is compared byte for byte further down.
    const suite::package src = suite::load_package((generated(task) / task / "package").string(), task);

    // Names and text files.
    EXPECT_TRUE(std::regex_match(pkg.filename().string(), std::regex("[a-z0-9]+")));
    // A name needs at least two characters and must begin and end with a letter or digit: `1.in`
    // passes, `a` and `x_` do not. The rule covers folders too, since the walk visits them as well
    // as files.
    const std::regex name_rule("[A-Za-z0-9][A-Za-z0-9_.-]*[A-Za-z0-9]");
    for (const auto& e : fs::recursive_directory_iterator(pkg)) {
        const std::string rel = e.path().lexically_relative(pkg).generic_string(), name = e.path().filename().string();
        // The legacy time limit file begins with a dot, which the rule refuses, so it is let
        // through at the top of a legacy package only.
        if (!(legacy && rel == ".timelimit")) {
            EXPECT_TRUE(std::regex_match(name, name_rule)) << rel;
        }
        // Folders have had their names checked and have no text to read.
        if (!e.is_regular_file()) continue;
        // The self-tests' bytes are the point (a missing final line feed, a carriage return), also
        // where the generator manifest copies them from.
        if (std::regex_search(rel, std::regex("^(data/|generators/committed/)?(self_tests/)?(invalid_input|valid_output|invalid_output)/")))
            continue;
        const std::string text = support::read_file(e.path());
        EXPECT_TRUE(is_utf8(text)) << rel;
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos) << rel << ": BOM";
        EXPECT_EQ(text.find('\r'), std::string::npos) << rel;
        // An empty file is accepted; back() on an empty string would be undefined.
        if (!text.empty()) {
            EXPECT_EQ(text.back(), '\n') << rel;
        }
    }

    // problem.yaml and the statement.
    const auto y = suite::yaml::parse_file((pkg / "problem.yaml").string());
    const auto source_yaml = suite::yaml::parse_file(src.dir + "/problem.yaml");
    // Turns a missing key, or one that holds a list or mapping, into the text `<absent>`, so that
    // the comparisons below print a readable difference and never dereference a null node.
    const auto scalar = [](const suite::yaml::node* n) { return n && n->is_scalar() ? n->text : std::string("<absent>"); };
    EXPECT_NE(scalar(y.find("name")), "<absent>");
    EXPECT_EQ(scalar(y.find("uuid")), scalar(source_yaml.find("uuid")));
    const auto* lim = y.find("limits");
    // The lines below call find through this pointer, so nothing after this can run without a
    // limits mapping.
    ASSERT_TRUE(lim && lim->is_mapping());
    EXPECT_NE(scalar(lim->find("memory")), "<absent>");
    // The cast drops any fraction and makes the text a plain whole number: 2.0 becomes `2`, where
    // to_string on the double would give `2.000000`.
    const std::string seconds = std::to_string(static_cast<int>(src.time_limit()));
    if (legacy) {
        // Keys that must not appear in a legacy problem.yaml; the time limit is likewise kept out
        // of limits and stands in .timelimit as a single line.
        for (const char* key : {"problem_format_version", "type", "credits"}) EXPECT_EQ(y.find(key), nullptr) << key;
        EXPECT_EQ(lim->find("time_limit"), nullptr);
        EXPECT_EQ(scalar(y.find("validation")), src.interactive ? "custom interactive" : "custom");
        EXPECT_EQ(support::read_file(pkg / ".timelimit"), seconds + "\n");
        EXPECT_EQ(support::read_file(pkg / "problem_statement/problem.en.tex").rfind("\\problemname{", 0), 0u);
    } else {
        EXPECT_EQ(scalar(y.find("problem_format_version")), "2025-09");
        EXPECT_EQ(scalar(lim->find("time_limit")), seconds);
        // The type key is written for an interactive task only; a batch task leaves it out, which
        // the helper reports as `<absent>`.
        EXPECT_EQ(scalar(y.find("type")), src.interactive ? "interactive" : "<absent>");
        EXPECT_EQ(y.find("validation"), nullptr);
        EXPECT_FALSE(fs::exists(pkg / ".timelimit"));
        EXPECT_EQ(support::read_file(pkg / "statement/problem.en.tex").rfind("\\problemname{", 0), 0u);
        EXPECT_FALSE(fs::exists(pkg / "statement/problem.en.md")) << "one statement file per language";
    }
    EXPECT_EQ(src.interactive, task == "guess");

    // Data: pairs, only sample/ and secret/ (2025-09 also the self-test folders), one level of
    // groups each with its config.
    std::map<std::string, std::set<std::string>> stems;  // "data/secret/x/1" -> {".in", ".ans"}
    // Gathers the extensions seen for each test, at any depth below sample/ and secret/. Files
    // with other extensions are passed over, among them `1.in.download`, whose extension is
    // .download.
    for (const char* part : {"sample", "secret"})
        for (const auto& e : fs::recursive_directory_iterator(pkg / "data" / part))
            if (e.is_regular_file() && (e.path().extension() == ".in" || e.path().extension() == ".ans"))
                stems[(e.path().parent_path() / e.path().stem()).string()].insert(e.path().extension().string());
    // A set holding only .in and .ans reaches size 2 just when both are there. The count after it
    // then catches whole tests that were lost or added.
    for (const auto& [stem, ext] : stems) EXPECT_EQ(ext.size(), 2u) << stem << " is not paired";
    EXPECT_EQ(stems.size(), src.tests.size());
    for (const auto& e : fs::directory_iterator(pkg / "data")) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "sample" || n == "secret" ||
                    (!legacy && (n == "invalid_input" || (!src.interactive && (n == "valid_output" || n == "invalid_output")))))
            << "data/" << n;
    }
    // Every self-test is carried: 2025-09 in data/ (outputs only for a batch task), legacy in self_tests/.
    EXPECT_FALSE(src.self_tests.empty()) << task;
    // The kind names the folder a self-test sits in. All kinds but invalid_input come with an
    // output file as well.
    for (const auto& t : src.self_tests) {
        const bool output = t.kind != "invalid_input";
        const fs::path at = pkg / (legacy ? "self_tests" : "data") / t.kind / (t.name + ".in");
        // The file must be there exactly when the right side is true. A valid_output test of an
        // interactive task in 2025-09 gives false || !true || !true, so its presence would be the
        // fault; the same test in a legacy export must exist.
        EXPECT_EQ(fs::exists(at), legacy || !output || !src.interactive) << at;
        // Either rightly absent or already reported above; in both cases there is nothing to
        // compare.
        if (!fs::exists(at)) continue;
        EXPECT_EQ(support::read_file(at), support::read_file(src.self_test_stem(t) + ".in")) << at;
        if (output) {
            EXPECT_TRUE(fs::exists(fs::path(at).replace_extension(".out"))) << at;
        }
    }
    const std::string group_config = legacy ? "testdata.yaml" : "test_group.yaml";
    // One test with validator arguments is enough to put all secret tests into group folders, as
    // arguments are stored per group. With no arguments anywhere, secret/ must stay flat.
    const bool grouped = std::any_of(src.tests.begin(), src.tests.end(), [](const auto& t) { return !t.args.empty(); });
    std::size_t samples = 0, secrets = 0;
    for (const auto& t : src.tests) {
        // The name without its first folder: `secret/07` gives `07`. The export may have put a
        // group folder in between, so only this part can be looked up.
        const std::string base = t.name.substr(t.name.find('/') + 1);
        fs::path in = pkg / "data" / (t.name + ".in");
        if (t.name.rfind("secret/", 0) == 0 && grouped) {
            // The source name does not tell the group, so each entry of secret/ is tried. Two hits
            // would mean the same test was exported twice, none that it was lost.
            std::vector<fs::path> hits;
            for (const auto& g : fs::directory_iterator(pkg / "data/secret"))
                if (fs::exists(g.path() / (base + ".in"))) hits.push_back(g.path() / (base + ".in"));
            ASSERT_EQ(hits.size(), 1u) << t.name;
            in = hits[0];
            // The group's validator arguments are the test's.
            const auto cfg = suite::yaml::parse_file((in.parent_path() / group_config).string());
            // Stays empty when the config lacks the key, which then matches only a test without
            // arguments. Legacy holds one string to be split into words, 2025-09 a list with one
            // item per argument.
            std::vector<std::string> args;
            if (legacy) {
                const auto* f = cfg.find("output_validator_flags");
                if (f && f->is_scalar()) args = suite::split_words(f->text);
            } else if (const auto* a = cfg.find("output_validator_args"); a && a->is_sequence())
                for (const auto& i : a->items) args.push_back(i.text);
            EXPECT_EQ(args, t.args) << t.name;
        }
        ASSERT_TRUE(fs::exists(in)) << t.name;
        // Whichever path was chosen, flat or grouped, the exported input must have the source's
        // exact bytes.
        EXPECT_EQ(support::read_file(in), support::read_file(src.input(t))) << t.name;
        (t.name.rfind("sample/", 0) == 0 ? samples : secrets)++;
    }
    EXPECT_GT(samples, 0u);
    EXPECT_GT(secrets, 0u);
    // The reverse direction of the lookup above: starts from the folders on disk, so that a group
    // nobody asked for, one without a config or one without tests is found as well.
    for (const auto& e : fs::directory_iterator(pkg / "data/secret"))
        if (e.is_directory()) {
            EXPECT_TRUE(grouped) << e.path();
            EXPECT_TRUE(fs::exists(e.path() / group_config)) << e.path();
            bool any = false;
            for (const auto& f : fs::directory_iterator(e.path())) any = any || f.path().extension() == ".in";
            EXPECT_TRUE(any) << e.path() << " is an empty group";
        } else if (grouped) {
            // Once there are groups, any plain file directly in secret/ is a fault, whether a test
            // or something else.
            ADD_FAILURE() << e.path() << ": cases beside groups";
        }

    // Validators.
    const fs::path input_validator = program_in(pkg / "input_validators");
    // The folder is plural in legacy and singular in 2025-09. The name of the other version must
    // be absent, so that a package never carries both.
    const fs::path output_validator = program_in(pkg / (legacy ? "output_validators" : "output_validator"));
    EXPECT_FALSE(input_validator.empty());
    EXPECT_FALSE(output_validator.empty());
    EXPECT_FALSE(fs::exists(pkg / (legacy ? "output_validator" : "output_validators")));

    // Submissions: each deliverable once, in a folder of this version.
    const std::set<std::string> folders = legacy
        ? std::set<std::string>{"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"}
        : std::set<std::string>{"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error", "rejected", "brute_force"};
    // Maps a submission's name without extension to every folder it was found in. A deliverable
    // placed in both accepted/ and rejected/ gets two entries and fails the count below.
    std::map<std::string, std::vector<std::string>> where;
    for (const auto& f : fs::directory_iterator(pkg / "submissions")) {
        // Skips submissions.yaml, which may lie beside the folders.
        if (!f.is_directory()) continue;
        EXPECT_TRUE(folders.count(f.path().filename().string())) << f.path();
        for (const auto& s : fs::directory_iterator(f.path())) where[s.path().stem().string()].push_back(f.path().filename().string());
    }
    // The line of notes.md that lists deliverables left out on purpose; it stays empty if there is
    // none, and then every deliverable must be present.
    std::string notes_line;
    {
        std::istringstream notes(support::read_file(pkg / "notes.md"));
        for (std::string line; std::getline(notes, line);)
            if (line.rfind("- Not in submissions/", 0) == 0) notes_line = line;
    }
    const auto wanted = deliverables(task);
    for (const auto& d : wanted) {
        // The backquotes are part of the search so that a name cannot match inside a longer one:
        // `sum` is not found in `sum_wrong`.
        const bool left_out = notes_line.find("`" + d + "`") != std::string::npos;
        EXPECT_FALSE(left_out && !legacy) << d << " is left out of the 2025-09 export";
        // Indexing creates an empty entry for a deliverable that was not exported, so its count
        // reads as 0. These entries do no harm in the next loop, because their names are all in
        // the wanted list.
        EXPECT_EQ(where[d].size(), left_out ? 0u : 1u) << d;
    }
    for (const auto& [name, in] : where)
        EXPECT_NE(std::find(wanted.begin(), wanted.end(), name), wanted.end()) << name << " is not a deliverable";
    if (legacy) {
        EXPECT_FALSE(fs::exists(pkg / "submissions/submissions.yaml"));
    } else if (fs::exists(pkg / "submissions/submissions.yaml")) {
        // Each key is taken as a path below submissions/, a folder or a file, and a rule for
        // something that does not exist is a fault.
        for (const auto& [key, body] : suite::yaml::parse_file((pkg / "submissions/submissions.yaml").string()).fields)
            EXPECT_TRUE(fs::exists(pkg / "submissions" / key)) << key;
    }

    // Read back, each deliverable keeps its expectation (legacy: a final verdict it requires).
    try {
        // A loader that throws is turned into a test failure by the catch below, after which the
        // validators are still built and run.
        const suite::package back = suite::load_exported(pkg.string());
        for (const auto& [name, e] : src.solutions) {
            const auto* got = back.find_solution(name);
            if (!got) {
                // Only legacy may lack a solution here.
                EXPECT_TRUE(legacy) << name << " is not read back";
                continue;
            }
            // Both sides of every comparison go through fold_memory, so that the source and the
            // package read back are compared in the same form.
            const vset permitted = suite::fold_memory(e.permitted), required = suite::fold_memory(e.required);
            if (legacy) {
                ASSERT_TRUE(got->final_verdict) << name;
                const verdict final = *got->final_verdict;
                // A legacy folder states one final verdict. For AC the source must permit nothing
                // else; for another verdict, say WA, the source must require exactly WA.
                EXPECT_TRUE(final == AC ? permitted == vset{AC} : required == vset{final}) << name;
                continue;
            }
            EXPECT_EQ(names(suite::fold_memory(got->permitted)), names(permitted)) << name;
            const vset back_required = suite::fold_memory(got->required);
            // Example: with AC and TLE permitted and nothing required, reading back a required set
            // of AC, TLE and WA passes, as each permitted verdict lies within it. A required set
            // of AC alone fails, since a permitted TLE run would break it.
            if (required.empty())  // no requirement: whatever is read back must hold on every permitted run
                EXPECT_TRUE(back_required.empty() || std::includes(back_required.begin(), back_required.end(),
                                                                   permitted.begin(), permitted.end()))
                    << name << " reads back required " << names(back_required);
            else
                EXPECT_EQ(names(back_required), names(required)) << name;
        }
    } catch (const std::exception& ex) {
        ADD_FAILURE() << "reading the export back: " << ex.what();
    }

    // The validators build cleanly and accept the exported data.
    if (input_validator.empty() || output_validator.empty()) return;
    // Built with warnings on, and the diagnostics must be empty, so a mere warning in an exported
    // validator fails the test. The ASSERTs come first because the binaries are run below.
    const auto& iv = compile(input_validator, {"-Wall", "-Wextra"});
    const auto& ov = compile(output_validator, {"-Wall", "-Wextra"});
    ASSERT_TRUE(iv.ok) << iv.diagnostics;
    ASSERT_TRUE(ov.ok) << ov.diagnostics;
    EXPECT_EQ(iv.diagnostics, "");
    EXPECT_EQ(ov.diagnostics, "");
    // Joining an empty last part ends the path with a separator, so the validator is handed the
    // feedback folder as `.../feedback/`.
    const fs::path feedback = scratch_base() / "feedback" / "";
    fs::create_directories(feedback);
    // Exit code 42 is how a validator accepts. The options are made anew for each test, so the
    // input validator runs without arguments before the three for the output validator are filled
    // in.
    for (const auto& [stem, ext] : stems) {
        const std::string in = stem + ".in", ans = stem + ".ans";
        support::run_options o;
        o.wall_limit = 120;
        const auto v = support::run(iv.binary, support::read_file(in), o);
        EXPECT_TRUE(v.exited(42)) << in << ": " << v.describe() << " " << v.err;
        // An interactive judge expects a submission's side of the dialogue, so the answer file
        // cannot stand in for a team's output.
        if (src.interactive) continue;
        o.args = {in, ans, feedback.string()};
        // The judge's own answer is passed off as a team's output and has to be accepted.
        const auto c = support::run(ov.binary, support::read_file(ans), o);
        EXPECT_TRUE(c.exited(42)) << ans << " as team output: " << c.describe() << " " << support::read_file(feedback / "judgemessage.txt");
    }
}

// ---- Rules the external verifiers hold the exports to ---------------------------------------

std::vector<fs::path> files_ending(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // The length is compared first because the subtraction in the next condition would wrap
        // around for a name shorter than the suffix.
        if (e.is_regular_file() && n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    return out;
}

// `>` marks what the submission sends, `<` what the judge sends, the message right after the
// mark: the exported judge, given the `>` lines, answers with exactly the `<` lines.
std::string interaction_arrows(const fs::path& pkg, bool legacy) {
    // Like the other rules below, returns the faults found as text, and an empty string when the
    // rule is kept.
    std::string faults;
    for (const auto& file : files_ending(pkg / "data", ".interaction")) {
        // Splits the dialogue by speaker: `<5`, `>3`, `<1` gives `3` for the submission and the
        // two lines `5` and `1` for the judge.
        std::string from_submission, from_judge;
        std::istringstream in(support::read_file(file));
        for (std::string l; std::getline(in, l);) {
            // A mark alone, another first character or a space after the mark counts as a fault:
            // `>3` is right, `> 3` is not.
            if (l.size() < 2 || (l[0] != '<' && l[0] != '>') || l[1] == ' ') faults += file.string() + ": line `" + l + "`\n";
            (l[0] == '>' ? from_submission : from_judge) += l.substr(1) + "\n";
        }
        const auto& judge = compile(program_in(pkg / (legacy ? "output_validators" : "output_validator")), {});
        // Without a judge no dialogue can be replayed, so the build's diagnostics are returned in
        // place of the list of faults.
        if (!judge.ok) return "the judge does not build: " + judge.diagnostics;
        const fs::path feedback = scratch_base() / "feedback-arrows" / "";
        fs::create_directories(feedback);
        support::run_options o;
        o.args = {fs::path(file).replace_extension(".in").string(), fs::path(file).replace_extension(".ans").string(),
                  feedback.string()};
        // The submission's lines are handed over all at once, not in turns. Only the judge's
        // complete output and its accepting exit code are compared, so the order between the two
        // speakers is not checked.
        const auto r = support::run(judge.binary, from_submission, o);
        if (!r.exited(42) || r.out != from_judge)
            faults += file.string() + ": the judge answers the `>` lines with\n" + r.out + "(" + r.describe() + ")\n";
    }
    return faults;
}

// Every output-validator argument is a quoted string: a plain 11 is an integer to a YAML reader,
// and the format takes a list of strings only.
std::string string_arguments(const fs::path& pkg, bool legacy) {
    if (legacy) return "";
    std::string faults;
    // Must match the whole file, final line feed included, so no other key may stand in it.
    // `["11", "x"]` and the empty list `[]` match; `[11]` does not, nor does a string holding a
    // quote or a backslash.
    const std::regex quoted_list(R"(output_validator_args: \[("[^"\\]*"(, "[^"\\]*")*)?\]\n)");
    for (const auto& file : files_ending(pkg / "data", "test_group.yaml"))
        if (const std::string text = support::read_file(file); !std::regex_match(text, quoted_list)) faults += file.string() + ": " + text;
    return faults;
}

// A 2025-09 sample shown as a dialogue has the files contestants download beside it: the
// sample's own input and answer. Legacy has no such files.
std::string download_files(const fs::path& pkg, bool legacy) {
    std::string faults;
    for (const auto& file : files_ending(pkg / "data", ".interaction"))
        for (const char* ext : {".in", ".ans"}) {
            // The extension is replaced by a double one: `1.interaction` leads to `1.in.download`
            // and `1.ans.download`.
            const fs::path download = fs::path(file).replace_extension(std::string(ext) + ".download");
            // For 2025-09 existence is tested before the contents, so a missing file is reported
            // without being read.
            if (legacy ? fs::exists(download)
                       : !fs::exists(download) ||
                             support::read_file(download) != support::read_file(fs::path(file).replace_extension(ext)))
                faults += download.string() + (legacy ? ": present\n" : ": missing or not the sample's file\n");
        }
    // The loop looks only beside dialogue files; this search also finds a download file that
    // belongs to no dialogue.
    if (legacy && !files_ending(pkg / "data", ".download").empty()) faults += "download files in a legacy package\n";
    return faults;
}

// A rule that says `required` says `permitted` too: a folder key replaces the folder's whole
// default entry in some tools, and an absent `permitted` is then all four verdicts.
std::string explicit_permitted(const fs::path& pkg, bool) {
    // The file is optional, and without it there are no rules to check.
    const fs::path file = pkg / "submissions/submissions.yaml";
    if (!fs::exists(file)) return "";
    std::string faults;
    for (const auto& [key, body] : suite::yaml::parse_file(file.string()).fields)
        if (body.find("required") && !body.find("permitted")) faults += key + ": required without permitted\n";
    return faults;
}

// Runs each rule on the same exported package. As a rule returns its faults as text, comparing
// with the empty string prints them in full. A new rule needs this signature and a row in the
// table, even if it ignores the format, as the last one does.
void check_rules(const std::string& task, const std::string& format) {
    const struct {
        const char* rule;
        std::string (*check)(const fs::path&, bool);
    } rules[] = {
        {"interaction arrows", interaction_arrows},
        {"string validator arguments", string_arguments},
        {"download files beside dialogue samples", download_files},
        {"explicit permitted", explicit_permitted},
    };
    const fs::path pkg = exported(task, format);
    for (const auto& r : rules) EXPECT_EQ(r.check(pkg, format == "legacy"), "") << task << " " << format << ": " << r.rule;
}

// The parameter is the task's name; each test below runs once per task.
class ExportLayout : public testing::TestWithParam<std::string> {};

TEST_P(ExportLayout, BothFormatsFollowThePackageRules) {
    // The checks compile the exported validators, so without a compiler there is nothing to run.
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string task = GetParam();
    if (!fs::exists(fs::path(SOURCE_ROOT) / task / "package/generators/generators.yaml") && !fs::exists(fs::path(SOURCE_ROOT) / task / "package/tests.yaml"))
        GTEST_SKIP() << task << " has no manifest";
    // A failed ASSERT inside check_layout leaves only that function, so the rules and the other
    // format are still checked.
    for (const char* format : {"legacy", "2025-09"}) {
        check_layout(task, format);
        check_rules(task, format);
    }
}

// The 2025-09 export's generators/generators.yaml makes its data again: its secret tests removed,
// `suite generate` on the export brings back every file of data/ with the same bytes (the
// format's tools do the same from this manifest).
TEST_P(ExportLayout, ManifestMakesTheExportedDataAgain) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string task = GetParam();
    if (!fs::exists(fs::path(SOURCE_ROOT) / task / "package/generators/generators.yaml") && !fs::exists(fs::path(SOURCE_ROOT) / task / "package/tests.yaml"))
        GTEST_SKIP() << task << " has no manifest";
    // The copy sits in a folder of its own but keeps the task's name as its last part, and the
    // command's output goes next to it, not into it. Removing the parent therefore clears both.
    const fs::path pkg = exported(task, "2025-09"), copy = scratch_base() / ("regenerated-" + task) / task;
    // An earlier run that stopped at the ASSERT below never reached its own clean-up.
    fs::remove_all(copy.parent_path());
    fs::create_directories(copy.parent_path());
    fs::copy(pkg, copy, fs::copy_options::recursive);
    // Only secret/ is removed; the samples stay, and are compared along with the rest of data/
    // afterwards.
    fs::remove_all(copy / "data/secret");
    const auto r = cli(generated(task), {"generate", copy.string(), "--out", (copy.parent_path() / "out").string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_EQ(r.out.find("not from the manifest"), std::string::npos) << r.out;
    std::map<std::string, std::string> want, got;
    // Keys are paths relative to each package, such as `data/secret/1.in`, so that the two trees
    // can be compared although they lie in different places.
    for (auto [from, into] : {std::pair{pkg, &want}, std::pair{copy, &got}})
        for (const auto& e : fs::recursive_directory_iterator(from / "data"))
            if (e.is_regular_file()) (*into)[e.path().lexically_relative(from).generic_string()] = support::read_file(e.path());
    EXPECT_EQ(got.size(), want.size());
    // With equal sizes, finding each wanted file among the new ones proves both sets the same.
    // count is asked first because indexing would add a missing file to the map.
    for (const auto& [file, text] : want) EXPECT_TRUE(got.count(file) && got[file] == text) << file;
    fs::remove_all(copy.parent_path());
}

// The task's name serves as the test's suffix. GoogleTest takes only letters, digits and
// underscores there, and each name once, which binds the names of the default tasks.
INSTANTIATE_TEST_SUITE_P(Tasks, ExportLayout, testing::ValuesIn(suite::default_tasks()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// A title and a validator argument that YAML must quote or escape read back unchanged from the
// written problem.yaml and group config, in both formats. Legacy keeps a group's arguments as
// one string of words, so there they read back as the words of the joined arguments.
TEST(ExportYaml, AwkwardStringsReadBackUnchanged) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const suite::package source = suite::load_package((generated("guess") / "guess/package").string(), "guess");
    const auto first_secret = std::find_if(source.tests.begin(), source.tests.end(),
                                           [](const auto& t) { return t.name.rfind("secret/", 0) == 0; });
    // The iterator is dereferenced next and later turned into an index, so a package without
    // secret tests must stop here.
    ASSERT_NE(first_secret, source.tests.end());
    // Keeps the slash, so `secret/07` gives `/07`. Compared with the end of an exported name, that
    // finds `secret/1/07` but not `secret/1/107`.
    const std::string base = first_secret->name.substr(first_secret->name.find('/'));
    // Each would change or break if written plainly: a comment after #, a list, a boolean, an
    // escape, or spaces at the ends that a reader strips.
    const std::vector<std::string> strings = {
        "colon: space # hash", "- leading dash", "line\nbreak", "tab\there",   "quote \" and backslash \\",
        "bell \x07 control",   "[not, a, list]",  "true",        "unicode é ✓", " outer spaces ",
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(testing::PrintToString(s));
        // A fresh copy each time, so that no title or argument from the string before is left in
        // it.
        suite::package p = source;
        p.title = s;
        // The iterator belongs to the source's list and cannot be used on the copy's, so the
        // position is carried over as an index.
        const std::size_t k = static_cast<std::size_t>(first_secret - source.tests.begin());
        // A second, harmless argument shows whether the boundary between two arguments survives in
        // the list format.
        p.tests[k].args = {s, "plain"};
        for (const auto f : {suite::package_format::legacy, suite::package_format::v2025_09}) {
            const suite::format_traits& ft = suite::traits(f);
            SCOPED_TRACE(ft.name);
            const fs::path out = scratch_base() / "awkward" / ft.name;
            // An export or a parse that throws is recorded for this string and format, and the
            // remaining combinations still run.
            try {
                suite::export_package(p, {SOURCE_ROOT, BIN_DIR, out.string(), f});
                const auto doc = suite::yaml::parse_file((out / "guess/problem.yaml").string());
                ASSERT_TRUE(doc.find("name") && doc.find("name")->is_scalar());
                // The title is checked twice: here as the YAML reader gives it, and below through
                // the package loader.
                EXPECT_EQ(doc.find("name")->text, s);
                const suite::package back = suite::load_exported((out / "guess").string());
                EXPECT_EQ(back.title, s);
                const auto t = std::find_if(back.tests.begin(), back.tests.end(), [&](const auto& t) {
                    // The length test keeps the subtraction from wrapping around for names shorter
                    // than the wanted ending.
                    return t.name.size() > base.size() && t.name.compare(t.name.size() - base.size(), base.size(), base) == 0;
                });
                ASSERT_NE(t, back.tests.end());
                // For `- leading dash`, 2025-09 must return the two arguments as they were, while
                // legacy must return the words of `- leading dash plain`.
                EXPECT_EQ(t->args, ft.group_args_list ? p.tests[k].args : suite::split_words(s + " plain"));
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

}  // namespace
