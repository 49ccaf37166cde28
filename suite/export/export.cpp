// Writes one exported package: problem.yaml, the statement, the data (grouped by validator
// arguments where tests have them), the validators and every deliverable as a single file in its
// verdict folder; what differs between the format's versions comes from format_traits. Every
// YAML file is written by yaml-cpp's emitter. Linear in the size of the package.
#include "suite/export/export.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <yaml-cpp/emitter.h>
#include <yaml-cpp/emittermanip.h>

#include "suite/export/single_source.hpp"
#include "suite/export/statement.hpp"
#include "suite/package/constants.hpp"
#include "suite/package/yaml.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::letter;
using support::number_text;
using support::read_file;
using support::verdict;
using support::write_file;

namespace fs = std::filesystem;

std::optional<placement> place(const expectation& e, package_format f) {
    using enum verdict;
    const std::set<verdict> permitted = fold_memory(e.permitted), required = fold_memory(e.required);
    auto within = [](const std::set<verdict>& outer, const std::set<verdict>& inner) {
        return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
    };
    if (permitted == std::set<verdict>{AC}) return placement{"accepted", {}, {}, false};
    const folder_rule* failure_folders[] = {find_folder("wrong_answer"), find_folder("time_limit_exceeded"),
                                            find_folder("run_time_error")};
    if (traits(f).final_verdict_folders) {
        for (const folder_rule* rule : failure_folders)
            if (required == rule->required) return placement{rule->folder, {}, {}, false};
        return std::nullopt;
    }
    const folder_rule& brute = *find_folder("brute_force");
    if (required.empty()) {
        if (!within(brute.permitted, permitted)) return std::nullopt;
        placement pl{brute.folder, {}, {}, true};
        if (permitted != brute.permitted) pl.permitted = permitted;
        return pl;
    }
    for (const folder_rule* rule : {failure_folders[0], failure_folders[1], failure_folders[2], &brute, find_folder("rejected")})
        if (within(rule->permitted, permitted) && within(rule->required, required)) {
            placement pl{rule->folder, {}, {}, false};
            if (permitted != rule->permitted) pl.permitted = permitted;
            if (required != rule->required) pl.required = required;
            return pl;
        }
    return std::nullopt;
}

namespace {

void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    write_file(path.string(), text);
}

// The emitter quotes and escapes every scalar as YAML needs. Free text is double-quoted, as a
// reader must never take it for a number, a boolean or null; numbers go in as number_text
// writes them and come out plain, so readers take them as numbers.
void put_yaml(const fs::path& path, const YAML::Emitter& y) {
    if (!y.good()) throw std::runtime_error(path.string() + ": " + y.GetLastError());
    put(path, std::string(y.c_str()) + "\n");
}

void verdict_list(YAML::Emitter& y, const std::set<verdict>& s) {
    y << YAML::Flow << YAML::BeginSeq;
    for (verdict v : s) y << std::string(name(v));
    y << YAML::EndSeq;
}

// A submissions.yaml entry; `required` is left out when null.
void verdict_rule(YAML::Emitter& y, const std::string& key, const std::set<verdict>& permitted,
                  const std::set<verdict>* required) {
    y << YAML::Key << key << YAML::Value << YAML::BeginMap << YAML::Key << "permitted" << YAML::Value;
    verdict_list(y, permitted);
    if (required) {
        y << YAML::Key << "required" << YAML::Value;
        verdict_list(y, *required);
    }
    y << YAML::EndMap;
}

void copy_into(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Folder names of the format: letters, digits, `_ . -`, starting and ending with a letter or digit.
// Numbers are zero-padded to `width` digits, so that tools running groups in name order run
// seed-03 before seed-23.
std::string group_name(const std::vector<std::string>& args, std::size_t width) {
    if (args.empty()) return "default";
    std::string g;
    for (const auto& a : args) g += (g.empty() ? "" : "-") + a;
    std::string out;
    for (std::size_t i = 0; i < g.size();) {
        const auto digit = [&](std::size_t k) { return k < g.size() && std::isdigit(static_cast<unsigned char>(g[k])); };
        if (digit(i)) {
            std::size_t end = i;
            while (digit(end)) ++end;
            out += std::string(width > end - i ? width - (end - i) : 0, '0') + g.substr(i, end - i);
            i = end;
            continue;
        }
        const char c = g[i++];
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ? c : '_';
    }
    return out;
}

// The longest run of digits in any test's arguments.
std::size_t number_width(const std::vector<test_case>& tests) {
    std::size_t width = 0;
    for (const auto& t : tests)
        for (const auto& a : t.args)
            for (std::size_t i = 0, run = 0; i <= a.size(); ++i) {
                if (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]))) ++run;
                else run = 0;
                width = std::max(width, run);
            }
    return width;
}

// The package notes one heading level down, under this file's title.
std::string demoted(const std::string& md) {
    std::istringstream in(md);
    std::string out;
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        out += (!fenced && line.rfind("#", 0) == 0 ? "#" : "") + line + "\n";
    }
    return out;
}

