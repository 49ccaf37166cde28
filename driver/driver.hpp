// Solver driver: stream modes, checked token reading, the test loops of the driver shapes,
// and the stack reserve around them. A deliverable's main is one call, e.g. drv::each_string_list(solve).
#pragma once

#ifdef NDEBUG
#error "internal consistency checks must stay active: do not define NDEBUG"
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/stack.hpp"

namespace drv {

[[noreturn]] inline void fail(const char* what) {
    std::cout.flush();
    std::fprintf(stderr, "%s: %s\n", DELIVERABLE_NAME, what);
    std::fflush(stderr);
    std::_Exit(bad_input_status);
}

enum class mode { fast, untied, plain };

inline void set_mode(mode m) {
    if (m == mode::fast) std::ios::sync_with_stdio(false);
    if (m != mode::plain) std::cin.tie(nullptr);
}

// Formatted extraction that stops cleanly on a missing or malformed token.
template <class T>
T read(const char* what) {
    T v{};
    if (!(std::cin >> v)) {
        std::string msg = std::cin.eof() ? "unexpected end of input, expected " : "malformed input, expected ";
        msg += what;
        fail(msg.c_str());
    }
    return v;
}

// A count or size that sizes a container: negative values are refused before they reach it.
template <class T>
T read_size(const char* what) {
    T v = read<T>(what);
    if (v < 0) {
        std::string msg = std::string("negative ") + what;
        fail(msg.c_str());
    }
    return v;
}

inline std::string read_word(const char* what = "a word") { return read<std::string>(what); }

// A token of lower-case letters a..z, the alphabet of the string tasks.
inline void read_letters(std::string& s) {
    if (!(std::cin >> s)) fail(std::cin.eof() ? "unexpected end of input, expected a string" : "malformed input, expected a string");
    for (char c : s)
        if (c < 'a' || c > 'z') fail("letter outside a..z");
}

// The loop of every shape below: the count is tested before it is decremented. Counted in the
// unsigned type, so a negative count (outside the contract) wraps instead of overflowing; its
// tests then stop cleanly at the end of the input.
template <class Count, class F>
void count_down(Count t, F&& per_test) {
    for (auto left = static_cast<std::make_unsigned_t<Count>>(t); left != 0; --left) per_test();
}

// The ascending loop some D5 deliverables use: a count below 1 runs no test.
template <class Count, class F>
void ascending(Count t, F&& per_test) {
    for (Count i = 0; i < t; ++i) per_test();
}

template <class F>
int run(mode m, F&& body) {
    set_mode(m);
    on_big_stack(body);
    return 0;
}

// Fast streams, 32-bit count preset to 1, solve() reads and answers one test.
template <class Solve>
int each_test(Solve&& solve) {
    return run(mode::fast, [&] {
        // The preset 1 of this shape only mattered for a missing count, which now stops cleanly.
        count_down(read<std::int32_t>("the test count"), solve);
    });
}

// Plain streams (every read flushes pending output), 32-bit count.
template <class Solve>
int each_test_flushing(Solve&& solve) {
    return run(mode::plain, [&] { count_down(read<std::int32_t>("the test count"), solve); });
}

// Fast streams, 64-bit count; `before` runs ahead of the count, `after` right after it.
struct no_precalc {
    void operator()() const {}
};
template <class Solve, class Before = no_precalc, class After = no_precalc>
int each_test_wide_count(Solve&& solve, Before before = {}, After after = {}) {
    return run(mode::fast, [&] {
        before();
        std::int64_t t = read<std::int64_t>("the test count");
        after();
        count_down(t, solve);
    });
}

// One overlap-style test: n, then n strings of a..z. The list grows string by string, so a count
// beyond the tokens given stops at the first missing one instead of sizing memory.
inline std::vector<std::string> read_string_list() {
    const auto n = read_size<std::int32_t>("string count");
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(std::min<std::int32_t>(n, 1 << 12)));
    for (std::int32_t i = 0; i < n; ++i) read_letters(list.emplace_back());
    return list;
}

// Fast streams, 32-bit count; each test's n strings are read and handed to solver(n, list).
template <class Solver>
int each_string_list(Solver&& solver) {
    return run(mode::fast, [&] {
        count_down(read<std::int32_t>("the test count"), [&] {
            auto list = read_string_list();
            solver(static_cast<int>(list.size()), list);
        });
    });
}

}  // namespace drv
