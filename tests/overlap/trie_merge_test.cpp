// The two trie-merge deliverables: exact outputs on worked examples and tie fixtures, a
// differential run against the brute force, the largest inputs, and bad input.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/overlap/overlap_testing.hpp"
#include "tests/support/testing.hpp"

using namespace overlap_testing;
using testing_support::expect_clean_stop;
using testing_support::expect_ok;
using testing_support::run_bin;

namespace {

// Runs two programs on the same inputs and compares their output at three strengths: verbatim on
// fixtures, by value and pair validity on random and large tests, and pair for pair against the
// walk class below, which only the pointer build has to match. Tied pairs may differ between the
// two programs, so outside the fixtures their pairs are not compared with each other.
const char* const kPointer = "overlap_trie_merge";
const char* const kPool = "overlap_trie_merge_pool";

// Each expected output is the complete text printed for one test, so both the value and the order
// of the two positions are fixed.
struct example {
    test_case strings;
    std::string pointer_out, pool_out;
};

// Both deliverables agree except where the pool's zero starting weight flips a merge direction.
const std::vector<example> kExamples = {
    {{"ab", "ba"}, "4\n1 2\n", "4\n1 2\n"},
    {{"ba", "ab"}, "4\n2 1\n", "4\n2 1\n"},
    {{"aa", "aa", "aa"}, "4\n2 1\n", "4\n2 1\n"},
    {{"abc", "xyz"}, "0\n1 2\n", "0\n1 2\n"},
    {{"ab", "ba", "aab", "baa"}, "6\n3 4\n", "6\n3 4\n"},
    {{"aba"}, "0\n1 2\n", "0\n1 2\n"},
    {{}, "0\n1 2\n", "0\n1 2\n"},
    {{"aba", "aba"}, "6\n2 1\n", "6\n2 1\n"},
    {{"abaabb", "abba"}, "2\n1 2\n", "2\n2 1\n"},
    {{"baa", "bb"}, "1\n1 2\n", "1\n2 1\n"},
    {{"bb", "aab"}, "1\n2 1\n", "1\n1 2\n"},
    {{"baca", "baacb", "caacb"}, "1\n2 3\n", "1\n2 1\n"},
    {{"accaa", "b", "bba", "acac"}, "1\n1 4\n", "1\n1 3\n"},
};

TEST(TrieMerge, WorkedExamplesAndTieFixtures) {
    for (const auto& ex : kExamples) {
        const std::string in = format({ex.strings});
        auto p = run_bin(kPointer, in);
        expect_ok(p);
        EXPECT_EQ(p.out, ex.pointer_out) << describe(ex.strings);
        auto q = run_bin(kPool, in);
        expect_ok(q);
        EXPECT_EQ(q.out, ex.pool_out) << describe(ex.strings);
    }
}

// Zero tests print nothing, unlike one test with zero strings, which prints 0 and 1 2.
TEST(TrieMerge, CountZeroWritesNothing) {
    for (const char* d : {kPointer, kPool}) {
        auto r = run_bin(d, "0\n");
        expect_ok(r, d);
        EXPECT_EQ(r.out, "");
    }
}

// A second test after a large one starts clean (pool reset, global answer reset).
TEST(TrieMerge, LaterTestsStartClean) {
    std::mt19937 rng(7);
    test_case big = random_case(rng, 3000, 3000, 5, 40, 3);
    // The second test has no overlap, so a value or pair left over from the large first test would
    // show up in its answer.
    const std::vector<test_case> tests = {big, {"abc", "xyz"}, {"ab", "ba"}};
    for (const char* d : {kPointer, kPool}) {
        auto r = run_bin(d, format(tests));
        expect_ok(r, d);
        auto ans = parse(r.out);
        ASSERT_EQ(ans.size(), 3u) << d;
        EXPECT_EQ(ans[1], (answer{0, 1, 2})) << d;
        EXPECT_EQ(ans[2], (answer{4, 1, 2})) << d;
    }
}

TEST(TrieMerge, RandomSmallAgainstBruteForce) {
    std::mt19937 rng(20261214);
    std::vector<test_case> tests;
    for (int i = 0; i < 6000; ++i) tests.push_back(random_case(rng, 0, 8, 1, 6, i % 2 ? 2 : 3));
    const std::string in = format(tests);
    auto p = run_bin(kPointer, in), q = run_bin(kPool, in);
    expect_ok(p, kPointer);
    expect_ok(q, kPool);
    auto ap = parse(p.out), aq = parse(q.out);
    // The loop below indexes both answer lists by test, so their sizes have to match first.
    ASSERT_EQ(ap.size(), tests.size());
    ASSERT_EQ(aq.size(), tests.size());
    int failures = 0;
    for (std::size_t i = 0; i < tests.size() && failures < 10; ++i) {
        const auto& t = tests[i];
        const int best = brute(t);
        for (const auto* a : {&ap[i], &aq[i]}) {
            EXPECT_EQ(a->value, best) << describe(t);
            // Either program may pick any pair that reaches the maximum; with fewer than two
            // strings only the default 1 2 is right.
            if (t.size() >= 2) EXPECT_TRUE(pair_reaches(t, *a)) << describe(t);
            else EXPECT_EQ(*a, (answer{0, 1, 2})) << describe(t);
        }
        failures += ::testing::Test::HasFailure();
    }
}

// The pointer build's walk in its plainest form: 26 links a node, the main trie built, every node
// merged into a missing child copied. The reference for the exact pair the deliverable prints,
// which decides ties by the merge order and weights alone.
class plain_walk {
public:
    // String i sits at arr[2 * i] and its reverse at arr[2 * i + 1], so arr[2 * x + 1 - k] is the
    // opposite of orientation k of string x.
    explicit plain_walk(const test_case& t) {
        for (const auto& s : t) {
            arr.push_back(s);
            arr.emplace_back(s.rbegin(), s.rend());
        }
    }

