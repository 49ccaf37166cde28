// Birthday search for two different strings of one length with equal hash under the 64-bit bisection
// hash (modulus about 2^30): expected about 40000 random strings, O(length) each.
// Usage: overlap_hash_collision [length [seed [alphabet]]]; prints the two strings on two lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <unordered_map>

#include "overlap/hash.hpp"

namespace {

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "overlap_hash_collision: %s; usage: overlap_hash_collision [length [seed [alphabet]]]\n", why);
    std::exit(2);
}

long argument(int argc, char** argv, int i, long fallback, long low, long high) {
    if (i >= argc) return fallback;
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || v < low || v > high) usage("bad argument");
    return v;
}

std::int64_t hash_of(const std::string& s) {
    std::int64_t h = 0;
    for (char c : s) h = overlap::hash64::step(h, c);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4) usage("too many arguments");
    const long length = argument(argc, argv, 1, 10, 1, 1000000);
    const long seed = argument(argc, argv, 2, 1, 0, 0x7fffffff);
    const long alphabet = argument(argc, argv, 3, 26, 2, 26);

    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    std::unordered_map<std::int64_t, std::string> seen;
    // 25 times the birthday bound. With a small alphabet the letter differences are small digits
    // of base 31 and collide far less often: such a search needs longer strings (alphabet 2: 30).
    for (long tries = 0; tries < 1000000; ++tries) {
        std::string s(static_cast<std::size_t>(length), 'a');
        for (char& c : s) c = static_cast<char>('a' + rng() % static_cast<std::uint64_t>(alphabet));
        auto [it, fresh] = seen.try_emplace(hash_of(s), s);
        if (!fresh && it->second != s) {
            std::cout << it->second << '\n' << s << '\n';
            return 0;
        }
    }
    std::fprintf(stderr, "overlap_hash_collision: no collision found\n");
    return 1;
}
