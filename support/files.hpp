// The host side's files: one owner of a file descriptor, pipes made of two owners, and whole-file
// reads, writes and atomic replacements. Each file call costs one pass over the file.
#pragma once

#include <string>

namespace support {

// Owns one descriptor and closes it once: on scope exit, on reset(), or never after release().
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& o) noexcept : fd_(o.release()) {}
    unique_fd& operator=(unique_fd&& o) noexcept;
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A pipe whose ends close on exec (O_CLOEXEC). Throws with the system's reason.
struct pipe_ends {
    unique_fd r, w;
};
pipe_ends make_pipe();

// Reads a whole file; empty when missing.
std::string read_file(const std::string& path);
// Writes `text` as the whole file. Throws when it cannot.
void write_file(const std::string& path, const std::string& text);
// Writes `text` beside `path` and renames it over: a reader sees the old file or the new, never
// a part. Safe for several threads and processes writing side by side.
void replace_file(const std::string& path, const std::string& text);

}  // namespace support