    // Every string goes into the main trie in both orientations before the walk starts, since dfs
    // must see all strings below a node. With no strings the defaults remain and the text is 0,
    // then 1 2.
    std::string answer() {
        const int root = make();
        for (int i = 0; 2 * i < static_cast<int>(arr.size()); ++i) {
            add(root, arr[2 * i], 0, i);
            add(root, arr[2 * i + 1], 1, i);
        }
        dfs(root, 0);
        return std::to_string(best) + "\n" + std::to_string(pair.first + 1) + " " + std::to_string(pair.second + 1) +
               "\n";
    }

private:
    // The first index of end and pass is the orientation, 0 for the string and 1 for its reverse.
    // Two ids per slot pair are enough: whichever id is excluded as the partner's own, the other
    // one remains.
    struct node {
        int child[26] = {};  // 0: absent (node 0 is a placeholder)
        int end[2][2] = {{-1, -1}, {-1, -1}}, pass[2][2] = {{-1, -1}, {-1, -1}};
        int weight = 1;
    };
    std::vector<std::string> arr;
    // One placeholder node takes index 0, so a zero child link can mean absent.
    std::vector<node> pool = std::vector<node>(1);
    int best = 0;
    std::pair<int, int> pair{0, 1};

    // Growing the pool can move its nodes, so callers hold indexes rather than references and
    // index the pool again after this call.
    int make() {
        pool.emplace_back();
        return static_cast<int>(pool.size()) - 1;
    }
    // Keeps the first two ids and drops later ones, so insertion and merge order decide which of
    // several equal strings can be printed.
    static void record(int (&slots)[2], int id) {
        if (slots[0] == -1) slots[0] = id;
        else if (slots[1] == -1) slots[1] = id;
    }
    // Adds the text's length to each node on its path, the last one included. Inserting "ab" into
    // a new trie brings the root's weight from 1 to 3. Letters must be a to z, as they index child
    // directly.
    void add(int v, const std::string& text, int k, int id) {
        const int len = static_cast<int>(text.size());
        for (char ch : text) {
            pool[v].weight += len;
            record(pool[v].pass[k], id);
            if (!pool[v].child[ch - 'a']) {
                const int c = make();
                pool[v].child[ch - 'a'] = c;
            }
            v = pool[v].child[ch - 'a'];
        }
        pool[v].weight += len;
        record(pool[v].pass[k], id);
        record(pool[v].end[k], id);
    }
    // Merges b into a. Here d counts the letters two strings share in the main trie and e those
    // shared by their opposite orientations. For "ab" and "ba" the walk reaches d = 2 and e = 2,
    // giving the value 4.
    void merge(int a, int b, int d, int e) {
        pool[a].weight += pool[b].weight;
        for (int k = 0; k < 2; ++k)
            for (int p : pool[a].pass[k]) {
                const int* other = pool[b].pass[1 - k];
                // Takes the first id in the opposite orientation that differs from p, so a
                // palindrome such as "aba" cannot pair with itself.
                const int q = other[0] != -1 && other[0] != p   ? other[0]
                              : other[1] != -1 && other[1] != p ? other[1]
                                                                : -1;
                // The strict comparison keeps the earliest pair among equals, with the
                // destination's id printed first.
                if (p != -1 && q != -1 && d + e > best) {
                    best = d + e;
                    pair = {p, q};
                }
            }
        // Done only after the pair search, so that p still comes from a's trie and q from b's.
        for (int k = 0; k < 2; ++k)
            for (int id : pool[b].pass[k])
                if (id != -1) record(pool[a].pass[k], id);
        for (int c = 0; c < 26; ++c) {
            if (!pool[b].child[c]) continue;
            // A fresh node has empty slots, so merging into it finds no pair and just copies b's
            // subtree.
            if (!pool[a].child[c]) {
                const int fresh = make();
                pool[a].child[c] = fresh;
            }
            merge(pool[a].child[c], pool[b].child[c], d, e + 1);
        }
    }
    // Merges t into r or r into t, whichever is lighter (r on ties); returns the destination.
    int absorb(int r, int t, int d) {
        // The swap also decides the printed order. For "abaabb" and "abba" the two tries meeting
        // at prefix "ab" both weigh 12, so r stays the destination and the pair is 1 2.
        if (pool[t].weight > pool[r].weight) std::swap(r, t);
        merge(r, t, d, 0);
        return r;
    }
    // Returns one trie holding the opposite orientations of strings that end at or below v. Any
    // two tries joined here come from strings sharing the d letters down to v. Strings ending at v
    // are absorbed first, then children from a to z, and that order settles ties.
    int dfs(int v, int d) {
        int r = make();
        for (int k = 0; k < 2; ++k) {
            const int ends[2] = {pool[v].end[k][0], pool[v].end[k][1]};  // add() may move the pool
            for (int x : ends) {
                if (x == -1) continue;
                const int t = make();
                add(t, arr[2 * x + 1 - k], 1 - k, x);
                r = absorb(r, t, d);
            }
        }
        for (int c = 0; c < 26; ++c)
            if (pool[v].child[c]) {
                const int t = dfs(pool[v].child[c], d + 1);
                r = absorb(r, t, d);
            }
        return r;
    }
};

// Ties everywhere (few letters, repeats, one-letter strings), enough strings to fill the slots and
// the wide nodes, and strings both shorter and longer than the sort's key.
TEST(TrieMerge, PrintsThePairOfThePlainWalk) {
    std::mt19937 rng(18);
    std::vector<test_case> tests;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const int alphabet = std::vector<int>{1, 2, 3, 4, 26}[i % 5];
        test_case t = i % 10 == 0 ? random_case(rng, 50, 400, 1, 9, alphabet)
                                  : random_case(rng, 0, 12, 1, i % 3 ? 6 : 20, alphabet);
        // Repeats: copy a few strings over others.
        for (std::size_t j = 1; j < t.size(); j += 3) t[j] = t[rng() % j];
        // Must come before the move below, which gives t away.
        expected += plain_walk(t).answer();
        tests.push_back(std::move(t));
    }
    auto r = run_bin(kPointer, format(tests));
    expect_ok(r, kPointer);
    ASSERT_EQ(r.out.size(), expected.size());
    const auto got = parse(r.out), want = parse(expected);
    // Stops after five mismatches; unlike the HasFailure counters, this counts only tests that
    // differ.
    for (std::size_t i = 0, shown = 0; i < tests.size() && shown < 5; ++i)
        if (got[i] != want[i]) {
            ADD_FAILURE() << describe(tests[i]) << ": printed " << show(got[i]) << ", the plain walk " << show(want[i]);
            ++shown;
        }
}

