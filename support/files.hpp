// The host side's files: one owner of a file descriptor, pipes made of two owners, and whole-file
// reads, writes and atomic replacements. Each file call costs one pass over the file.
#pragma once

#include <cstddef>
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
// A file that a program or a package wrote, read without trusting it: opened without following
// a symbolic link on the way (any component below `path`'s folder where the kernel can say so,
// else the last one), without waiting on a named pipe, and read only when it is a regular file,
// at most `bound` bytes of it.
struct left_file {
    bool present = false;    // there was something under the name
    std::string fault;       // why it was not read ("a symbolic link", "not a regular file"); empty: read
    std::string text;        // its first `bound` bytes
    bool truncated = false;  // it held more
};
left_file read_left(const std::string& path, std::size_t bound);
// The text of read_left, empty when it is missing; throws std::runtime_error naming the file
// when it is there but cannot be read as a regular file.
std::string read_left_text(const std::string& path, std::size_t bound);

// True when `path` (which may be or pass through symbolic links) resolves to a place outside the
// folder `root`; false when it stays inside or does not exist.
bool leaves_folder(const std::string& root, const std::string& path);

// Writes `text` as the whole file. Throws when it cannot.
void write_file(const std::string& path, const std::string& text);
// Writes `text` beside `path` and renames it over: a reader sees the old file or the new, never
// a part. Safe for several threads and processes writing side by side.
void replace_file(const std::string& path, const std::string& text);

}  // namespace support
