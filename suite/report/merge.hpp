// `suite merge`: the N shards of one `suite run --shard K/N` matrix joined into one report.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct merge_request {
    std::vector<std::string> shards;  // the shards' output folders
    std::string root;                 // repository root: packages at <root>/<task>/package
    std::string bin;                  // executables
    std::string out;                  // where report.json and report.html go
    bool colour = false;              // the terminal matrix in colour
};

// Prints the merged matrices, writes <out>/report.json and report.html; 1 when an expectation
// fails, a shard is missing or incomplete, or the reports cannot be written.
int merge_shards(const merge_request& r);

}  // namespace suite
