// Helpers of the package tests: files, the manifest's tests (generators/generators.yaml read line by line), running
// a generator, the main solution and the output checker with its scratch folder, and the committed
// checksums. Each helper is linear in the files it reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "support/process.hpp"
#include "support/sha256.hpp"
#include "tests/support/testing.hpp"

namespace package_testing {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spill(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline std::vector<std::string> words(const std::string& text) { return testing_support::tokens(text); }

inline support::run_options with_args(std::vector<std::string> args, double wall_limit) {
    support::run_options opt;
    opt.args = std::move(args);
    opt.wall_limit = wall_limit;
    return opt;
}

// A scratch folder for checker files, removed with its contents at the end of the test.
struct scratch {
    std::string dir;
    scratch() {
        char tmpl[] = "/tmp/package_test_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~scratch() { support::run("/bin/rm", "", with_args({"-rf", dir}, 60)); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

struct check_result {
    int code;
    std::string message;
};

// One test of the manifest: its name, generator words, targets and judge arguments.
struct entry {
    std::string name;
    std::vector<std::string> generate, targets, args;
};

// The text after `key` in `line`, or "".
inline std::string after(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    return at == std::string::npos ? "" : line.substr(at + key.size());
}

// A flow sequence `[a, b]` as its items.
inline std::vector<std::string> flow(std::string s) {
    for (char& c : s)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    return words(s);
}

// One task's package folder; `wall_limit` bounds every helper run that names none.
struct package {
    std::string dir;
    double wall_limit = 60;

    support::run_options with_args(std::vector<std::string> args) const {
        return package_testing::with_args(std::move(args), wall_limit);
    }
    support::run_options with_args(std::vector<std::string> args, double limit) const {
        return package_testing::with_args(std::move(args), limit);
    }

    // The manifest's block lines: each key's path from the top (names unquoted) and its value.
    // generators/generators.yaml as the conversion writes it, or the former tests.yaml.
    std::vector<std::pair<std::vector<std::string>, std::string>> manifest_lines() const {
        std::ifstream in(dir + "/generators/generators.yaml");
        std::vector<std::pair<std::vector<std::string>, std::string>> out;
        std::vector<std::pair<std::size_t, std::string>> open;  // indent, key
        for (std::string line; std::getline(in, line);) {
            const auto indent = line.find_first_not_of(' ');
            if (indent == std::string::npos || line[indent] == '#' || line[indent] == '-') continue;
            const auto colon = line.find(':', line[indent] == '"' ? line.find('"', indent + 1) : indent);
            if (colon == std::string::npos) continue;
            std::string k = line.substr(indent, colon - indent), v = colon + 1 < line.size() ? line.substr(colon + 2) : "";
            if (k.size() > 1 && k.front() == '"') k = k.substr(1, k.size() - 2);
            if (v.size() > 1 && v.front() == '"') v = v.substr(1, v.size() - 2);
            if (const auto hash = v.find("  #"); hash != std::string::npos) v = v.substr(0, hash);
            while (!open.empty() && open.back().first >= indent) open.pop_back();
            open.emplace_back(indent, k);
            std::vector<std::string> path;
            for (const auto& o : open) path.push_back(o.second);
            out.emplace_back(std::move(path), v);
        }
        return out;
    }

    // The value of a deliverable's key (main, checker, ...) of the manifest, or "".
    std::string key(const std::string& k) const {
        if (!std::ifstream(dir + "/generators/generators.yaml")) {
            std::ifstream in(dir + "/tests.yaml");
            for (std::string line; std::getline(in, line);)
                if (line.rfind(k + ": ", 0) == 0) {
                    const auto w = words(line.substr(k.size() + 2));
                    return w.empty() ? "" : w[0];
                }
            return "";
        }
        for (const auto& [path, v] : manifest_lines())
            if (path == std::vector<std::string>{"suite", k}) return words(v).empty() ? "" : words(v)[0];
        return "";
    }

    std::string main_solution() const { return key("main"); }

    // The tests in manifest order (no self-tests): a case is a key under a `data:` with no keys of
    // its own; its notes are the keys under its name in the group's `suite:`.
    std::vector<entry> manifest() const {
        if (!std::ifstream(dir + "/generators/generators.yaml")) return tests_yaml();
        const auto lines = manifest_lines();
        std::vector<entry> out;
        std::map<std::string, std::size_t> at;
        auto name_of = [](const std::vector<std::string>& path, std::size_t end) {
            std::string name;
            for (std::size_t i = 0; i < end; ++i)
                if (path[i] != "data" || i % 2) name += (name.empty() ? "" : "/") + path[i];
            return name;
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& [path, v] = lines[i];
            const bool has_keys = i + 1 < lines.size() && lines[i + 1].first.size() > path.size();
            if (path.size() >= 2 && path[path.size() - 2] == "data" && !has_keys) {
                const std::string name = name_of(path, path.size());
                for (const char* self : {"invalid_input/", "valid_output/", "invalid_output/"})
                    if (name.rfind(self, 0) == 0) goto next;
                at[name] = out.size();
                out.push_back({name, words(v), {}, {}});
            }
        next:;
        }
        EXPECT_FALSE(out.empty()) << dir << "/generators/generators.yaml: no tests read";
        for (const auto& [path, v] : lines)
            if (path.size() >= 3 && path[path.size() - 3] == "suite" && path.size() > 3) {
                const std::string name = name_of(path, path.size() - 3) + "/" + path[path.size() - 2];
                if (!at.count(name)) continue;
                if (path.back() == "targets") out[at[name]].targets = flow(v);
                if (path.back() == "args") out[at[name]].args = flow(v);
            }
        return out;
    }

    std::vector<entry> tests_yaml() const {
        std::ifstream in(dir + "/tests.yaml");
        EXPECT_TRUE(in);
        std::vector<entry> out;
        for (std::string line; std::getline(in, line);) {
            if (auto v = after(line, "- name: "); !v.empty()) out.push_back({words(v)[0], {}, {}, {}});
            else if (out.empty()) continue;
            else if (auto g = after(line, "generate: "); !g.empty()) out.back().generate = words(g);
            else if (auto t = after(line, "targets: "); !t.empty()) out.back().targets = flow(t);
            else if (auto a = after(line, "args: "); !a.empty()) out.back().args = flow(a);
        }
        return out;
    }

    std::string generate(const std::vector<std::string>& command) const {
        auto r = support::run(testing_support::bin(command[0]), "", with_args({command.begin() + 1, command.end()}));
        testing_support::expect_ok(r, command[0]);
        return r.out;
    }

    // A generated test input, or a committed sample's.
    std::string input_of(const entry& e) const {
        return e.generate.empty() ? slurp(dir + "/data/" + e.name + ".in") : generate(e.generate);
    }

    std::string run_main(const std::string& input) const {
        auto r = testing_support::run_bin(main_solution(), input);
        testing_support::expect_ok(r, "main solution");
        return r.out;
    }

    // The manifest's checker on one output, with the judge message it wrote.
    check_result check(const scratch& s, const std::string& input, const std::string& answer,
                       const std::string& output) const {
        spill(s.path("in"), input);
        spill(s.path("ans"), answer);
        std::remove(s.path("judgemessage.txt").c_str());
        auto r = testing_support::run_bin(key("checker"), output, with_args({s.path("in"), s.path("ans"), s.dir}));
        EXPECT_EQ(r.signal, 0) << r.describe() << r.err;
        return {r.exit_code, slurp(s.path("judgemessage.txt"))};
    }

    // checksums.txt as path -> digest.
    std::map<std::string, std::string> checksums() const {
        std::map<std::string, std::string> out;
        std::ifstream sums(dir + "/checksums.txt");
        for (std::string hash, path; sums >> hash >> path;) out[path] = hash;
        return out;
    }
};

// Same arguments, same bytes; the bytes of every generated .in and .ans are the committed ones; the
// checker accepts the main solution's output on each; checksums.txt lists nothing else.
inline void expect_generation_reproducible(const package& pkg) {
    scratch s;
    auto committed = pkg.checksums();
    int generated = 0;
    for (const auto& e : pkg.manifest()) {
        if (e.generate.empty()) continue;
        ++generated;
        const std::string in = pkg.input_of(e), again = pkg.input_of(e);
        EXPECT_EQ(in, again) << e.name << ": two runs differ";
        EXPECT_EQ(support::sha256(in), committed["data/" + e.name + ".in"]) << e.name;
        const std::string answer = pkg.run_main(in);
        EXPECT_EQ(support::sha256(answer), committed["data/" + e.name + ".ans"]) << e.name;
        EXPECT_EQ(pkg.check(s, in, answer, answer).code, 42) << e.name;
    }
    EXPECT_EQ(committed.size(), 2u * generated) << "checksums.txt lists exactly the generated files";
}

// The committed answer of every sample is the main solution's output.
inline void expect_samples_answered_by_main(const package& pkg) {
    for (const auto& e : pkg.manifest())
        if (e.generate.empty()) {
            EXPECT_EQ(pkg.run_main(pkg.input_of(e)), slurp(pkg.dir + "/data/" + e.name + ".ans")) << e.name;
        }
}

}  // namespace package_testing
