// The format's submission folders and the expectation each gives its submissions by default, as
// the package reader and the exporter both need them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "support/verdict.hpp"

namespace suite {

// A submission folder and its default expectation in the 2025-09 version (empty required: none).
struct folder_rule {
    const char* folder;
    std::set<support::verdict> permitted, required;
};
const std::vector<folder_rule>& folder_rules();
const folder_rule* find_folder(const std::string& folder);

// The format has no MLE: a memory overrun is a run-time error.
std::set<support::verdict> fold_memory(std::set<support::verdict> s);

}  // namespace suite
