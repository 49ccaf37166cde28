// The validator's bounds record read back into the bounds table, and the mutants built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/generation/selfcheck.hpp"
#include "support/verdict.hpp"

namespace {

using namespace suite;
using namespace support;

// Two tests of a validator with bounds t (a count, 1..5), a (0..9) and a computed total.
const std::vector<std::pair<std::string, std::string>> records = {
    {"sample/1", "t\tlow\t2\t1\t5\t0\t1\nt\thigh\t2\t1\t5\t0\t1\nt\tcount\t2\t1\t5\t0\t1\n"
                 "a\tlow\t0\t0\t9\t2\t1\na\thigh\t7\t0\t9\t6\t1\nsum\tlow\t7\t1\t20\t-1\t0\nsum\thigh\t7\t1\t20\t-1\t0\n"},
    {"secret/1", "t\tlow\t5\t1\t5\t0\t1\nt\thigh\t5\t1\t5\t0\t1\nt\tcount\t5\t1\t5\t0\t1\n"
                 "a\tlow\t3\t0\t9\t2\t1\na\thigh\t9\t0\t9\t2\t1\nsum\tlow\t20\t1\t20\t-1\t0\nsum\thigh\t20\t1\t20\t-1\t0\n"},
};

std::vector<test_record> parsed() {
    std::vector<test_record> out;
    for (const auto& [t, text] : records) out.push_back({t, parse_bounds_record(text)});
    return out;
}

TEST(BoundsTable, EachEndReachedOrNotWithItsTests) {
    const auto rows = bounds_table(parsed(), {{"sum", "low", "only one total can be 1", 3}});
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* bound;
        std::int64_t lo, hi, smallest, largest;
        std::vector<std::string> low, high;
        const char* low_waiver;
    } want[] = {
        {"t", 1, 5, 2, 5, {}, {"secret/1"}, ""},
        {"a", 0, 9, 0, 9, {"sample/1"}, {"secret/1"}, ""},
        {"sum", 1, 20, 7, 20, {}, {"secret/1"}, "only one total can be 1"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].bound);
        EXPECT_EQ(rows[i].bound, want[i].bound);
        EXPECT_EQ(rows[i].lo, want[i].lo);
        EXPECT_EQ(rows[i].hi, want[i].hi);
        EXPECT_EQ(rows[i].smallest, want[i].smallest);
        EXPECT_EQ(rows[i].largest, want[i].largest);
        EXPECT_EQ(rows[i].low_tests, want[i].low);
        EXPECT_EQ(rows[i].high_tests, want[i].high);
        EXPECT_EQ(rows[i].low_waiver, want[i].low_waiver);
    }
}

TEST(BoundsTable, MalformedRecordIsRefused) {
    EXPECT_THROW(parse_bounds_record("t\tlow\t2\n"), std::runtime_error);
    EXPECT_THROW(parse_bounds_record("t\tmiddle\t2\t1\t5\t0\t1\n"), std::runtime_error);
}

// One past each end at the recorded bytes, the count one more and one fewer, nothing for a total,
// and each distinct change once.
TEST(Mutants, OnePastEachEndAndCountsOffByOne) {
    const std::string input = "2\n0 7\n";  // t at byte 0, the a nearest 0 at byte 2, nearest 9 at byte 4
    const auto reads = parse_bounds_record(
        "t\tlow\t2\t1\t5\t0\t1\nt\thigh\t2\t1\t5\t0\t1\nt\tcount\t2\t1\t5\t0\t1\n"
        "a\tlow\t0\t0\t9\t2\t1\na\thigh\t7\t0\t9\t4\t1\nsum\thigh\t7\t1\t20\t-1\t0\n");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& m : make_mutants("sample/1", input, reads)) got.emplace_back(m.bound + " " + m.change, m.text);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"t low - 1", "0\n0 7\n"},  {"t high + 1", "6\n0 7\n"}, {"t count + 1", "3\n0 7\n"},
        {"t count - 1", "1\n0 7\n"}, {"a low - 1", "2\n-1 7\n"}, {"a high + 1", "2\n0 10\n"},
    };
    EXPECT_EQ(got, want);
    // Declared ends win over the validator's own: a validator that reads a up to 9 where the
    // statement says 8 gets the mutant 9.
    const auto declared = make_mutants("sample/1", input, reads, {{"a", 0, 8, 1}});
    ASSERT_EQ(declared.size(), want.size());
    EXPECT_EQ(declared.back().text, "2\n0 9\n");
}

}  // namespace
