// A package's generator manifest (generators/generators.yaml) read into the cases it declares, in
// the order they are made: each case's path under data/, how its files come about (a generator's
// command with its seed, a copy, inline contents, or nothing: a file kept as it is), the solution
// that writes its answer, and each folder's test_group.yaml and included cases.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace suite {

// The file extensions a case may have, `in` first: the files a generator may write or a copy
// take; the inline keys of a case are the text ones among them.
const std::vector<std::string>& case_extensions();
const std::vector<std::string>& inline_extensions();

struct manifest_case {
    std::string path;  // "secret/01-random" under data/
    int line = 0;      // in generators.yaml
    // generate: the program (a file or folder of generators/, or a `generators:` name) and its
    // arguments with {name}, {count} and the seed replaced; `seeded` when a seed was drawn.
    std::vector<std::string> command;
    std::string command_text;  // as written, {count} replaced: what the seed is drawn from
    bool seeded = false;
    std::string copy;          // base path relative to generators/
    std::vector<std::pair<std::string, std::string>> files;  // inline extension and contents
    // The answer's writer: a program path from the package root ("/submissions/accepted/a.cpp"),
    // empty for none.
    std::string solution;
    std::string salt;
    int retries = 1;
    bool kept = false;  // declared without a rule: its files in data/ stay as they are
};

struct manifest_group {
    std::string path;                       // "secret/1-hard"; "" for data/ itself
    std::optional<std::string> test_group;  // test_group.yaml contents to write
    std::vector<std::string> include;       // names of cases or groups whose cases it links
    int line = 0;
};

struct manifest {
    std::vector<manifest_case> cases;
    std::vector<manifest_group> groups;  // every folder, parents first
    std::map<std::string, std::vector<std::string>> generators;  // name -> files of generators/
};

// The seed of a command: SHA-512 of salt and command text, as an integer, modulo 2^31; retry k
// (from 0) takes the k-th next value.
long long command_seed(const std::string& salt, const std::string& command, int retry = 0);

// Reads <dir>/generators/generators.yaml. `default_solution` answers the cases that name none
// (a path from the package root; "" for none). Throws std::runtime_error
// "<file>:<line>: <reason>" on what the manifest may not say.
manifest read_manifest(const std::string& dir, const std::string& default_solution);

}  // namespace suite