class writer {
public:
    // A package in the open format brings its programs' sources (p.programs); the suite's own
    // packages take theirs from the build's table.
    writer(const package& p, const export_request& r)
        : p_(p), r_(r), f_(traits(r.format)), dest_(fs::path(r.out) / p.task), open_format_(!p.programs.empty()),
          sources_(open_format_ ? std::vector<source_entry>{}
                                : read_source_table((fs::path(r.bin).parent_path() / "sources.txt").string())) {}

    void write() {
        if (p_.scoring.on) check_scoring_expressible();
        prepare_destination();
        write_problem();
        write_statement();
        write_data();
        write_self_tests();
        write_programs();
        write_submissions();
        // A scoring package's groups are its own folders, which the manifest below does not nest.
        if (f_.generator_manifest && !p_.scoring.on) write_manifest();
        write_notes();
    }

private:
    const package& p_;
    const export_request& r_;
    const format_traits& f_;
    fs::path dest_;
    bool open_format_;
    std::vector<source_entry> sources_;
    std::vector<std::string> left_out_;  // deliverables no submission folder of this version can hold
    // Where each test went under data/ (without extension), in manifest order, and each secret
    // group's arguments: the generator manifest says the same.
    std::vector<std::pair<const test_case*, std::string>> placed_;
    std::map<std::string, std::vector<std::string>> groups_;
    std::string main_source_;  // the main solution as the manifest names it: /submissions/<folder>/<name>.cpp

    void prepare_destination() {
        if (fs::exists(dest_) && !fs::is_empty(dest_)) {
            if (!fs::exists(dest_ / "problem.yaml"))
                throw std::runtime_error(dest_.string() + ": exists and is not an exported package; not overwriting it");
            fs::remove_all(dest_);
        }
        fs::create_directories(dest_);
    }

    void write_program(const std::string& name, const fs::path& to) {
        if (open_format_) return write_package_program(name, to);
        const source_entry* e = find_source(sources_, name);
        if (!e) throw std::runtime_error("`" + name + "` is not in the build's table of sources");
        put(to, single_source(*e, r_.root));
    }

    // A program of a package in the open format, with its constants put in: C++ as one file (a
    // folder's one .cpp with the headers beside it inlined), another language's file or folder as
    // it is; the default output validator is the format's own and is not written.
    void write_package_program(const std::string& name, const fs::path& to) {
        const program_source* ps = nullptr;
        for (const auto& prog : p_.programs)
            if (prog.name == name) ps = &prog;
        if (!ps) throw std::runtime_error("`" + name + "`: no such program in the package");
        if (ps->language == "prebuilt") return;
        fs::path main = ps->source;
        if (ps->language == "c++" && fs::is_directory(main)) {
            std::vector<fs::path> units;
            for (const auto& e : fs::directory_iterator(main))
                if (e.path().extension() == ".cpp" || e.path().extension() == ".cc") units.push_back(e.path());
            if (units.size() != 1) throw std::runtime_error(main.string() + ": a C++ folder of one source file can be exported, not of " + std::to_string(units.size()));
            main = units.front();
        }
        if (ps->language == "c++") return put(to, substitute_constants(single_source({name, main.string(), {}}, main.parent_path().string()), p_.constants));
        const fs::path dest = fs::is_directory(main) ? fs::path(to).replace_extension() : fs::path(to).replace_extension(main.extension());
        if (!fs::is_directory(main)) return put(dest, substitute_constants(read_file(main.string()), p_.constants));
        for (const auto& e : fs::recursive_directory_iterator(main))
            if (e.is_regular_file()) put(dest / e.path().lexically_relative(main), substitute_constants(read_file(e.path().string()), p_.constants));
    }

    bool default_output_validator() const { return p_.output_validator == "default_output_validator" && !p_.interactive; }

