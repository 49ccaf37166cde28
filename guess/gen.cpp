// Test generator of the guessing task: writes one judge input file (T, then per test n and the
// hidden permutation or "adaptive"), deterministic from its arguments. O(sum of n) per file,
// O(n! n) for `exhaustive`.
//   guess_gen exhaustive --n-min A --n-max B [--seed S]      every permutation of each n (S != 0: test order shuffled)
//   guess_gen random --tests T --n-min A --n-max B --kind K --seed S
//   guess_gen list [--seed S] N:K ...                       one test per argument
// Kinds K: identity, reverse, random, agree (an odd number of positions, below n, agree with the
// identity), single / first / last (only one position agrees: a random one, position 1, position n),
// adaptive (the judge picks), seeded (the first guess of the gap swap whose engine is seeded 101).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/gen_util.hpp"

namespace {

using perm = std::vector<std::int32_t>;

using gen_util::fail;

long long to_number(const std::string& s, const char* what) {
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(s, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != s.size() || v < 0) fail(std::string("bad ") + what + ": " + s);
    return v;
}

// Our own bounded draws and shuffle on the exactly specified 64-bit engine: the bytes do not
// depend on the standard library's distributions.
struct source {
    std::mt19937_64 engine;
    explicit source(std::uint64_t seed) : engine(seed) {}
    std::int32_t between(std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int32_t>(gen_util::uniform(engine, lo, hi));
    }
    template <class T>
    void shuffle(std::vector<T>& v) {
        gen_util::shuffle(v, engine);
    }
};

perm identity(std::int32_t n) {
    perm p(static_cast<std::size_t>(n));
    std::iota(p.begin(), p.end(), 1);
    return p;
}

// Moves the values at `moved` (positions, 1-based) so that none stays in place; at least two.
void derange(perm& p, const perm& moved, source& rng) {
    perm values = moved;
    bool fixed;
    do {
        rng.shuffle(values);
        fixed = false;
        for (std::size_t i = 0; i < moved.size(); ++i) fixed |= values[i] == moved[i];
    } while (fixed);
    for (std::size_t i = 0; i < moved.size(); ++i) p[static_cast<std::size_t>(moved[i]) - 1] = values[i];
}

// Agrees with the identity exactly at `keep` (positions), elsewhere at no position.
perm agreeing_at(std::int32_t n, const perm& keep, source& rng) {
    perm p = identity(n), moved;
    std::vector<bool> kept(static_cast<std::size_t>(n) + 1);
    for (std::int32_t k : keep) kept[static_cast<std::size_t>(k)] = true;
    for (std::int32_t i = 1; i <= n; ++i)
        if (!kept[static_cast<std::size_t>(i)]) moved.push_back(i);
    if (moved.size() == 1) fail("n - 1 agreeing positions cannot be built");
    if (!moved.empty()) derange(p, moved, rng);
    return p;
}

perm odd_agreement(std::int32_t n, source& rng) {
    if (n < 3) return {2, 1};  // n = 2 has no odd agreement: the one derangement
    // f odd in 1..n-2: every position listed is the identity's own case, kept apart.
    const std::int32_t f = 2 * rng.between(0, (n - 3) / 2) + 1;
    perm positions = identity(n);
    rng.shuffle(positions);
    positions.resize(static_cast<std::size_t>(f));
    return agreeing_at(n, positions, rng);
}

struct test {
    std::int32_t n;
    perm hidden;  // empty: adaptive
};

// The first guesses of the seeded gap swap: its engine shuffles the identity once per test, in file
// order, through the standard library's shuffle (the same library gives the same guesses).
struct seeded_guesses {
    std::mt19937 rnd{101};
    perm next(std::int32_t n) {
        perm g = identity(n);
        std::shuffle(g.begin(), g.end(), rnd);
        return g;
    }
};

test make(std::int32_t n, const std::string& kind, source& rng, perm seeded_first) {
    if (n < 2) fail("n below 2");
    if (kind == "identity") return {n, identity(n)};
    if (kind == "reverse") {
        perm p = identity(n);
        std::reverse(p.begin(), p.end());
        return {n, p};
    }
    if (kind == "random") {
        perm p = identity(n);
        rng.shuffle(p);
        return {n, p};
    }
    if (kind == "agree") return {n, odd_agreement(n, rng)};
    if (kind == "single") return {n, agreeing_at(n, {rng.between(1, n)}, rng)};
    if (kind == "first") return {n, agreeing_at(n, {1}, rng)};
    if (kind == "last") return {n, agreeing_at(n, {n}, rng)};
    if (kind == "adaptive") return {n, {}};
    if (kind == "seeded") return {n, std::move(seeded_first)};
    fail("unknown kind " + kind);
}

void write(const std::vector<test>& tests) {
    std::string out = std::to_string(tests.size()) + "\n";
    for (const auto& t : tests) {
        out += std::to_string(t.n) + "\n";
        if (t.hidden.empty()) out += "adaptive";
        for (std::size_t i = 0; i < t.hidden.size(); ++i) out += (i ? " " : "") + std::to_string(t.hidden[i]);
        out += "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

struct options {
    long long tests = -1, n_min = -1, n_max = -1, seed = 0;
    std::string kind;
    std::vector<std::string> items;
};

options parse(int argc, char** argv) {
    options o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            o.items.push_back(a);
            continue;
        }
        if (i + 1 >= argc) fail(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--tests") o.tests = to_number(v, "--tests");
        else if (a == "--n-min") o.n_min = to_number(v, "--n-min");
        else if (a == "--n-max") o.n_max = to_number(v, "--n-max");
        else if (a == "--seed") o.seed = to_number(v, "--seed");
        else if (a == "--kind") o.kind = v;
        else fail("unknown option " + a);
    }
    return o;
}

void check_range(const options& o) {
    if (o.n_min < 2 || o.n_max < o.n_min || o.n_max > 1000000) fail("need 2 <= --n-min <= --n-max <= 1000000");
}

options given;  // the command line after the command, read before the command runs

void read_given(int argc, char** argv) { given = parse(argc, argv); }

void exhaustive_tests() {
    check_range(given);
    if (given.n_max > 8) fail("exhaustive goes up to n = 8");
    std::vector<test> tests;
    for (auto n = static_cast<std::int32_t>(given.n_min); n <= given.n_max; ++n) {
        perm p = identity(n);
        do tests.push_back({n, p});
        while (std::next_permutation(p.begin(), p.end()));
    }
    source rng(static_cast<std::uint64_t>(given.seed));
    if (given.seed != 0) rng.shuffle(tests);
    write(tests);
}

void random_tests() {
    check_range(given);
    if (given.tests < 1 || given.kind.empty()) fail("random needs --tests and --kind");
    source rng(static_cast<std::uint64_t>(given.seed));
    seeded_guesses seeded;
    std::vector<test> tests;
    for (long long i = 0; i < given.tests; ++i) {
        const std::int32_t n = rng.between(static_cast<std::int32_t>(given.n_min), static_cast<std::int32_t>(given.n_max));
        tests.push_back(make(n, given.kind, rng, seeded.next(n)));
    }
    write(tests);
}

void list_tests() {
    if (given.items.empty()) fail("list needs N:KIND items");
    source rng(static_cast<std::uint64_t>(given.seed));
    seeded_guesses seeded;
    std::vector<test> tests;
    for (const auto& item : given.items) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) fail("item is not N:KIND: " + item);
        const long long n = to_number(item.substr(0, colon), "n");
        if (n < 2 || n > 1000000) fail("n outside 2..1000000: " + item);
        const auto n32 = static_cast<std::int32_t>(n);
        tests.push_back(make(n32, item.substr(colon + 1), rng, seeded.next(n32)));
    }
    write(tests);
}

}  // namespace

int main(int argc, char** argv) {
    return gen_util::run(argc, argv, "guess_gen",
                         {{"exhaustive", exhaustive_tests}, {"random", random_tests}, {"list", list_tests}}, read_given);
}
