// Single-file sources for packages that compile one file per program: a deliverable's or tool's
// source with the project headers it includes inlined once each and its build constants fixed
// as #defines at the top. Linear in the size of the sources.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct source_entry {
    std::string name;                      // deliverable or tool: the executable's name
    std::string source;                    // absolute path of its main source
    std::vector<std::string> definitions;  // "NAME" or "NAME=VALUE", as the build passes them
};

// The build's table of sources (<build>/sources.txt). Throws std::runtime_error when unreadable.
std::vector<source_entry> read_source_table(const std::string& path);
const source_entry* find_source(const std::vector<source_entry>& table, const std::string& name);

// The single file; quoted includes resolve against the including file's folder, then `root`, then
// the folder above the main source's.
// Throws std::runtime_error on an include it cannot find.
std::string single_source(const source_entry& e, const std::string& root);

}  // namespace suite
