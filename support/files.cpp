// Descriptor ownership and whole-file helpers (see files.hpp).
#include "support/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace support {

// Passes descriptors between owners by releasing one and resetting the other, with -1 marking an
// empty owner, so that one owner at a time closes each. make_pipe returns both ends wrapped this
// way, while the file helpers work on streams and paths alone. replace_file fills a temporary
// neighbour first and renames it last, so a failed write leaves the target as it was.
unique_fd& unique_fd::operator=(unique_fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
}

int unique_fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void unique_fd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

pipe_ends make_pipe() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + strerror(errno));
    return {unique_fd(p[0]), unique_fd(p[1])};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

void replace_file(const std::string& path, const std::string& text) {
    // Unique per process and call: the run store's workers write side by side.
    static std::atomic<unsigned long> counter{0};
    const std::string tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        // Pushes buffered text out now, so the check below sees a failed write before the rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // Runs after the block has closed the stream; the same folder keeps the rename within one file
    // system.
    std::filesystem::rename(tmp, path);
}

}  // namespace support
