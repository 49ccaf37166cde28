// Helpers shared by the suite's tests: scratch folders and the files in them, the fixture
// packages copied out of the source tree, the suite binary run with its arguments, and the
// report.json it leaves.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/package/exported.hpp"
#include "support/process.hpp"

namespace suite_testing {

namespace fs = std::filesystem;

// A fresh, empty folder `stem-PID` in the temporary folder, or `stem-PID/sub`: the process id
// keeps apart the tests that CTest runs side by side.
inline fs::path fresh_folder(const std::string& stem, const std::string& sub = "") {
    fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(getpid()));
    if (!sub.empty()) dir /= sub;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A folder of its own (`stem-XXXXXX`), removed with what it holds when it goes out of scope.
struct temp_folder {
    fs::path path;
    explicit temp_folder(const std::string& stem) {
        std::string t = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        path = t;
    }
    ~temp_folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
};

// `text` as the whole of `file`, its folders made first.
inline void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The whole of a file; "" when it cannot be read (the expectation on it then fails).
inline std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first `from` of a file made `to`; a fatal failure when the file holds no `from`.
inline void replace_in(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = read_text(p);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << p << ": " << from;
    text.replace(at, from.size(), to);
    std::ofstream(p) << text;
}

inline std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A copy of the fixture package fixture/formats/NAME in `into`: runs write nothing into the
// source tree.
inline fs::path copy_fixture(const std::string& name, const fs::path& into) {
    const fs::path to = into / name;
    fs::copy(fs::path(FIXTURE_DIR) / "formats" / name, to, fs::copy_options::recursive);
    return to;
}

// The suite binary on these arguments, ended after `wall_limit` seconds.
inline support::process_outcome run_suite(const std::vector<std::string>& args, double wall_limit = 600) {
    support::run_options o;
    o.args = args;
    o.wall_limit = wall_limit;
    return support::run(SUITE_EXE, "", o);
}

// The report.json of an --out folder; null when there is none.
inline nlohmann::json report_of(const fs::path& out) {
    std::ifstream in(out / "report.json");
    return in ? nlohmann::json::parse(in) : nlohmann::json();
}

struct fixture_run {
    support::process_outcome outcome;
    nlohmann::json report;  // null when none was written
};

// `suite run` on a copy of fixture/formats/PKG, with `files` written over it and `extra`
// arguments after it, in a scratch folder removed afterwards.
inline fixture_run run_fixture(const std::string& pkg, const std::vector<std::pair<std::string, std::string>>& files = {},
                               const std::vector<std::string>& extra = {}) {
    const fs::path root = fresh_folder("suite-fixture-run");
    copy_fixture(pkg, root);
    for (const auto& [file, text] : files) put(root / pkg / file, text);
    std::vector<std::string> args = {"run", (root / pkg).string(), "--out", (root / "out").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    fixture_run r{run_suite(args, 300), report_of(root / "out")};
    fs::remove_all(root);
    return r;
}

// A package folder `stem-PID/demo` in the open format, for what its reader refuses: files put in,
// the error of reading it back; removed at the end.
struct package_folder {
    fs::path dir;
    explicit package_folder(const std::string& stem) : dir(fresh_folder(stem) / "demo") {}
    ~package_folder() { fs::remove_all(dir.parent_path()); }
    package_folder(const package_folder&) = delete;
    package_folder& operator=(const package_folder&) = delete;

    void put(const std::string& file, const std::string& text) const { suite_testing::put(dir / file, text); }

    // The load's error message, empty when it loads.
    std::string error() const {
        try {
            suite::load_exported(dir.string());
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }
};

}  // namespace suite_testing
