// Test generator of the overlap-pair task: one test file on stdout, deterministic from the
// subcommand, its options and the seed. O(output size), plus bounded rejection for distinct strings.
//
//   overlap_gen edge                                        hand-made small cases
//   overlap_gen random --tests T --n-min A --n-max B --len-min C --len-max D --alphabet K --seed S
//   overlap_gen frame  --n N --len L --ends K --seed S   equal lengths; first and last letters from the
//                                                        first K letters (K = 1: all start and end with a)
//   overlap_gen window --tests T --decoys D --h H --seed S   best pair hidden behind decoy blocks
//   overlap_gen collision --filler F --seed S       two strings with equal 64-bit bisection hashes
//   overlap_gen unary  --n N --len L [--step D]     a^L, a^(L-D), ..., a^(L-(N-1)D) (D: 1 when absent)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "overlap/limits.hpp"
#include "toolkit/gen_util.hpp"

namespace {

using gen_util::fail;
using gen_util::option;
using gen_util::shuffle;
using gen_util::uniform;
using test_case = std::vector<std::string>;

// Letters drawn from the `count` letters starting at `first`.
std::string word(std::mt19937_64& rng, std::int64_t length, char first, std::int64_t count) {
    std::string s(static_cast<std::size_t>(length), first);
    for (char& c : s) c = static_cast<char>(first + uniform(rng, 0, count - 1));
    return s;
}

std::string reversed(std::string s) {
    std::reverse(s.begin(), s.end());
    return s;
}

// The whole file; refuses what the validator would refuse, so every command line yields a valid test.
void write(const std::vector<test_case>& tests) {
    using namespace overlap::limits;
    gen_util::refuse_unused_options();
    if (tests.empty() || static_cast<std::int64_t>(tests.size()) > max_tests) fail("test count out of range");
    std::int64_t total_n = 0, total_length = 0;
    std::string out = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) {
        const auto n = static_cast<std::int64_t>(t.size());
        if (n < min_n || n > max_n) fail("n = " + std::to_string(n) + " out of range");
        total_n += n;
        std::unordered_set<std::string> seen;
        out += std::to_string(n) + "\n";
        for (const auto& s : t) {
            if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                fail("a string that is empty or not of letters a..z");
            if (!seen.insert(s).second) fail("a repeated string: " + s.substr(0, 40));
            total_length += static_cast<std::int64_t>(s.size());
            out += s + "\n";
        }
    }
    if (total_n > max_total_n) fail("the sum of n exceeds " + std::to_string(max_total_n));
    if (total_length > max_total_length) fail("the total length exceeds " + std::to_string(max_total_length));
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Hand-made cases: the worked examples, measure 0, one-letter strings before and after their
// partners, lengths 1 against 5, and lengths on both sides of every square-root split threshold.
void edge_tests() {
    std::vector<test_case> tests = {
        {"ab", "ba"}, {"ba", "ab"}, {"abc", "xyz"}, {"aba", "ab"}, {"ab", "aba"}, {"a", "bcdea"}, {"aaaaa", "a"},
        {"ab", "ba", "aab", "baa"}, {"aa", "ab", "ba", "bb"}, {"abaabb", "abba"}, {"abc", "cba"}, {"aba", "aca"},
        {"ab", "b"}, {"b", "ab"}, {"aba", "a"}, {"a", "aba"}, {"b", "c", "a"}, {"a", "b"}, {"a", "aa"}, {"aa", "a"},
        {"z", "zz", "zzz"}, {"c", "cac", "a"}, {"xy", "y", "yx"}, {"abcdefghijkl", "lkjihgfedcba", "ab"},
        {"abcdefghijkl", "ab", "lkjihgfedcba"}, {"q", "qq"}, {"qwerty", "ytrewq", "qwert", "trewq"},
    };
    for (std::int64_t t : {250, 300, 400, 500, 600}) {
        const std::string a(static_cast<std::size_t>(t), 'a');
        tests.push_back({a, a + "a"});             // a short string and a long one, measure 2T
        tests.push_back({a + "b", "b" + a, "c"});  // two long strings, measure 2T + 2
        tests.push_back({"b" + a, a + "b"});
        tests.push_back({a, "b" + std::string(static_cast<std::size_t>(t - 1), 'a')});
    }
    write(tests);
}

// n distinct strings of lengths in [len-min, len-max] over the first K letters.
test_case distinct_strings(std::mt19937_64& rng, std::int64_t n, std::int64_t len_min, std::int64_t len_max,
                           std::int64_t alphabet) {
    test_case t;
    std::unordered_set<std::string> seen;
    for (std::int64_t tries = 0; static_cast<std::int64_t>(t.size()) < n; ++tries) {
        if (tries > 100 * n + 1000) fail("cannot draw enough distinct strings; widen the lengths or the alphabet");
        auto s = word(rng, uniform(rng, len_min, len_max), 'a', alphabet);
        if (seen.insert(s).second) t.push_back(std::move(s));
    }
    return t;
}

void random_tests() {
    std::mt19937_64 rng(static_cast<std::uint64_t>(option("seed")));
    const std::int64_t tests = option("tests"), n_min = option("n-min"), n_max = option("n-max");
    const std::int64_t len_min = option("len-min"), len_max = option("len-max"), alphabet = option("alphabet");
    if (tests < 1 || n_min < 1 || n_min > n_max || len_min < 1 || len_min > len_max || alphabet < 1 || alphabet > 26)
        fail("need tests >= 1, 1 <= n-min <= n-max, 1 <= len-min <= len-max, 1 <= alphabet <= 26");
    std::vector<test_case> out;
    for (std::int64_t i = 0; i < tests; ++i)
        out.push_back(distinct_strings(rng, uniform(rng, n_min, n_max), len_min, len_max, alphabet));
    write(out);
}

// Every string is (one of the first K letters) + (L - 2 letters from b..z) + (one of the first K
// letters), and no string's reverse is another string of the test. With K = 1 every pair shares
// first and last letters, so no letter test prunes it; the best measure stays far below 2L, so no
// length bound stops a scan early either.
void frame_tests() {
    std::mt19937_64 rng(static_cast<std::uint64_t>(option("seed")));
    const std::int64_t n = option("n"), len = option("len"), ends = option("ends");
    if (n < 2 || len < 3 || ends < 1 || ends > 26) fail("need n >= 2, len >= 3 and 1 <= ends <= 26");
    std::unordered_set<std::string> seen;
    test_case t;
    for (std::int64_t tries = 0; static_cast<std::int64_t>(t.size()) < n; ++tries) {
        if (tries > 100 * n) fail("cannot draw enough framed strings; make them longer");
        const std::string s = word(rng, 1, 'a', ends) + word(rng, len - 2, 'b', 25) + word(rng, 1, 'a', ends);
        if (seen.count(s) || seen.count(reversed(s))) continue;
        seen.insert(s);
        t.push_back(s);
    }
    write({t});
}

// The best pair x = A g rev(B), y = B h rev(A) (|A| = |B| = H, different first letters, both ending
// in m) measures 2H; every other pair measures at most H + 1. In the sorted list of all texts and
// reverses, D decoys stand between each of x's and y's texts and the partner's matching text:
//   reverses A g u (u > rev(B)) above x;   strings A g v between x and the reverse of y;
//   reverses B g u' (u' > rev(A)) between the reverse of x and y;  strings B g v' above the reverse of x.
// The decoy tails of the four families use disjoint letters (n-p, q-s, t-v, w-y), so that decoys
// match each other nowhere. A window of W entries misses the best pair when D >= W.
test_case window_case(std::mt19937_64& rng, std::int64_t decoys, std::int64_t h) {
    std::string A = word(rng, h - 1, 'a', 6) + "m", B = word(rng, h - 1, 'a', 6) + "m";
    if (B[0] == A[0]) B[0] = static_cast<char>('a' + (A[0] - 'a' + 1) % 6);
    test_case t = {A + "g" + reversed(B), B + "h" + reversed(A)};
    auto family = [&](char first, auto make) {
        std::unordered_set<std::string> tails;
        while (static_cast<std::int64_t>(tails.size()) < decoys) tails.insert(word(rng, uniform(rng, 3, 6), first, 3));
        std::vector<std::string> sorted(tails.begin(), tails.end());
        std::sort(sorted.begin(), sorted.end());  // the set's order is the library's, not portable
        for (const auto& u : sorted) t.push_back(make(u));
    };
    family('n', [&](const std::string& u) { return reversed(A + "g" + u); });
    family('q', [&](const std::string& v) { return A + "g" + v; });
    family('t', [&](const std::string& u) { return reversed(B + "g" + u); });
    family('w', [&](const std::string& v) { return B + "g" + v; });
    shuffle(t, rng);
    return t;
}

void window_tests() {
    std::mt19937_64 rng(static_cast<std::uint64_t>(option("seed")));
    const std::int64_t tests = option("tests"), decoys = option("decoys"), h = option("h");
    if (tests < 1 || decoys < 1 || decoys > 300 || h < 3) fail("need tests >= 1, 1 <= decoys <= 300 and h >= 3");
    std::vector<test_case> out;
    for (std::int64_t i = 0; i < tests; ++i) out.push_back(window_case(rng, decoys, h));
    write(out);
}

// Pairs of different strings with equal hashes under base 31 modulo 1000000009, found by
// overlap_hash_collision (length, seed): 10 1, 10 2, 10 3, 12 1, 12 2, 12 3, 8 1, 8 2.
const std::vector<std::pair<std::string, std::string>> collisions = {
    {"xqdcqziqcl", "goyytcmypy"},     {"rqobjexodn", "ugsozdcxpq"},     {"xwdawuhogt", "hxjqpdkuwn"},
    {"iimxdbrvivys", "gcjajpngomfy"}, {"fcxnckermfjd", "mbofqevjryrg"}, {"boolfvhlzqpd", "llchenanwzdw"},
    {"hgmlhbwu", "mkimyeol"},         {"tmpbndsf", "bdwqybqq"},
};

// One test per pair u, v of length L: u and rev(v), plus F random strings of length L. The first
// bisection step of overlap_hash_bisect_64 asks for the value L, and its split L + 0 matches the
// hash of u against the hash of rev(v) read backwards, that is of v: it accepts L, which no pair reaches.
void collision_tests() {
    std::mt19937_64 rng(static_cast<std::uint64_t>(option("seed")));
    const std::int64_t filler = option("filler");
    if (filler < 0 || filler > 1000) fail("need 0 <= filler <= 1000");
    std::vector<test_case> out;
    for (const auto& [u, v] : collisions) {
        const auto len = static_cast<std::int64_t>(u.size());
        test_case t = {u, reversed(v)};
        std::unordered_set<std::string> seen(t.begin(), t.end());
        while (static_cast<std::int64_t>(t.size()) < filler + 2)
            if (auto s = word(rng, len, 'a', 26); seen.insert(s).second) t.push_back(s);
        shuffle(t, rng);
        out.push_back(t);
    }
    write(out);
}

// Strings of one letter: every pair measures twice the shorter length; the deepest tries and walks.
void unary_tests() {
    const std::int64_t n = option("n"), len = option("len"), step = gen_util::given("step") ? option("step") : 1;
    if (n < 2 || step < 1 || len - (n - 1) * step < 1) fail("need n >= 2, step >= 1 and len - (n - 1) * step >= 1");
    test_case t;
    for (std::int64_t i = 0; i < n; ++i) t.push_back(std::string(static_cast<std::size_t>(len - i * step), 'a'));
    write({t});
}

}  // namespace

int main(int argc, char** argv) {
    return gen_util::run(argc, argv, "overlap_gen",
                         {{"edge", edge_tests},
                          {"random", random_tests},
                          {"frame", frame_tests},
                          {"window", window_tests},
                          {"collision", collision_tests},
                          {"unary", unary_tests}});
}
