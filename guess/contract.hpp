// The guessing dialogue shared by every strategy: guess lines, reply words and list replies.
// Each call is linear in the line or the list it handles.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"

namespace guess {

inline const std::string win_word = "WIN";
inline const std::string lose_word = "LOSE";

enum class reply { win, lose, list };

// Verdict words are compared whole and case-sensitively; any other word opens a list reply.
inline reply classify(const std::string& word) {
    if (word == win_word) return reply::win;
    if (word == lose_word) return reply::lose;
    return reply::list;
}

inline reply read_reply() { return classify(drv::read_word("a reply word")); }

// The losing verdict ends the process at once with status 1; exit() flushes the streams.
[[noreturn]] inline void lose() { std::exit(1); }

enum class blanks { after_each, between };

// One guess line of n values, value(i) at position i (1-based), flushed before any reply is read.
template <class Value>
void send(std::int32_t n, Value&& value, blanks form = blanks::after_each) {
    for (std::int32_t i = 1; i <= n; ++i) {
        if (form == blanks::between && i > 1) std::cout << ' ';
        std::cout << value(i);
        if (form == blanks::after_each) std::cout << ' ';
    }
    std::cout << '\n' << std::flush;
}

inline std::int32_t read_n() { return drv::read_size<std::int32_t>("n"); }

inline std::int32_t read_count() { return drv::read<std::int32_t>("the list count"); }

// The k positions of a list reply, in the judge's order. A list that could reach outside the
// guess (count outside 1..n, a position outside 1..n, a repeated position) stops cleanly.
inline std::vector<std::int32_t> read_positions(std::int32_t n, std::int32_t k) {
    if (k < 1) drv::fail("list count below 1");
    if (k > n) drv::fail("list count above n");
    std::vector<std::int32_t> list(static_cast<std::size_t>(k));
    std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
    for (auto& p : list) {
        p = drv::read<std::int32_t>("a listed position");
        if (p < 1 || p > n) drv::fail("listed position outside 1..n");
        if (seen[static_cast<std::size_t>(p)]) drv::fail("repeated listed position");
        seen[static_cast<std::size_t>(p)] = true;
    }
    return list;
}

inline std::vector<std::int32_t> read_list(std::int32_t n) { return read_positions(n, read_count()); }

}  // namespace guess
