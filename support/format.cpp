// printf formats behind the project's number texts; constant time each.
#include "support/format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace support {

std::string fixed_text(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string seconds_text(double s, int digits) { return fixed_text(s, digits) + " s"; }

std::string number_text(double v) {
    char buf[64];
    // Whole values below 1e15 are printed in full: 1000000 stays "1000000", where %g would give
    // "1e+06". Infinity passes the first test but not the second, and %g prints it as "inf".
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string exact_number_text(double v) {
    if (const std::string t = number_text(v); std::strtod(t.c_str(), nullptr) == v) return t;
    // The loop starts at 7 digits because %g has already tried six. 1234567.5 fails as
    // "1.23457e+06" and at 7 digits, then reads back at 8. NaN equals nothing, so it runs through
    // to 17 and still returns "nan".
    char buf[64];
    // The fewest significant digits that read back as the same double; 17 always do.
    for (int digits = 7; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::string bytes_text(std::uint64_t bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    // Stops at index 4, the last unit, so larger sizes stay in TiB. 3482 bytes divide once to
    // 3.4004 and give "3.4 KiB".
    int u = 0;
    while (v >= 1024 && u < 4) v /= 1024, ++u;
    // One decimal while it says something; whole units otherwise.
    return (u == 0 || v >= 10 ? fixed_text(v, 0) : fixed_text(v, 1)) + " " + units[u];
}

std::string cut_text(const std::string& s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    // s[n] is the first byte dropped, and exists because s is longer than the limit. For "aé" (61
    // C3 A9) cut at 2, s[2] is a continuation byte, so n falls to 1 and the result is "a...". The
    // dots come on top of max_bytes.
    std::size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // back to a character's first byte
    return s.substr(0, n) + "...";
}

namespace {

// Length of the UTF-8 character at s[i], 0 when the bytes there are not one.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The lead byte's high bits give the length: 0 means one byte, 110 two, 1110 three, 11110
    // four. A continuation byte in first place matches none and gives 0.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) >> 6) != 2) return 0;
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (n == 2 && c < 0xc2) return 0;
    // E0 followed by less than A0 would encode a value that fits in two bytes; ED followed by A0
    // or more is a surrogate.
    if (n == 3 && ((c == 0xe0 && b(i + 1) < 0xa0) || (c == 0xed && b(i + 1) >= 0xa0))) return 0;
    if (n == 4 && ((c == 0xf0 && b(i + 1) < 0x90) || c > 0xf4 || (c == 0xf4 && b(i + 1) >= 0x90))) return 0;
    return n;
}

// U+0080 to U+009F are encoded as C2 80 to C2 9F. Call it only where utf8_length gave 2, since it
// reads s[i + 1] unchecked.
bool c1_control(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]) == 0xc2 && static_cast<unsigned char>(s[i + 1]) < 0xa0;
}

}  // namespace

std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    static const char* hex = "0123456789abcdef";
    auto escape = [&](unsigned char c) { out += "\\x", out += hex[c >> 4], out += hex[c & 15]; };
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A bad byte is escaped alone and decoding resumes at the next one, so C3 28 becomes
        // "\xc3(". Line feeds are escaped too, which keeps the result on one line.
        const std::size_t n = utf8_length(s, i);
        if (c == '\t') out += ' ', ++i;
        else if (n == 0 || c < 0x20 || c == 0x7f) escape(c), ++i;
        else if (n == 2 && c1_control(s, i)) escape(c), escape(static_cast<unsigned char>(s[i + 1])), i += 2;
        else out.append(s, i, n), i += n;
    }
    return out;
}

bool plain_text(const std::string& s) {
    // The byte-order mark is valid UTF-8, so the loop below would let it through.
    if (s.rfind("\xef\xbb\xbf", 0) == 0) return false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8_length(s, i);
        // A carriage return is refused, and so are CRLF line ends. Leaving on n == 0 also
        // guarantees that i advances.
        if (n == 0 || (c < 0x20 && c != '\t' && c != '\n') || c == 0x7f || (n == 2 && c1_control(s, i))) return false;
        i += n;
    }
    return true;
}

std::string html_escape(const std::string& s) {
    std::string out;
    // Each input character is replaced once, so the & of a new entity is not escaped again. Single
    // quotes pass unchanged: attribute values must be in double quotes.
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace support
