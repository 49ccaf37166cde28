// printf formats behind the project's number texts; constant time each.
#include "support/format.hpp"

#include <cmath>
#include <cstdio>

namespace support {

std::string fixed_text(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string seconds_text(double s, int digits) { return fixed_text(s, digits) + " s"; }

std::string number_text(double v) {
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string bytes_text(std::uint64_t bytes) {
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1024 && u < 4) v /= 1024, ++u;
    // One decimal while it says something; whole units otherwise.
    return (u == 0 || v >= 10 ? fixed_text(v, 0) : fixed_text(v, 1)) + " " + units[u];
}

std::string cut_text(const std::string& s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // back to a character's first byte
    return s.substr(0, n) + "...";
}

}  // namespace support