    void write_problem() {
        const yaml::node doc = yaml::parse_file(p_.dir + "/problem.yaml");
        YAML::Emitter y;
        if (!open_format_)
            y << YAML::Comment("Every solution runs its solver on a 256 MiB stack of its own making; judges must not limit\n"
                               "the stack below 256 MiB (notes.md).");
        y << YAML::BeginMap;
        if (f_.version_key) y << YAML::Key << "problem_format_version" << YAML::Value << f_.name;
        if (f_.type_key && p_.scoring.on && !p_.interactive && !p_.multi_pass) {
            y << YAML::Key << "type" << YAML::Value << "scoring";
        } else if (f_.type_key && p_.scoring.on) {
            y << YAML::Key << "type" << YAML::Value << YAML::Flow << YAML::BeginSeq << "scoring";
            if (p_.interactive) y << "interactive";
            if (p_.multi_pass) y << "multi-pass";
            y << YAML::EndSeq;
        } else if (f_.type_key && p_.interactive) {
            y << YAML::Key << "type" << YAML::Value << "interactive";
        }
        if (!f_.type_key && p_.scoring.on) y << YAML::Key << "type" << YAML::Value << "scoring";
        y << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << p_.title;
        if (const yaml::node* n = doc.find("uuid"); n && n->is_scalar()) y << YAML::Key << "uuid" << YAML::Value << n->text;
        for (const char* key : {"license", "rights_owner"})
            if (const yaml::node* n = doc.find(key); n && n->is_scalar())
                y << YAML::Key << key << YAML::Value << YAML::DoubleQuoted << n->text;
        // A legacy package into legacy keeps its credits, in that version's keys.
        if (open_format_ && !f_.version_key && !doc.find("problem_format_version"))
            for (const char* key : {"author", "source", "source_url"})
                if (const yaml::node* n = doc.find(key); n && n->is_scalar())
                    y << YAML::Key << key << YAML::Value << YAML::DoubleQuoted << n->text;
        if (!f_.type_key && !default_output_validator())
            y << YAML::Key << "validation" << YAML::Value
              << std::string(p_.interactive ? "custom interactive" : "custom") + (p_.scoring.validator_scores ? " score" : "");
        if (!f_.type_key && p_.scoring.on) {
            y << YAML::Key << "grading" << YAML::Value << YAML::BeginMap;
            if (p_.scoring.minimise) y << YAML::Key << "objective" << YAML::Value << "min";
            y << YAML::Key << "show_test_data_groups" << YAML::Value << true << YAML::EndMap;
        }
        y << YAML::Key << "limits" << YAML::Value << YAML::BeginMap;
        if (f_.fixed_time_limit) y << YAML::Key << "time_limit" << YAML::Value << number_text(p_.time_limit());
        y << YAML::Key << "memory" << YAML::Value << number_text(p_.lim.memory_limit_mib);
        y << YAML::Key << "output" << YAML::Value << number_text(p_.lim.output_limit_mib);
        if (f_.fixed_time_limit) {
            if (p_.lim.time_resolution != 1.0)
                y << YAML::Key << "time_resolution" << YAML::Value << number_text(p_.lim.time_resolution);
            y << YAML::Key << "time_multipliers" << YAML::Value << YAML::BeginMap;
            y << YAML::Key << "ac_to_time_limit" << YAML::Value << number_text(p_.lim.ac_to_time_limit);
            y << YAML::Key << "time_limit_to_tle" << YAML::Value << number_text(p_.lim.time_limit_to_tle);
            y << YAML::EndMap;
        } else {
            y << YAML::Key << "time_multiplier" << YAML::Value << number_text(p_.lim.ac_to_time_limit);
            y << YAML::Key << "time_safety_margin" << YAML::Value << number_text(p_.lim.time_limit_to_tle);
            // Judges read the fixed limit from this file where the version has no key for it.
            put(dest_ / ".timelimit", number_text(p_.time_limit()) + "\n");
        }
        y << YAML::EndMap << YAML::EndMap;
        put_yaml(dest_ / "problem.yaml", y);
    }

    // LaTeX in both versions: the format allows Markdown in 2025-09, but tools that take only
    // one statement file per language read .tex.
    // A package in the open format without a Markdown statement keeps its LaTeX one, constants put in.
    void write_statement() {
        const fs::path tex = fs::path(p_.dir) / "statement/problem.en.tex", legacy_tex = fs::path(p_.dir) / "problem_statement/problem.en.tex";
        if (open_format_ && !fs::exists(fs::path(p_.dir) / "statement/problem.en.md") && (fs::exists(tex) || fs::exists(legacy_tex)))
            return put(dest_ / f_.statement_folder / "problem.en.tex",
                       substitute_latex_constants(read_file((fs::exists(tex) ? tex : legacy_tex).string()), p_.constants));
        put(dest_ / f_.statement_folder / "problem.en.tex", statement_latex(read_statement(p_)));
    }

    void write_data() {
        bool grouped = false;
        for (const auto& t : p_.tests) {
            if (t.name.rfind("sample/", 0) != 0 && t.name.rfind("secret/", 0) != 0)
                throw std::runtime_error(t.name + ": only sample/ and secret/ tests can be exported");
            if (t.name.rfind("sample/", 0) == 0 && !t.args.empty())
                throw std::runtime_error(t.name + ": a sample with validator arguments cannot be exported");
            grouped = grouped || !t.args.empty();
        }
        // One folder per argument list; two lists that read alike as folder names get numbered.
        std::map<std::string, std::vector<std::string>> groups;
        const std::size_t width = number_width(p_.tests);
        std::map<std::vector<std::string>, std::string> folder_of;
        auto group_folder = [&](const std::vector<std::string>& args) {
            if (auto it = folder_of.find(args); it != folder_of.end()) return it->second;
            std::string g = group_name(args, width);
            for (int k = 2; groups.count(g); ++k) g = group_name(args, width) + "-" + std::to_string(k);
            groups[g] = args;
            return folder_of[args] = g;
        };
        for (const auto& t : p_.tests) {
            const fs::path in = p_.input(t), ans = p_.answer(t);
            if (!fs::exists(in) || !fs::exists(ans))
                throw std::runtime_error(t.name + ": no data (run `suite generate " + p_.task + "` first)");
            const auto slash = t.name.find('/');
            fs::path to = dest_ / "data" / t.name.substr(0, slash);
            // A scoring package's folders are its groups: they stay, with their own configuration.
            if (grouped && !p_.scoring.on && t.name.rfind("secret/", 0) == 0) {
                to /= group_folder(t.args);
            }
            to /= t.name.substr(slash + 1);
            placed_.emplace_back(&t, to.lexically_relative(dest_ / "data").generic_string());
            copy_into(in, to.string() + ".in");
            copy_into(ans, to.string() + ".ans");
            const fs::path interaction = fs::path(in).replace_extension(".interaction");
            if (fs::exists(interaction)) {
                copy_into(interaction, to.string() + ".interaction");
                // The dialogue stands in for the sample in the statement; contestants download
                // the judge's input and answer.
                if (f_.download_files) {
                    copy_into(in, to.string() + ".in.download");
                    copy_into(ans, to.string() + ".ans.download");
                }
            }
        }
        if (p_.scoring.on) return write_scoring_configs();
        for (const auto& [g, args] : groups) write_group_config(dest_ / "data/secret" / g / f_.group_config, args);
        groups_ = groups;
    }

