// Test generator of the rotation weighted-sum task: one test file on stdout, deterministic from
// the subcommand, its options and the seed. O(total n), plus bounded rejection sampling (overflow).
//
//   rotation_gen random   --tests T --n-min A --n-max B --value V --seed S   values uniform in [-V, V]
//   rotation_gen bounds   --tests T --n-min A --n-max B --pattern max|min|sign --seed S
//   rotation_gen edge                                                      hand-made small cases
//   rotation_gen overflow --seed S            sums past 32 bits: the answer, another rotation, neither
//   rotation_gen plateau  --tests T --n-min A --n-max B --value V --seed S  one dip the steps skip
//   rotation_gen pairs    --k K --base B                       pairs -(B+i), B+i for i = 1..K, then 1, -1
//   rotation_gen pairs    --tests T --k-min A --k-max B --value V --seed S   the same, random pairs
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rotation/limits.hpp"
#include "toolkit/gen_util.hpp"

namespace {

using gen_util::fail;
using gen_util::option;
using gen_util::shuffle;
using gen_util::uniform;
using gen_util::word;
using values = std::vector<std::int64_t>;
using rotation::limits::max_abs_value;

// The whole file; refuses what the validator would refuse, so every command line yields a valid test.
void write(const std::vector<values>& tests) {
    using namespace rotation::limits;
    gen_util::refuse_unused_options();
    std::int64_t total = 0;
    for (const auto& t : tests) {
        if (t.empty() || static_cast<std::int64_t>(t.size()) > max_n) fail("n out of range");
        for (auto v : t)
            if (v < -max_abs_value || v > max_abs_value) fail("value out of range");
        total += static_cast<std::int64_t>(t.size());
    }
    if (tests.empty() || static_cast<std::int64_t>(tests.size()) > max_tests) fail("test count out of range");
    if (total > max_total_n) fail("the sum of n exceeds " + std::to_string(max_total_n));
    std::string out = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) {
        out += std::to_string(t.size()) + "\n";
        for (std::size_t i = 0; i < t.size(); ++i) out += (i ? " " : "") + std::to_string(t[i]);
        out += "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Shifted sums of every rotation by the recurrence; within the limits they fit in 64 bits.
std::vector<std::int64_t> all_sums(const values& a) {
    const auto n = static_cast<std::int64_t>(a.size());
    std::int64_t total = 0, w = 0;
    for (std::int64_t i = 0; i < n; ++i) total += a[i], w += (n - i) * a[i];
    std::vector<std::int64_t> sums{w};
    for (std::int64_t k = 0; k + 1 < n; ++k) sums.push_back(w += total - n * a[k]);
    return sums;
}

bool fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::int64_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Sizes for T tests drawn from [n_min, n_max].
std::vector<std::int64_t> sizes(std::mt19937_64& rng) {
    const std::int64_t tests = option("tests"), lo = option("n-min"), hi = option("n-max");
    if (tests < 1 || lo < 1 || lo > hi) fail("need tests >= 1 and 1 <= n-min <= n-max");
    std::vector<std::int64_t> n(tests);
    for (auto& x : n) x = uniform(rng, lo, hi);
    return n;
}

void random_tests() {
    std::mt19937_64 rng(option("seed"));
    const std::int64_t v = option("value");
    std::vector<values> tests;
    for (std::int64_t n : sizes(rng)) {
        values a(n);
        for (auto& x : a) x = uniform(rng, -v, v);
        tests.push_back(a);
    }
    write(tests);
}

// Every value at the largest magnitude: all positive, all negative, or random signs.
void bounds_tests() {
    std::mt19937_64 rng(option("seed"));
    const std::string pattern = word("pattern");
    if (pattern != "max" && pattern != "min" && pattern != "sign") fail("--pattern is max, min or sign");
    std::vector<values> tests;
    for (std::int64_t n : sizes(rng)) {
        values a(n, pattern == "min" ? -max_abs_value : max_abs_value);
        if (pattern == "sign")
            for (auto& x : a) x = uniform(rng, 0, 1) ? max_abs_value : -max_abs_value;
        tests.push_back(a);
    }
    write(tests);
}

// The pairs -(b_i), b_i in a row, then 1 and -1: pair-aligned rotations all weigh -sum(b) + 1, the
// rotation starting at the final -1 weighs n less, and with K >= 1001 pairs of magnitude >= 2
// neither the 1 nor the -1 is among the 1001 largest or smallest values.
values pairs_then_one_minus_one(const values& magnitudes) {
    values a;
    for (auto b : magnitudes) a.push_back(-b), a.push_back(b);
    a.push_back(1);
    a.push_back(-1);
    return a;
}

void pairs_tests() {
    if (gen_util::given("base")) {
        const std::int64_t k = option("k"), base = option("base");
        if (k < 1 || base < 1) fail("need k >= 1 and base >= 1");
        values magnitudes;
        for (std::int64_t i = 1; i <= k; ++i) magnitudes.push_back(base + i);
        write({pairs_then_one_minus_one(magnitudes)});
        return;
    }
    std::mt19937_64 rng(option("seed"));
    const std::int64_t tests = option("tests"), lo = option("k-min"), hi = option("k-max"), v = option("value");
    if (tests < 1 || lo < 1 || lo > hi || v < 2) fail("need tests >= 1, 1 <= k-min <= k-max and value >= 2");
    std::vector<values> out;
    for (std::int64_t t = 0; t < tests; ++t) {
        values magnitudes(uniform(rng, lo, hi));
        for (auto& b : magnitudes) b = uniform(rng, 2, v);
        out.push_back(pairs_then_one_minus_one(magnitudes));
    }
    write(out);
}

// Rotations a search from 0 by steps of +-2^e (e = 20..0) can look at while every sum ties.
bool reached_from_zero(std::int64_t n, std::int64_t m) {
    for (int e = 0; e <= 20; ++e) {
        const std::int64_t s = (std::int64_t{1} << e) % n;
        if (m == s || m == (n - s) % n) return true;
    }
    return m == 0;
}

// All values c except a[m-1] = c + d and a[m] = c - d: every rotation weighs the same but rotation
// m, which weighs n d less. A search that only moves to a strictly smaller neighbour stays at 0
// unless a step lands on m exactly, so m is drawn among the rotations no step from 0 reaches.
void plateau_tests() {
    std::mt19937_64 rng(option("seed"));
    const std::int64_t v = option("value");
    if (v < 2) fail("need value >= 2");
    std::vector<values> tests;
    for (std::int64_t n : sizes(rng)) {
        std::vector<std::int64_t> hidden;
        // Small n where the steps reach every rotation (n = 19, for one) give way to the next size up.
        for (--n; hidden.empty();) {
            ++n;
            for (std::int64_t m = 1; m < n; ++m)
                if (!reached_from_zero(n, m)) hidden.push_back(m);
        }
        const std::int64_t m = hidden[uniform(rng, 0, static_cast<std::int64_t>(hidden.size()) - 1)];
        const std::int64_t d = uniform(rng, 1, v / 2), c = uniform(rng, -(v - d), v - d);
        values a(n, c);
        a[m - 1] = c + d;
        a[m] = c - d;
        tests.push_back(a);
    }
    write(tests);
}

// Small tests drawn until `keep` accepts one; bounded so that a bad predicate fails instead of spinning.
values draw(std::mt19937_64& rng, std::int64_t n_lo, std::int64_t n_hi, std::int64_t lo, std::int64_t hi,
            bool (*keep)(const std::vector<std::int64_t>&)) {
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        values a(uniform(rng, n_lo, n_hi));
        for (auto& x : a) x = uniform(rng, lo, hi);
        if (keep(all_sums(a))) return a;
    }
    fail("no test found");
}

std::int64_t smallest(const std::vector<std::int64_t>& s) { return *std::min_element(s.begin(), s.end()); }

std::int64_t wrapped_smallest(const std::vector<std::int64_t>& s) {
    std::int64_t best = wrap32(s[0]);
    for (auto x : s) best = std::min(best, wrap32(x));
    return best;
}

// The answer needs more than 32 bits.
bool answer_wide(const std::vector<std::int64_t>& s) { return !fits32(smallest(s)); }

// The answer fits in 32 bits, but another rotation's sum wraps below it.
bool other_wraps_below(const std::vector<std::int64_t>& s) {
    return fits32(smallest(s)) && wrapped_smallest(s) != smallest(s);
}

// Every sum fits in 32 bits (only the steps between them do not): a 32-bit scan is still right.
bool all_fit(const std::vector<std::int64_t>& s) { return std::all_of(s.begin(), s.end(), fits32); }

void overflow_tests() {
    std::mt19937_64 rng(option("seed"));
    const std::int64_t big = max_abs_value, half = max_abs_value / 2;
    std::vector<values> tests;
    for (int i = 0; i < 20; ++i) {
        tests.push_back(draw(rng, 3, 30, half, big, answer_wide));
        tests.push_back(draw(rng, 3, 30, -big, -half, answer_wide));
        tests.push_back(draw(rng, 2, 6, -big, big, answer_wide));
        tests.push_back(draw(rng, 2, 6, -big, big, other_wraps_below));
        tests.push_back(draw(rng, 2, 4, -big, big, all_fit));
    }
    values a(10000);
    for (auto& x : a) x = uniform(rng, -big, big);
    tests.push_back(a);
    shuffle(tests, rng);
    write(tests);
}

// Hand-made cases: the smallest sizes, the value bounds, ties, monotone arrays, the worked
// examples, and the sizes around the candidate search's cut of 1001 values.
void edge_tests() {
    const std::int64_t big = max_abs_value;
    std::vector<values> tests = {
        {big}, {-big}, {0}, {big, big}, {-big, -big}, {-big, big}, {big, -big}, {big, 0}, {0, big},
        {1, 2, 3}, {5, 4, 8, 1, 7, 3}, {0, 0, 2, 0, 0, 1}, {7, 7, 7, 7, 7}, {0, 0, 0, 0},
        {-3, 1, -3, 1, -3, 1}, {big, -big, big, -big, big},
    };
    values up, down;
    for (std::int64_t i = 1; i <= 20; ++i) up.push_back(i), down.push_back(21 - i);
    tests.push_back(up);
    tests.push_back(down);
    std::mt19937_64 rng(2004);
    for (std::int64_t n : {1000, 1001, 1002, 2003}) {
        values a(n);
        for (auto& x : a) x = uniform(rng, -big, big);
        tests.push_back(a);
    }
    values magnitudes;
    for (std::int64_t i = 1; i <= 1001; ++i) magnitudes.push_back(1000 + i);
    tests.push_back(pairs_then_one_minus_one(magnitudes));
    write(tests);
}

}  // namespace

int main(int argc, char** argv) {
    return gen_util::run(argc, argv, "rotation_gen",
                         {{"random", random_tests},
                          {"bounds", bounds_tests},
                          {"edge", edge_tests},
                          {"overflow", overflow_tests},
                          {"plateau", plateau_tests},
                          {"pairs", pairs_tests}});
}
