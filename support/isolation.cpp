// Landlock through its three system calls (the C library has no wrappers). The rights handled
// follow the kernel's ABI so that an older kernel still gets what it can enforce.
#include "support/isolation.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace support {

namespace {

// The ruleset attribute as of ABI 6; older kernels are told a shorter size.
struct ruleset_attr {
    std::uint64_t handled_access_fs = 0, handled_access_net = 0, scoped = 0;
};

constexpr std::uint64_t fs_execute = 1ull << 0, fs_write_file = 1ull << 1, fs_read_file = 1ull << 2,
                        fs_read_dir = 1ull << 3, fs_refer = 1ull << 13, fs_truncate = 1ull << 14,
                        fs_ioctl_dev = 1ull << 15;
constexpr std::uint64_t scope_abstract_unix_socket = 1ull << 0, scope_signal = 1ull << 1;

std::uint64_t fs_rights(int abi) {
    std::uint64_t r = (1ull << 13) - 1;  // ABI 1: execute .. make_sym
    if (abi >= 2) r |= fs_refer;
    if (abi >= 3) r |= fs_truncate;
    if (abi >= 5) r |= fs_ioctl_dev;
    return r;
}

// Folders every program needs to start: the loader, shared libraries, locale and time zone
// data, /proc/self (the sanitizers read their maps), CPU counts in /sys.
const char* const system_read[] = {"/usr", "/lib", "/lib64", "/lib32", "/bin", "/sbin", "/etc", "/proc", "/sys"};
const char* const devices[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

}  // namespace

int landlock_abi() {
    static const int abi = [] {
        const long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        return v < 0 ? 0 : static_cast<int>(v);
    }();
    return abi;
}

std::string isolation_level() {
    const int abi = landlock_abi();
    if (abi == 0) return "none (this kernel has no Landlock): runs may read and write whatever the suite may";
    std::string s = "Landlock ABI " + std::to_string(abi) + ": each run reads only its own files, writes only its scratch folder";
    if (abi >= 6) s += ", signals nothing outside itself";
    else s += " (this kernel cannot keep it from signalling other processes)";
    return s;
}

prepared_confinement prepare_confinement(const confinement& c) {
    prepared_confinement p;
    if (!c.write.empty()) p.cwd = std::filesystem::absolute(c.write.front()).string();
    p.abi = landlock_abi();
    if (p.abi == 0) return p;
    p.handled = fs_rights(p.abi);
    if (p.abi >= 6) p.scoped = scope_abstract_unix_socket | scope_signal;
    const std::uint64_t file_read = fs_execute | fs_read_file;
    const std::uint64_t dir_read = file_read | fs_read_dir;
    const std::uint64_t dev = fs_read_file | fs_write_file | (p.handled & (fs_truncate | fs_ioctl_dev));
    auto add = [&](const std::string& path, std::uint64_t rights) {
        p.paths.push_back(std::filesystem::absolute(path).string());
        p.rights.push_back(rights & p.handled);
    };
    for (const char* d : system_read) add(d, dir_read);
    for (const char* d : devices) add(d, dev);
    add(c.program, file_read);
    for (const auto& r : c.read) add(r, dir_read);
    for (const auto& w : c.write) add(w, p.handled);
    return p;
}

int apply_confinement(const prepared_confinement& p) {
    // Relative paths of the rules resolve from the caller's folder: change folder last.
    if (p.abi == 0) return p.cwd.empty() || chdir(p.cwd.c_str()) == 0 ? 0 : errno;
    ruleset_attr attr;
    attr.handled_access_fs = p.handled;
    attr.scoped = p.scoped;
    const std::size_t size = p.abi >= 6 ? sizeof attr : p.abi >= 4 ? 2 * sizeof(std::uint64_t) : sizeof(std::uint64_t);
    const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, size, 0));
    if (ruleset < 0) return errno;
    for (std::size_t i = 0; i < p.paths.size(); ++i) {
        const int fd = open(p.paths[i].c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) continue;  // a system folder this machine lacks
        landlock_path_beneath_attr rule{};
        rule.parent_fd = fd;
        rule.allowed_access = p.rights[i];
        // A file takes file rights only: drop the folder ones when the kernel refuses them.
        if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
            rule.allowed_access &= fs_execute | fs_read_file | fs_write_file | fs_truncate | fs_ioctl_dev;
            if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
                const int e = errno;
                close(fd);
                close(ruleset);
                return e;
            }
        }
        close(fd);
    }
    const int e = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_landlock_restrict_self, ruleset, 0) != 0
                      ? errno
                      : 0;
    close(ruleset);
    if (e) return e;
    return p.cwd.empty() || chdir(p.cwd.c_str()) == 0 ? 0 : errno;
}

}  // namespace support