    // Each argument a quoted string in a list, or (legacy) all of them as one string of words.
    void write_group_config(const fs::path& path, const std::vector<std::string>& args) const {
        YAML::Emitter y;
        y << YAML::BeginMap << YAML::Key << f_.group_args_key << YAML::Value;
        if (f_.group_args_list) {
            y << YAML::Flow << YAML::BeginSeq;
            for (const auto& a : args) y << YAML::DoubleQuoted << a;
            y << YAML::EndSeq;
        } else {
            std::string words;
            for (const auto& a : args) words += (words.empty() ? "" : " ") + a;
            y << YAML::DoubleQuoted << words;
        }
        y << YAML::EndMap;
        put_yaml(path, y);
    }

    // The validator's and checker's self-tests, where format_traits puts them.
    void write_self_tests() {
        for (const auto& t : p_.self_tests) {
            const bool output = t.kind != "invalid_input";
            if (output && p_.interactive && !f_.interactive_output_self_tests) continue;
            const fs::path to = dest_ / f_.self_test_folder / t.kind / t.name;
            for (const char* ext : {".in", ".ans", ".out"}) {
                if (!output && std::string(ext) != ".in") break;
                const fs::path from = p_.self_test_stem(t) + ext;
                if (!fs::exists(from)) throw std::runtime_error(from.string() + ": missing self-test file");
                copy_into(from, to.string() + ext);
            }
        }
    }

    void write_programs() {
        if (!p_.validator.empty()) write_program(p_.validator, dest_ / "input_validators" / (p_.validator + ".cpp"));
        const std::string& out = p_.interactive ? p_.judge : p_.output_validator;
        write_program(out, dest_ / f_.output_validator_folder / (out + ".cpp"));
        std::set<std::string> gens;
        for (const auto& t : p_.tests)
            if (!t.generate.empty()) gens.insert(t.generate[0]);
        std::string readme = std::string("# Generators\n\n") +
                             (f_.generator_manifest ? "generators.yaml makes data/ again. " : "Informational: every test is in data/. ") +
                             "Each secret test came from one command:\n\n";
        for (const auto& g : gens) write_program(g, dest_ / "generators" / (g + ".cpp"));
        if (!p_.scoring.grader.empty()) write_program(p_.scoring.grader, dest_ / "graders" / (p_.scoring.grader + ".cpp"));
        for (const auto& t : p_.tests) {
            if (t.generate.empty()) continue;
            std::string cmd;
            for (const auto& w : t.generate) cmd += (cmd.empty() ? "" : " ") + w;
            readme += "- `" + t.name + "`: `" + cmd + "`" + (t.purpose.empty() ? "" : " (" + t.purpose + ")") + "\n";
        }
        if (!gens.empty()) put(dest_ / "generators/README.md", readme);
    }

    // --- Scoring packages -------------------------------------------------------------------
    // A 2025-09 package goes to either version; in legacy each group becomes a folder graded by
    // the default grader, `always_accept` with its case maximum as accept_score, since 2025-09
    // scores a group whatever its cases' verdicts. What legacy cannot say refuses that version.
    // A legacy package keeps its grading and goes to legacy only.

    [[noreturn]] void refuse_scoring(const std::string& why) const {
        throw std::runtime_error(std::string("a scoring package cannot be exported as ") + f_.name + ": " + why);
    }

    // The output validator's (or judge's) source text, every file of a program folder.
    std::string output_validator_text() const {
        const std::string& name = p_.interactive ? p_.judge : p_.output_validator;
        std::string text;
        for (const auto& prog : p_.programs) {
            if (prog.name != name || prog.language == "prebuilt") continue;
            if (!fs::is_directory(prog.source)) return read_file(prog.source);
            for (const auto& e : fs::recursive_directory_iterator(prog.source))
                if (e.is_regular_file()) text += read_file(e.path().string());
        }
        return text;
    }

