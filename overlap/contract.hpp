// Overlap-pair task: the overlap measure get(s, t) and the two-line answer, shared by every solver.
// get is O(min(|s|, |t|)).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string_view>

namespace overlap {

// a: longest prefix of s that is the reverse of a suffix of t; b: the same with s and t exchanged;
// both capped at the shorter length. Symmetric, and unchanged when both strings are reversed.
inline std::int32_t get(std::string_view s, std::string_view t) {
    const std::int32_t m = static_cast<std::int32_t>(std::min(s.size(), t.size()));
    if (m <= 0) return 0;
    std::int32_t a = 0;
    while (a < m && s[a] == t[t.size() - 1 - a]) ++a;
    std::int32_t b = 0;
    while (b < m && t[b] == s[s.size() - 1 - b]) ++b;
    return a + b;
}

// Value line, then the pair line with 0-based positions printed 1-based.
inline void write_answer(std::int64_t value, std::int64_t first, std::int64_t second) {
    std::cout << value << '\n' << first + 1 << ' ' << second + 1 << '\n';
}

}  // namespace overlap
