// What the export tests share: the exported real packages (generated, then exported, once per
// process), compiling a program once per text and flags, the suite binary on a package root, and
// the scratch folder removed when the tests end.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/export/export.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace export_testing {

namespace fs = std::filesystem;
using vset = std::set<support::verdict>;

inline std::string names(const vset& s) {
    std::string out;
    for (support::verdict v : s) out += (out.empty() ? "" : ",") + std::string(support::name(v));
    return "{" + out + "}";
}

inline fs::path scratch_base() { return fs::temp_directory_path() / ("suite-export-" + std::to_string(getpid())); }

inline std::string find_gxx() {
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string d; std::getline(dirs, d, ':');)
            if (!d.empty() && access((fs::path(d) / "g++").c_str(), X_OK) == 0) return (fs::path(d) / "g++").string();
    }
    return access("/usr/bin/g++", X_OK) == 0 ? "/usr/bin/g++" : "";
}

struct compiled {
    std::string binary, diagnostics;
    bool ok = false;
};

// Compiles once per distinct source text and flag list; exported programs that are the same in
// both formats are built once.
inline const compiled& compile(const fs::path& source, const std::vector<std::string>& flags) {
    static std::map<std::string, compiled> cache;
    std::string key = support::read_file(source);
    for (const auto& f : flags) key += '\0' + f;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    compiled& c = cache[key];
    c.binary = (scratch_base() / "bin" / (source.stem().string() + "-" + std::to_string(cache.size()))).string();
    fs::create_directories(fs::path(c.binary).parent_path());
    support::run_options o;
    o.args = {"-O2", "-std=c++20"};
    o.args.insert(o.args.end(), flags.begin(), flags.end());
    o.args.insert(o.args.end(), {source.string(), "-o", c.binary});
    o.wall_limit = 600;
    const auto r = support::run(find_gxx(), "", o);
    c.ok = r.exited(0);
    c.diagnostics = r.out + r.err;
    return c;
}

inline support::process_outcome cli(const fs::path& root, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--root", root.string(), "--bin", BIN_DIR};
    all.insert(all.end(), args.begin(), args.end());
    return suite_testing::run_suite(all, 3000);
}

// A scratch copy of the task's package with its data generated, once per process.
inline fs::path generated(const std::string& task) {
    static std::map<std::string, fs::path> done;
    if (auto it = done.find(task); it != done.end()) return it->second;
    const fs::path root = scratch_base() / "tasks";
    fs::remove_all(root / task);
    fs::create_directories(root / task);
    fs::copy(fs::path(SOURCE_ROOT) / task / "package", root / task / "package", fs::copy_options::recursive);
    const auto gen = cli(root, {"--out", (root / "report").string(), "generate", task});
    if (!gen.exited(0)) throw std::runtime_error("suite generate " + task + ": " + gen.describe() + "\n" + gen.out + gen.err);
    return done[task] = root;
}

// The exported package folder of a task in a format, once per process.
inline fs::path exported(const std::string& task, const std::string& format) {
    static std::map<std::string, fs::path> done;
    if (auto it = done.find(task + format); it != done.end()) return it->second;
    const fs::path root = generated(task), out = scratch_base() / ("export-" + format);
    const auto r = cli(root, {"export", task, "--out", out.string(), "--format", format});
    if (!r.exited(0)) throw std::runtime_error("suite export " + task + ": " + r.describe() + "\n" + r.out + r.err);
    return done[task + format] = out / task;
}

// The single .cpp program directly in a validator folder.
inline fs::path program_in(const fs::path& dir) {
    std::vector<fs::path> found;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".cpp") found.push_back(e.path());
    return found.size() == 1 ? found[0] : fs::path();
}
class Cleanup : public testing::Environment {
    void TearDown() override { fs::remove_all(scratch_base()); }
};
inline const auto* cleanup = testing::AddGlobalTestEnvironment(new Cleanup);

}  // namespace export_testing
