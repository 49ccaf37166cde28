// Descriptor ownership and whole-file helpers (see files.hpp).
#include "support/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace support {

// The source gives up its descriptor before the old one here is closed, so two owners never hold
// the same number.
unique_fd& unique_fd::operator=(unique_fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
}

int unique_fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// The new descriptor must not be the one already held: it would be closed first and then kept as
// if open.
void unique_fd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

pipe_ends make_pipe() {
    int p[2];
    // pipe2 sets close-on-exec while creating the ends, so a fork and exec in another thread
    // cannot inherit them in between.
    if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + strerror(errno));
    return {unique_fd(p[0]), unique_fd(p[1])};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Opens `path` for reading, following no symbolic link: openat2 refuses one in any component
// below the folder; an older kernel (before 5.6) refuses one as the last component only.
int open_no_links(const std::string& path) {
    const auto slash = path.rfind('/');
    // "a/b" splits into "a" and "b", "/b" into "/" and "b", and a bare "b" is looked up in ".".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const unique_fd at(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at) return -1;
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, at.get(), name.c_str(), &how, sizeof how);
    // Only a kernel that lacks the call or rejects its arguments gets the plain openat; a refusal
    // such as ELOOP stands, or the fallback would weaken it.
    if (fd >= 0 || (errno != ENOSYS && errno != EINVAL)) return static_cast<int>(fd);
    return openat(at.get(), name.c_str(), flags);
}

}  // namespace

left_file read_left(const std::string& path, std::size_t bound) {
    left_file f;
    struct stat st {};
    // lstat looks at the link itself, so a dangling link still counts as present.
    if (lstat(path.c_str(), &st) != 0) return f;
    f.present = true;
    const unique_fd fd(open_no_links(path));
    if (!fd) {
        f.fault = errno == ELOOP || errno == EXDEV || S_ISLNK(st.st_mode) ? "a symbolic link" : strerror(errno);
        return f;
    }
    // Asks the open descriptor, not the name, which may have come to mean another file since the
    // lstat.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        f.fault = "not a regular file";
        return f;
    }
    // With a bound of 100, a 40-byte file gets 41 bytes, so the read that finds the end needs no
    // growth; a 500-byte file gets 101, and filling them proves there is more.
    f.text.resize(std::min<std::size_t>(bound, static_cast<std::size_t>(st.st_size)) + 1);
    std::size_t got = 0;
    // One byte past the bound tells a file that holds more (it may grow while read).
    for (;;) {
        if (got == f.text.size()) {
            if (got > bound) break;
            // Reached when the file outgrew its reported size; a reported size of 0 starts at 1
            // byte and goes on to 4098, up to bound + 1.
            f.text.resize(std::min(bound + 1, 2 * got + 4096));
        }
        const ssize_t n = read(fd.get(), f.text.data() + got, f.text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    f.truncated = got > bound;
    f.text.resize(std::min(got, bound));
    return f;
}

// A text cut at the bound comes back without notice; a caller that must know asks read_left for
// its truncated flag.
std::string read_left_text(const std::string& path, std::size_t bound) {
    left_file f = read_left(path, bound);
    if (!f.fault.empty()) throw std::runtime_error(path + ": " + f.fault + ", not read");
    return std::move(f.text);
}

bool leaves_folder(const std::string& root, const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) return false;
    // Both sides are resolved first, so a link leading to the root itself does not count as
    // leaving. For root /a/b, /a/c becomes "../c" and is outside, while /a/b/x becomes "x" and is
    // inside.
    const std::filesystem::path inside = target.lexically_relative(std::filesystem::weakly_canonical(root, ec));
    return ec || inside.empty() || *inside.begin() == "..";
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

void replace_file(const std::string& path, const std::string& text) {
    // Unique per process and call: the run store's workers write side by side.
    static std::atomic<unsigned long> counter{0};
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    const std::string tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        // Buffered bytes may fail only when they leave the stream, so they are pushed out before
        // the check.
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // Runs after the block has closed the stream, so the complete text is in the file before it
    // takes the name.
    std::filesystem::rename(tmp, path);
}

}  // namespace support