    void check_scoring_expressible() const {
        if (p_.scoring.legacy) {
            if (r_.format != package_format::legacy)
                refuse_scoring("its legacy grading (testdata.yaml's graders, their flags and scores per folder) has no "
                               "2025-09 form; export it as legacy");
            return;
        }
        if (r_.format != package_format::legacy) return;
        for (const auto& g : p_.scoring.groups) {
            if (!g.require_pass.empty())
                refuse_scoring(g.name + ": require_pass: legacy grading has no dependencies between groups");
            if (!g.max_score) refuse_scoring(g.name + ": an unbounded max_score: legacy has no case without a maximum");
        }
        if (p_.scoring.groups.front().how == aggregation::pass_fail && p_.scoring.groups.size() > 1)
            refuse_scoring("secret is pass-fail over test data groups, which legacy's folders cannot grade as one");
        if (p_.multi_pass) refuse_scoring("multi-pass validation does not exist in legacy");
        // A validator's score files are seen only in its source; one that names them may write them.
        const std::string text = output_validator_text();
        if (text.find("score_multiplier.txt") != std::string::npos)
            refuse_scoring("its output validator writes score_multiplier.txt (its source names it): legacy has no score multiplier");
        if (text.find("score.txt") != std::string::npos)
            refuse_scoring("its output validator writes score.txt (its source names it): legacy reads validator scores only "
                           "under `validation: custom score`, where every accepted case must have one, while 2025-09 gives "
                           "a case without one its maximum");
    }

    // The validator arguments of the tests under `folder` (directly in it when `direct`), which must
    // be one list: the export writes a folder's configuration, not a case's.
    std::pair<std::vector<std::string>, std::vector<std::string>> folder_args(const std::string& folder, bool direct) const {
        std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> args;
        for (const auto& t : p_.tests) {
            const std::string parent = fs::path(t.name).parent_path().generic_string();
            if (direct ? parent != folder : t.name.rfind(folder + "/", 0) != 0) continue;
            if (!args) args.emplace(t.args, t.input_args);
            else if (args->first != t.args || args->second != t.input_args)
                refuse_scoring(folder + ": its tests have different validator arguments (a case's own .yaml), "
                                        "which the export does not write");
        }
        return args.value_or(std::pair<std::vector<std::string>, std::vector<std::string>>{});
    }

    void emit_args(YAML::Emitter& y, const std::pair<std::vector<std::string>, std::vector<std::string>>& args) const {
        const bool list = f_.group_args_list;
        auto one = [&](const char* key, const std::vector<std::string>& words) {
            if (words.empty()) return;
            y << YAML::Key << key << YAML::Value;
            if (!list) {
                std::string joined;
                for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
                y << YAML::DoubleQuoted << joined;
                return;
            }
            y << YAML::Flow << YAML::BeginSeq;
            for (const auto& w : words) y << YAML::DoubleQuoted << w;
            y << YAML::EndSeq;
        };
        one(f_.group_args_key, args.first);
        one(list ? "input_validator_args" : "input_validator_flags", args.second);
    }

    std::size_t cases_under(const std::string& folder) const {
        std::size_t n = 0;
        for (const auto& t : p_.tests) n += t.name.rfind(folder + "/", 0) == 0;
        return n;
    }

    void write_scoring_configs() {
        if (p_.scoring.legacy) return write_legacy_grading();
        if (f_.format == package_format::legacy) return write_groups_as_folders();
        const bool grouped = p_.scoring.groups.size() > 1;
        for (const auto& g : p_.scoring.groups) {
            YAML::Emitter y;
            y << YAML::BeginMap << YAML::Key << "max_score" << YAML::Value;
            if (g.max_score) y << number_text(*g.max_score);
            else y << "unbounded";
            y << YAML::Key << "score_aggregation" << YAML::Value
              << (g.how == aggregation::sum ? "sum" : g.how == aggregation::min ? "min" : "pass-fail");
            if (!g.require_pass.empty()) {
                y << YAML::Key << "require_pass" << YAML::Value << YAML::Flow << YAML::BeginSeq;
                for (const auto& r : g.require_pass) y << YAML::DoubleQuoted << r;
                y << YAML::EndSeq;
            }
            if (g.name != "secret" || !grouped) emit_args(y, folder_args(g.name, false));
            y << YAML::EndMap;
            put_yaml(dest_ / "data" / g.name / f_.group_config, y);
        }
    }

    // One legacy testdata.yaml of a 2025-09 group (or of secret without groups).
    void put_grading(const std::string& folder, const std::string& flags, std::optional<double> accept,
                     const std::pair<std::vector<std::string>, std::vector<std::string>>& args) {
        YAML::Emitter y;
        y << YAML::BeginMap << YAML::Key << "grader_flags" << YAML::Value << flags;
        if (accept) {
            y << YAML::Key << "accept_score" << YAML::Value << support::exact_number_text(*accept);
            y << YAML::Key << "reject_score" << YAML::Value << 0;
        }
        emit_args(y, args);
        y << YAML::EndMap;
        put_yaml(dest_ / "data" / folder / f_.group_config, y);
    }

    // 2025-09 groups as legacy folders: the root sums sample (0, whatever its verdicts, as 2025-09
    // does not score samples) and secret, judging every case (on_reject: continue).
    void write_groups_as_folders() {
        auto flags = [](aggregation how) { return std::string("always_accept ") + (how == aggregation::sum ? "sum" : "min"); };
        auto case_max = [&](const score_group& g) {
            return g.how == aggregation::sum ? *g.max_score / static_cast<double>(cases_under(g.name)) : *g.max_score;
        };
        YAML::Emitter root;
        root << YAML::BeginMap << YAML::Key << "on_reject" << YAML::Value << "continue" << YAML::EndMap;
        put_yaml(dest_ / "data" / f_.group_config, root);
        if (cases_under("sample")) put_grading("sample", "always_accept", 0.0, {});
        const score_group& secret = p_.scoring.groups.front();
        if (p_.scoring.groups.size() == 1) return put_grading("secret", flags(secret.how), case_max(secret), folder_args("secret", false));
        put_grading("secret", flags(secret.how), std::nullopt, {});
        for (std::size_t i = 1; i < p_.scoring.groups.size(); ++i) {
            const score_group& g = p_.scoring.groups[i];
            put_grading(g.name, flags(g.how), case_max(g), folder_args(g.name, false));
        }
    }