std::string random_letters(std::mt19937& rng, std::size_t len, int alphabet) {
    std::string s(len, 'a');
    // The alphabet must lie between 1 and 26 for the result to stay within lower-case letters.
    for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
    return s;
}

// The two programs check each other's value here instead of a brute-force maximum, and
// pair_reaches ties each value to actual strings.
void expect_large_agreement(const test_case& t, const support::run_options& opt) {
    const std::string in = format({t});
    auto p = run_bin(kPointer, in, opt), q = run_bin(kPool, in, opt);
    expect_ok(p, kPointer);
    expect_ok(q, kPool);
    auto ap = parse(p.out), aq = parse(q.out);
    ASSERT_EQ(ap.size(), 1u);
    ASSERT_EQ(aq.size(), 1u);
    EXPECT_EQ(ap[0].value, aq[0].value);
    EXPECT_TRUE(pair_reaches(t, ap[0]));
    EXPECT_TRUE(pair_reaches(t, aq[0]));
}

TEST(TrieMergeLarge, ManyStrings) {
    std::mt19937 rng(1);
    test_case t;
    for (int i = 0; i < 100000; ++i) t.push_back(random_letters(rng, 5, 26));
    support::run_options opt;
    opt.wall_limit = 600;
    expect_large_agreement(t, opt);
}

// The walk and the merges recurse once per letter: this needs the private stack, whatever the
// stack limit the judge sets.
TEST(TrieMergeLarge, DeepStringAndItsReverseUnderSmallStackLimit) {
    std::mt19937 rng(2);
    const std::string s = random_letters(rng, 1000000, 26);
    support::run_options opt;
    opt.wall_limit = 600;
    // This is 8 MiB, about eight bytes for each of a million nested calls, less than a call frame
    // needs.
    opt.stack_limit = 8u << 20;
    expect_large_agreement({s, std::string(s.rbegin(), s.rend())}, opt);
}

TEST(TrieMerge, BadInputStopsCleanly) {
    // The added row announces two tests but supplies one.
    const auto cases = bad_inputs({{"2\n1\nab\n", "missing second test"}});
    for (const char* d : {kPointer, kPool})
        for (const auto& [in, what] : cases) expect_clean_stop(run_bin(d, in), std::string(d) + ": " + what);
}

}  // namespace
