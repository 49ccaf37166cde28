// The store of earlier runs that lets `suite run` skip what cannot have changed: one record per
// run, keyed on everything that decides its result, written atomically as each run ends.
// Lookups cost one small file read; keys cost one content hash per file per invocation.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "suite/running/judging.hpp"
#include "suite/running/timing.hpp"
#include "suite/package/package.hpp"

namespace suite {

// Content hashes of files, each file hashed at most once per invocation. A memo on disk keyed on
// (path, size, mtime, ctime, inode) spares rehashing what has not changed since the last run.
class file_hashes {
public:
    explicit file_hashes(std::string memo_path = "");  // empty: no memo
    std::string of(const std::string& path);           // throws when the file cannot be read
    void save() const;                                 // atomically; only when a memo is in use

private:
    struct stamp {
        std::uint64_t size = 0, ino = 0;
        std::int64_t mtime_ns = 0, ctime_ns = 0;
        bool operator==(const stamp&) const = default;
    };
    struct entry {
        stamp st;
        std::string sha;
    };
    std::string memo_path_;
    std::map<std::string, entry> memo_;      // loaded, then updated
    std::map<std::string, std::string> now_;  // hashed or confirmed in this invocation
};

// Everything that decides the result of `solution` on test `t`: the program's content, the
// test's input and answer, the output validator (an interactive task's judge) with its
// arguments, the limits, and the suite itself (its verdict rules). Throws when a file cannot be
// hashed.
nlohmann::json run_key(const package& p, const std::string& solution, const test_case& t, const run_settings& s,
                       file_hashes& hashes);


class run_store {
public:
    explicit run_store(std::string dir);  // created when missing
    // The stored result of exactly this key (its full text compared), without task, solution,
    // test and size, which the caller fills in.
    std::optional<run_record> find(const nlohmann::json& key) const;
    void put(const nlohmann::json& key, const run_record& r) const;  // thread-safe
    std::string memo_path() const { return dir_ + "/file-hashes.json"; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string path_of(const nlohmann::json& key) const;
};

}  // namespace suite