    // A legacy package's folders as it gives them: each key where its folder's setting differs from
    // the one it inherits. `ignore_sample` is the root's alone, but folders inherit their parent's
    // flags: each folder below the root states its flags without it.
    void write_legacy_grading() {
        const std::vector<legacy_folder>& folders = p_.scoring.folders;
        std::map<std::string, const legacy_grading*> by_name;
        for (const auto& f : folders) by_name[f.name] = &f.grading;
        const legacy_grading defaults{};
        auto own_flags = [](const legacy_folder& f) {
            std::vector<std::string> w = f.grading.flags;
            if (!f.name.empty()) std::erase(w, std::string("ignore_sample"));
            return w;
        };
        std::map<std::string, std::vector<std::string>> flags_of;
        for (const auto& folder : folders) {
            const legacy_grading& g = folder.grading;
            const std::string parent = fs::path(folder.name).parent_path().generic_string();
            const legacy_grading& up = folder.name.empty() ? defaults : *by_name.at(parent);
            const std::vector<std::string> flags = flags_of[folder.name] = own_flags(folder);
            YAML::Emitter y;
            y << YAML::BeginMap;
            if (g.on_reject_continue != up.on_reject_continue)
                y << YAML::Key << "on_reject" << YAML::Value << (g.on_reject_continue ? "continue" : "break");
            if (g.custom != up.custom) y << YAML::Key << "grading" << YAML::Value << (g.custom ? "custom" : "default");
            if (flags != (folder.name.empty() ? up.flags : folder.name.find('/') == std::string::npos ? up.flags : flags_of[parent])) {
                std::string words;
                for (const auto& w : flags) words += (words.empty() ? "" : " ") + w;
                y << YAML::Key << "grader_flags" << YAML::Value << YAML::DoubleQuoted << words;
            }
            if (g.accept_score != up.accept_score)
                y << YAML::Key << "accept_score" << YAML::Value << support::exact_number_text(g.accept_score);
            if (g.reject_score != up.reject_score)
                y << YAML::Key << "reject_score" << YAML::Value << support::exact_number_text(g.reject_score);
            if (g.range_lo != up.range_lo || g.range_hi != up.range_hi) {
                auto end = [](double v) { return std::isinf(v) ? std::string(v < 0 ? "-inf" : "inf") : support::exact_number_text(v); };
                y << YAML::Key << "range" << YAML::Value << YAML::DoubleQuoted << end(g.range_lo) + " " + end(g.range_hi);
            }
            if (cases_direct(folder.name)) emit_args(y, folder_args(folder.name, true));
            y << YAML::EndMap;
            if (std::string(y.c_str()) != "{}") put_yaml(dest_ / "data" / folder.name / f_.group_config, y);
        }
    }

    bool cases_direct(const std::string& folder) const {
        for (const auto& t : p_.tests)
            if (fs::path(t.name).parent_path().generic_string() == folder) return true;
        return false;
    }

    // Where a submission of the package stands: its folder and file under submissions/.
    fs::path source_path(const std::string& name) const {
        for (const auto& prog : p_.programs)
            if (prog.name == name) return fs::path(prog.source).lexically_relative(fs::path(p_.dir) / "submissions");
        throw std::runtime_error("`" + name + "`: no such program in the package");
    }

