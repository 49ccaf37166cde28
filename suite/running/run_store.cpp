// Run store records are JSON files named by the SHA-256 of their key, each holding the full key
// so that a hash collision or a stale file is never mistaken for a hit.
#include "suite/running/run_store.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "suite/building/build.hpp"
#include "suite/building/scratch.hpp"
#include "suite/package/language.hpp"
#include "suite/running/launch.hpp"
#include "support/files.hpp"
#include "support/isolation.hpp"
#include "support/process.hpp"
#include "support/sha256.hpp"
#include "support/verdict.hpp"

namespace suite {

using support::parse_verdict;
using support::verdict;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file that is not there, not a file, or not JSON reads as nothing: the store is a cache.
std::optional<json> read_json(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        json j = json::parse(support::read_file(path), nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The record's own checksum: a bit flipped or a field edited by hand makes it a miss.
std::string checksum(const json& key, const json& result) {
    return support::sha256(key.dump(-1, ' ', false, json::error_handler_t::replace) + "\n" +
                           result.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A memo entry is trusted only for a file left alone for a while before it was hashed: a write
// within the clock's granularity of the hash could otherwise keep the stamp and change the bytes.
constexpr std::int64_t settled_ns = 1'000'000'000;

// Raised whenever a key's or a record's form changes.
constexpr int store_version = 2;

}  // namespace

file_hashes::file_hashes(std::string memo_path) : memo_path_(std::move(memo_path)) {
    if (memo_path_.empty()) return;
    const auto j = read_json(memo_path_);
    if (!j || !j->is_object()) return;
    for (const auto& [path, e] : j->items()) {
        try {
            memo_[path] = {{e.at("size").get<std::uint64_t>(), e.at("ino").get<std::uint64_t>(),
                            e.at("mtime_ns").get<std::int64_t>(), e.at("ctime_ns").get<std::int64_t>()},
                           e.at("sha256").get<std::string>()};
        } catch (const json::exception&) {
        }
    }
}

std::string file_hashes::of(const std::string& path) {
    if (auto it = now_.find(path); it != now_.end()) return it->second;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": cannot read");
    const stamp s{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_ino),
                  nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    if (auto it = memo_.find(path); it != memo_.end() && it->second.st == s) return now_[path] = it->second.sha;
    const std::string sha = support::sha256_file(path);
    const std::int64_t now = now_ns();
    if (now - s.mtime_ns > settled_ns && now - s.ctime_ns > settled_ns) memo_[path] = {s, sha};
    else memo_.erase(path);
    return now_[path] = sha;
}

void file_hashes::save() const {
    if (memo_path_.empty()) return;
    json j = json::object();
    for (const auto& [path, e] : memo_)
        j[path] = {{"size", e.st.size}, {"ino", e.st.ino}, {"mtime_ns", e.st.mtime_ns}, {"ctime_ns", e.st.ctime_ns},
                   {"sha256", e.sha}};
    fs::create_directories(fs::path(memo_path_).parent_path());
    support::replace_file(memo_path_, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

json run_key(const package& p, const std::string& solution, const test_case& t, const run_settings& s,
             file_hashes& hashes) {
    const std::string tool = p.interactive ? p.judge : p.output_validator;
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    // A program is its files and its interpreter's: a native one's key is [name, hash]; an
    // interpreted one's ends with its interpreter's name and version ("PyPy 3.9.16").
    auto identity = [&](const std::string& name) {
        json j = json::array({name});
        for (const auto& f : identity_files(p, s.bin, name)) j.push_back(hashes.of(f));
        if (const std::string l = runner_language(p, name); !l.empty() && l != "scripts") j.push_back(tool_version(l));
        return j;
    };
    // Every field of run_settings that changes a result belongs here: the limits, in their one
    // JSON form. `store` is the key's version: a store written under another is never read.
    return {
        {"store", store_version},
        {"suite", ec ? "" : hashes.of(self)},
        {"task", p.task},
        {"solution", identity(solution)},
        {"input", hashes.of(p.input(t))},
        {"answer", hashes.of(p.answer(t))},
        {"output_validator", identity(tool)},
        {"interactive", p.interactive},
        {"args", t.args},
        {"passes", p.passes()},
        {"limits", limits_json(s)},
        {"isolation", support::isolation_level()},
    };
}

run_store::run_store(std::string dir) : dir_(std::move(dir)) {
    std::error_code ec;
    fs::create_directories(dir_, ec);  // workers only write into it
    remove_dead_leftovers(dir_, ".tmp-");  // replace_file's of writers that are gone
}

std::string run_store::path_of(const json& key) const { return dir_ + "/" + support::sha256(key.dump(-1, ' ', false, json::error_handler_t::replace)) + ".json"; }

std::optional<run_record> run_store::find(const json& key) const {
    const auto j = read_json(path_of(key));
    if (!j || !j->is_object() || !j->contains("key") || j->at("key") != key) return std::nullopt;
    try {
        const json& r = j->at("result");
        if (j->value("check", "") != checksum(key, r)) return std::nullopt;
        return run_from(r);
    } catch (const std::exception&) {  // malformed JSON, or an unknown verdict
        return std::nullopt;
    }
}

void run_store::put(const json& key, const run_record& r) const {
    const json result = run_json(r);
    const json record = {{"key", key}, {"result", result}, {"check", checksum(key, result)}};
    std::error_code ec;
    if (fs::is_directory(path_of(key), ec)) fs::remove_all(path_of(key), ec);  // damage in the store's own folder
    support::replace_file(path_of(key), record.dump(1, ' ', false, json::error_handler_t::replace));
}

}  // namespace suite
