// Where each expectation lands in the submission folders of an export: folders and overrides
// express it exactly, and the folder table is the format's.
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

// ---- Placement ----------------------------------------------------------------------------

const vset& all_verdicts() {
    static const vset s{AC, WA, TLE, RTE};
    return s;
}

// A rule of the 2025-09 version: every test's verdict in permitted, at least one in required;
// both default to all four verdicts.
struct rule {
    vset permitted{AC, WA, TLE, RTE}, required{AC, WA, TLE, RTE};
    bool accepts(const vset& seen) const {
        return std::includes(permitted.begin(), permitted.end(), seen.begin(), seen.end()) &&
               std::any_of(seen.begin(), seen.end(), [&](verdict v) { return required.count(v); });
    }
};

// The folders' defaults as the format reference lists them (not the code's table).
const std::map<std::string, rule>& reference_folders() {
    static const std::map<std::string, rule> folders = {
        {"accepted", {{AC}, {AC, WA, TLE, RTE}}},
        {"wrong_answer", {{AC, WA}, {WA}}},
        {"time_limit_exceeded", {{AC, TLE}, {TLE}}},
        {"run_time_error", {{AC, RTE}, {RTE}}},
        {"rejected", {{AC, WA, TLE, RTE}, {RTE, TLE, WA}}},
        {"brute_force", {{AC, RTE, TLE}, {RTE, TLE}}},
    };
    return folders;
}

// Whether the folder's defaults plus a file rule holding the overrides judge every possible set
// of verdicts of a run exactly as the expectation does (MLE is RTE in the format). A placement
// with no requirement lifts the folder's requirement by a folder-wide key.
std::string expresses(const suite::placement& pl, const suite::expectation& e) {
    const auto found = reference_folders().find(pl.folder);
    if (found == reference_folders().end()) return "no folder " + pl.folder;
    rule folder = found->second;
    if (pl.no_requirement) folder.required = folder.permitted;
    rule file;
    if (pl.permitted) file.permitted = *pl.permitted;
    if (pl.required) file.required = *pl.required;
    const vset permitted = suite::fold_memory(e.permitted), required = suite::fold_memory(e.required);
    const std::vector<verdict> four{AC, WA, TLE, RTE};
    for (int mask = 1; mask < 16; ++mask) {
        vset seen;
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1) seen.insert(four[i]);
        const bool want = std::includes(permitted.begin(), permitted.end(), seen.begin(), seen.end()) &&
                          (required.empty() || std::any_of(seen.begin(), seen.end(), [&](verdict v) { return required.count(v); }));
        const bool got = folder.accepts(seen) && file.accepts(seen);
        if (want != got)
            return "a run with verdicts " + names(seen) + " is " + (got ? "accepted" : "rejected") + " by " + pl.folder +
                   " + the overrides, but the expectation " + (want ? "accepts" : "rejects") + " it";
    }
    return "";
}

TEST(ExportPlacement, FoldersAndOverridesExpressTheExpectation) {
    using F = suite::package_format;
    struct row {
        const char* what;
        vset permitted, required;
        const char* legacy;   // nullptr: no legacy folder
        const char* modern;   // the 2025-09 folder
        bool overrides;       // whether 2025-09 needs a submissions.yaml entry (file or folder key)
    };
    const std::vector<row> rows = {
        {"only AC", {AC}, {}, "accepted", "accepted", false},
        {"AC or WA, WA required", {AC, WA}, {WA}, "wrong_answer", "wrong_answer", false},
        {"AC or TLE, TLE required", {AC, TLE}, {TLE}, "time_limit_exceeded", "time_limit_exceeded", false},
        {"MLE folds into RTE", {AC, MLE}, {MLE}, "run_time_error", "run_time_error", false},
        {"AC, WA or TLE, WA required", {AC, WA, TLE}, {WA}, "wrong_answer", "rejected", true},
        {"AC, RTE or WA, RTE required", {AC, RTE, WA}, {RTE}, "run_time_error", "rejected", true},
        {"AC, TLE or MLE, TLE required", {AC, TLE, MLE}, {TLE}, "time_limit_exceeded", "brute_force", true},
        {"WA or RTE required", {AC, WA, RTE}, {WA, RTE}, nullptr, "rejected", true},
        {"no requirement, AC/TLE/MLE/RTE", {AC, TLE, MLE, RTE}, {}, nullptr, "brute_force", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        suite::expectation e;
        e.permitted = r.permitted;
        e.required = r.required;

        const auto legacy = suite::place(e, F::legacy);
        EXPECT_EQ(legacy.has_value(), r.legacy != nullptr);
        if (legacy && r.legacy) {
            EXPECT_EQ(legacy->folder, r.legacy);
            EXPECT_FALSE(legacy->permitted || legacy->required || legacy->no_requirement) << "legacy has no submissions.yaml";
        }

        const auto modern = suite::place(e, F::v2025_09);
        ASSERT_TRUE(modern.has_value());
        EXPECT_EQ(modern->folder, r.modern);
        EXPECT_EQ(bool(modern->permitted || modern->required || modern->no_requirement), r.overrides);
        EXPECT_EQ(expresses(*modern, e), "") << "in " << modern->folder << " with permitted "
                                             << (modern->permitted ? names(*modern->permitted) : "-") << ", required "
                                             << (modern->required ? names(*modern->required) : "-");
    }
}

TEST(ExportPlacement, FolderTableMatchesTheFormat) {
    ASSERT_EQ(suite::folder_rules().size(), reference_folders().size());
    for (const auto& r : suite::folder_rules()) {
        SCOPED_TRACE(r.folder);
        const auto& ref = reference_folders().at(r.folder);
        EXPECT_EQ(r.permitted, ref.permitted);
        // The code's empty required set means "no requirement", the format's default of all four.
        const vset required = r.required.empty() ? all_verdicts() : r.required;
        EXPECT_EQ(required, ref.required);
    }
}

}  // namespace
