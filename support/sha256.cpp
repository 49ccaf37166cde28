// SHA-256 (FIPS 180-4), one 64-byte block at a time.
#include "support/sha256.hpp"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace support {

namespace {

constexpr std::array<std::uint32_t, 64> k = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1 to 31, since n = 0 would shift a 32-bit value by 32, which is undefined;
// the callers here use 2 to 25.
std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

// Folds exactly 64 bytes at b into h_. It leaves used_ and length_ alone, so update() does that
// bookkeeping.
void sha256_state::compress(const unsigned char* b) {
    std::array<std::uint32_t, 64> w{};
    // Bytes are joined high byte first, so the result does not depend on the host's byte order.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{b[4 * i]} << 24 | std::uint32_t{b[4 * i + 1]} << 16 | std::uint32_t{b[4 * i + 2]} << 8 |
               std::uint32_t{b[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto v = h_;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
        const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
        const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
        const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Runs from the top down so each word is copied before it is overwritten. Afterwards v[4]
        // holds the old v[3], which is why t1 is added there, and v[0] is free to be replaced.
        for (int j = 7; j > 0; --j) v[j] = v[j - 1];
        v[4] += t1;
        v[0] = t1 + s0 + maj;
    }
    for (int i = 0; i < 8; ++i) h_[i] += v[i];
}

void sha256_state::update(const char* data, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    length_ += n;
    while (n > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only when no earlier
        // bytes are waiting, or the order would break.
        if (used_ == 0 && n >= 64) {
            compress(p);
            p += 64, n -= 64;
            continue;
        }
        // take is at least 1, because used_ goes back to 0 on reaching 64. With used_ = 60 and n =
        // 10, 4 bytes complete the block and the other 6 start the next.
        const std::size_t take = std::min(n, 64 - used_);
        std::memcpy(block_.data() + used_, p, take);
        used_ += take, p += take, n -= take;
        if (used_ == 64) compress(block_.data()), used_ = 0;
    }
}

std::string sha256_state::hex_digest() {
    // The message, a 1 bit, zeros, and the bit length, to a multiple of 64 bytes.
    const std::uint64_t bits = length_ * 8;
    const char one = static_cast<char>(0x80), zero = 0;
    // update() also counts padding in length_, so bits had to be computed before this. For "abc",
    // 0x80 and 52 zeros bring used_ to 56; from used_ = 60 the zeros run on into a second block.
    update(&one, 1);
    while (used_ != 56) update(&zero, 1);
    char tail[8];
    // High byte first: 24 bits gives seven zero bytes, then 0x18.
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xff);
    update(tail, 8);
    std::string hex;
    char part[9];
    for (auto x : h_) {
        std::snprintf(part, sizeof part, "%08x", x);
        hex += part;
    }
    return hex;
}

std::string sha256(const std::string& data) {
    sha256_state s;
    s.update(data.data(), data.size());
    return s.hex_digest();
}

std::string sha256_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read");
    sha256_state s;
    std::array<char, 1 << 16> buf;
    while (in) {
        // The last read usually comes up short and fails the stream, yet gcount() still reports
        // its bytes, so they are hashed before the loop tests in again.
        in.read(buf.data(), buf.size());
        s.update(buf.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::runtime_error(path + ": cannot read");
    return s.hex_digest();
}

}  // namespace support
