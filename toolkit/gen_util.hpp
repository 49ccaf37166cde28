// What every test generator shares: the table of its commands, "--option value" parsing with a
// check that each given option was used, the one-line failure, and bounded draws and shuffles that
// give the same bytes with every standard library. O(1) per draw expected.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gen_util {

inline std::string program = "gen";  // the generator's name, the prefix of its messages

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
    std::exit(2);
}

inline std::map<std::string, std::string> options;
inline std::map<std::string, bool> used;  // a misspelt option must not pass unnoticed

// Reads the arguments after the command, "--key value ...", into `options`.
inline void read_options(int argc, char** argv) {
    for (int i = 2; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key.size() < 3 || key.substr(0, 2) != "--" || i + 1 >= argc) fail("expected --option value, got " + key);
        options[key.substr(2)] = argv[i + 1];
    }
}

// One entry of a generator's table: the command's name and what writes its file.
struct command {
    const char* name;
    void (*write)();
};

// Runs "NAME COMMAND ...": the arguments after the command are read first (by `read`, for a
// generator with a form of its own), then COMMAND's entry of the table writes. Without a command
// the usage lists the table; an unknown one fails. Returns main's status.
inline int run(int argc, char** argv, const char* name, std::initializer_list<command> commands,
               void (*read)(int argc, char** argv) = read_options) {
    program = name;
    std::string names;
    for (const command& c : commands) names += (names.empty() ? "" : "|") + std::string(c.name);
    if (argc < 2) fail("usage: " + program + " " + names + " --option value ...");
    read(argc, argv);
    const std::string wanted = argv[1];
    for (const command& c : commands) {
        if (wanted != c.name) continue;
        c.write();
        return 0;
    }
    fail("unknown command " + wanted);
}

inline std::int64_t option(const std::string& key) {
    used[key] = true;
    auto it = options.find(key);
    if (it == options.end()) fail("missing --" + key);
    char* end = nullptr;
    const long long v = std::strtoll(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end) fail("--" + key + " needs an integer, got " + it->second);
    return v;
}

inline std::string word(const std::string& key) {
    used[key] = true;
    auto it = options.find(key);
    if (it == options.end()) fail("missing --" + key);
    return it->second;
}

// Whether --key was given; asking counts as reading it.
inline bool given(const std::string& key) {
    used[key] = true;
    return options.count(key) > 0;
}

// Called before writing: an option no command read is a mistake on the command line.
inline void refuse_unused_options() {
    for (const auto& [key, value] : options)
        if (!used[key]) fail("unknown option --" + key);
}

// Uniform in [lo, hi] by rejection on the engine's raw words: the standard distributions may differ
// between library implementations, the engine's output sequence may not, so the bytes are portable.
inline std::int64_t uniform(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
    if (span == 0) return static_cast<std::int64_t>(rng());  // the whole 64-bit range
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do x = rng();
    while (x >= limit);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + x % span);
}

template <class T>
void shuffle(std::vector<T>& v, std::mt19937_64& rng) {
    for (std::int64_t i = static_cast<std::int64_t>(v.size()) - 1; i > 0; --i) std::swap(v[i], v[uniform(rng, 0, i)]);
}

}  // namespace gen_util
