// Exported packages in the open format, legacy or 2025-09: the submission folders and their
// default expectations, shared by `suite export` and by `suite run` on an exported folder.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "suite/package/format_traits.hpp"
#include "suite/package/submission_folders.hpp"
#include "suite/package/package.hpp"
#include "support/verdict.hpp"

namespace suite {

// Where a deliverable goes, and the permitted/required rule it adds to the folder's defaults (a
// submission must meet both, so the folder's defaults must already allow what it permits). In
// the legacy version the folder is the expected final verdict (the first failing test's), so an
// expectation with no single failure verdict has no folder there.
struct placement {
    std::string folder;
    std::optional<std::set<support::verdict>> permitted, required;  // set when they differ from the folder's
    // No verdict is required: the folder's own requirement must be lifted by a folder-wide key,
    // after which its other submissions state theirs.
    bool no_requirement = false;
};
std::optional<placement> place(const expectation& e, package_format f);

// `suite export`: each package under `out`/<task>, sources from the build's table.
struct export_request {
    std::string root, bin, out;
    package_format format = package_format::legacy;
};
void export_package(const package& p, const export_request& r);

}  // namespace suite