    // Same version: every submission where it stands, with the author's submissions.yaml, whose keys
    // name those paths. 2025-09 into legacy: accepted/ when every case must pass, else
    // partially_accepted/ (always_accept makes every final verdict AC), and a submissions.yaml of
    // the score expectations and the rules on groups.
    void write_scoring_submissions() {
        const bool same = p_.scoring.legacy == (f_.format == package_format::legacy);
        std::vector<std::pair<std::string, fs::path>> placed;
        for (const auto& [name, e] : p_.solutions) {
            fs::path rel = source_path(name);
            if (!same) rel = fs::path(fold_memory(e.permitted) == std::set<verdict>{verdict::AC} ? "accepted" : "partially_accepted") / rel.filename();
            placed.emplace_back(name, rel);
            // A file keeps its name, which submissions.yaml's keys may give; a folder becomes one file.
            const bool file = fs::is_regular_file(fs::path(p_.dir) / "submissions" / source_path(name));
            write_program(name, dest_ / "submissions" / (file ? rel : rel.parent_path() / (rel.filename().string() + ".cpp")));
            if (name == p_.main) main_source_ = "/submissions/" + rel.generic_string();
        }
        const fs::path rules = fs::path(p_.dir) / "submissions/submissions.yaml";
        if (same) {
            if (fs::exists(rules)) copy_into(rules, dest_ / "submissions/submissions.yaml");
            return;
        }
        YAML::Emitter y;
        y << YAML::Comment("Scores expected by group; the per-case verdicts are rules on groups.") << YAML::BeginMap;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const expectation& e = p_.solutions[i].second;
            std::map<std::string, std::pair<const test_rule*, const score_rule*>> by_pattern;
            const score_rule* total = nullptr;
            for (const auto& r : e.test_rules)
                if (!r.pattern.empty()) by_pattern[r.pattern].first = &r;
            for (const auto& r : e.score_rules) (r.pattern.empty() ? total : by_pattern[r.pattern].second) = &r;
            y << YAML::Key << YAML::DoubleQuoted << placed[i].second.generic_string() << YAML::Value << YAML::BeginMap;
            auto score = [&](const score_rule& r) {
                y << YAML::Key << "score" << YAML::Value;
                if (r.lo == r.hi) y << support::exact_number_text(r.lo);
                else y << YAML::Flow << YAML::BeginSeq << support::exact_number_text(r.lo) << support::exact_number_text(r.hi) << YAML::EndSeq;
            };
            if (total) score(*total);
            for (const auto& [pattern, rs] : by_pattern) {
                y << YAML::Key << YAML::DoubleQuoted << pattern << YAML::Value << YAML::BeginMap;
                if (const test_rule* t = rs.first) {
                    if (t->permitted) y << YAML::Key << "permitted" << YAML::Value, verdict_list(y, fold_memory(*t->permitted));
                    if (t->required) y << YAML::Key << "required" << YAML::Value, verdict_list(y, fold_memory(*t->required));
                    if (t->message) y << YAML::Key << "message" << YAML::Value << YAML::DoubleQuoted << *t->message;
                }
                if (rs.second) score(*rs.second);
                y << YAML::EndMap;
            }
            y << YAML::EndMap;
        }
        y << YAML::EndMap;
        put_yaml(dest_ / "submissions/submissions.yaml", y);
    }

    void write_submissions() {
        if (p_.scoring.on) return write_scoring_submissions();
        std::vector<std::pair<std::string, placement>> placed;
        bool lifted = false;  // some brute_force submission requires nothing
        for (const auto& [name, e] : p_.solutions) {
            if (auto pl = place(e, r_.format)) {
                placed.emplace_back(name, *pl);
                lifted = lifted || pl->no_requirement;
            } else {
                left_out_.push_back(name);
            }
        }
        const folder_rule& brute = *find_folder("brute_force");
        for (auto& [name, pl] : placed) {
            write_program(name, dest_ / "submissions" / pl.folder / (name + ".cpp"));
            if (name == p_.main) main_source_ = "/submissions/" + pl.folder + "/" + name + ".cpp";
            if (lifted && pl.folder == brute.folder && !pl.no_requirement && !pl.required) pl.required = brute.required;
        }
        YAML::Emitter y;
        y << YAML::Comment("Expectations beyond the folders' defaults (MLE counts as RTE).") << YAML::BeginMap;
        bool any = false;
        // A folder key replaces the whole default entry in some tools, so it states both sets.
        // `required` is the folder's permitted set: the key must be there, since the format
        // overrides a folder's defaults key by key and would keep brute_force's required
        // [RTE, TLE]; and a run whose every verdict is permitted always has one in that set, so
        // it requires nothing. All four verdicts would say the same; this names only verdicts
        // the folder permits.
        if (lifted) {
            verdict_rule(y, brute.folder, brute.permitted, &brute.permitted);
            any = true;
        }
        for (const auto& [name, pl] : placed) {
            if (!pl.permitted && !pl.required) continue;
            // Where a rule requires, it also permits explicitly: an absent `permitted` means all
            // four verdicts to a tool that reads the rule alone.
            const std::set<verdict>& permitted = pl.permitted ? *pl.permitted : find_folder(pl.folder)->permitted;
            verdict_rule(y, pl.folder + "/" + name + ".cpp", permitted, pl.required ? &*pl.required : nullptr);
            any = true;
        }
        y << YAML::EndMap;
        if (any) put_yaml(dest_ / "submissions/submissions.yaml", y);
    }

    // generators/generators.yaml: every secret test by its generator's command, every other file
    // of data/ copied from generators/committed/, each argument group's test_group.yaml, and the
    // main solution writing the answers the commands do not. The format's tools regenerate data/
    // from it byte for byte.
    void write_manifest() {
        const fs::path committed = dest_ / "generators" / "committed";
        auto copy_rule = [&](YAML::Emitter& y, const std::string& name, const std::string& rel) {
            for (const char* ext : {".in", ".ans", ".out", ".interaction", ".in.download", ".ans.download"})
                if (fs::exists(dest_ / "data" / (rel + ext))) copy_into(dest_ / "data" / (rel + ext), committed / (rel + ext));
            y << YAML::Key << YAML::DoubleQuoted << name << YAML::Value << YAML::BeginMap << YAML::Key << "copy" << YAML::Value
              << ("committed/" + rel) << YAML::EndMap;
        };
        auto test_rule = [&](YAML::Emitter& y, const test_case& t, const std::string& rel) {
            const std::string name = fs::path(rel).filename().string();
            if (t.generate.empty()) return copy_rule(y, name, rel);
            std::string cmd = t.generate[0] + ".cpp";
            for (std::size_t i = 1; i < t.generate.size(); ++i) cmd += " " + t.generate[i];
            y << YAML::Key << YAML::DoubleQuoted << name << YAML::Value << cmd;  // a name, never a number
        };
        YAML::Emitter y;
        y << YAML::Comment("Makes every file of data/ (a secret test by its generator's command).") << YAML::BeginMap;
        // An interactive task's answers are empty; its tools still ask for the solution.
        if (!main_source_.empty()) y << YAML::Key << "solution" << YAML::Value << main_source_;
        y << YAML::Key << "data" << YAML::Value << YAML::BeginMap;
        for (const char* part : {"sample", "secret"}) {
            y << YAML::Key << part << YAML::Value << YAML::BeginMap << YAML::Key << "data" << YAML::Value << YAML::BeginMap;
            const std::string prefix = std::string(part) + "/";
            for (const auto& [g, args] : groups_) {
                if (prefix != "secret/") break;
                y << YAML::Key << YAML::DoubleQuoted << g << YAML::Value << YAML::BeginMap << YAML::Key << "test_group.yaml" << YAML::Value
                  << YAML::BeginMap << YAML::Key << f_.group_args_key << YAML::Value << YAML::Flow << YAML::BeginSeq;
                for (const auto& a : args) y << YAML::DoubleQuoted << a;
                y << YAML::EndSeq << YAML::EndMap << YAML::Key << "data" << YAML::Value << YAML::BeginMap;
                for (const auto& [t, rel] : placed_)
                    if (rel.rfind(prefix + g + "/", 0) == 0) test_rule(y, *t, rel);
                y << YAML::EndMap << YAML::EndMap;
            }
            for (const auto& [t, rel] : placed_)
                if (rel.rfind(prefix, 0) == 0 && (groups_.empty() || prefix == "sample/")) test_rule(y, *t, rel);
            y << YAML::EndMap << YAML::EndMap;
        }
        std::map<std::string, std::vector<std::string>> self;  // kind -> names
        for (const auto& t : p_.self_tests)
            if (fs::exists(dest_ / "data" / t.kind / (t.name + ".in"))) self[t.kind].push_back(t.name);
        for (const auto& [kind, names] : self) {
            y << YAML::Key << kind << YAML::Value << YAML::BeginMap << YAML::Key << "data" << YAML::Value << YAML::BeginMap;
            for (const auto& n : names) copy_rule(y, n, kind + "/" + n);
            y << YAML::EndMap << YAML::EndMap;
        }
        y << YAML::EndMap << YAML::EndMap;
        put_yaml(dest_ / "generators/generators.yaml", y);
    }

    void write_notes() {
        std::string n = "# " + p_.title + ": notes for judges\n\n## Judging settings\n\n";
        if (open_format_) {
            n += "- Time limit " + number_text(p_.time_limit()) + " s, memory " + number_text(p_.lim.memory_limit_mib) +
                 " MiB, output " + number_text(p_.lim.output_limit_mib) + " MiB.\n";
            if (!left_out_.empty()) {
                n += "- Not in submissions/: ";
                for (std::size_t i = 0; i < left_out_.size(); ++i) n += (i ? ", " : "") + ("`" + left_out_[i] + "`");
                n += f_.left_out_note;
            }
            if (p_.scoring.on && !p_.scoring.legacy && f_.format == package_format::legacy)
                n += "- Scoring: each test data group is a folder graded `always_accept` with its cases' maximum as\n"
                     "  `accept_score` (2025-09 scores a group whatever its cases' verdicts), so every final verdict is\n"
                     "  AC; a submission not held to AC on every case is in `partially_accepted/`, and\n"
                     "  `submissions/submissions.yaml` keeps its score and verdict expectations by group.\n";
            return put(dest_ / "notes.md", n);
        }
        n += "- Every program is one C++ file; it builds with `g++ -O2 -std=c++20 file.cpp` (or the format's\n"
             "  `-std=gnu++23 -static`). Assertions are part of the programs' behaviour: do not define NDEBUG.\n";
        n += "- Every solution runs its solver on a 256 MiB stack it maps itself. Do not limit the stack below\n"
             "  256 MiB: where the address space is too tight to map it, the solver falls back to the process\n"
             "  stack, and the trie and generation solvers recurse once per letter or prime factor.\n";
        n += "- Time limit " + number_text(p_.time_limit()) + " s, memory " + number_text(p_.lim.memory_limit_mib) +
             " MiB (the stack reserve above counts against an address-space limit), output " +
             number_text(p_.lim.output_limit_mib) + " MiB.\n";
        if (!left_out_.empty()) {
            n += "- Not in submissions/: ";
            for (std::size_t i = 0; i < left_out_.size(); ++i) n += (i ? ", " : "") + ("`" + left_out_[i] + "`");
            n += f_.left_out_note;
        }
        if (!p_.self_tests.empty())
            n += f_.self_test_note;
        const fs::path notes = fs::path(p_.dir) / "notes.md";
        if (fs::exists(notes)) n += "\n" + demoted(read_file(notes.string()));
        put(dest_ / "notes.md", n);
    }
};

}  // namespace

void export_package(const package& p, const export_request& r) { writer(p, r).write(); }

}  // namespace suite
