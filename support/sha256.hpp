// SHA-256 as lower-case hex: the digest checksums.txt lists and the suite's content keys.
// O(length); files are read in blocks, never whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

class sha256_state {
public:
    void update(const char* data, std::size_t n);
    std::string hex_digest();  // ends the message: call once

private:
    std::array<std::uint32_t, 8> h_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> block_{};
    std::size_t used_ = 0;       // bytes waiting in block_
    std::uint64_t length_ = 0;   // bytes of the whole message
    void compress(const unsigned char* b);
};

std::string sha256(const std::string& data);

// Throws std::runtime_error when the file cannot be read.
std::string sha256_file(const std::string& path);

}  // namespace support
