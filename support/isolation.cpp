// Landlock through its three system calls (the C library has no wrappers); the rights handled
// follow the kernel's ABI so that an older kernel still gets what it can enforce. Namespaces,
// the tmpfs scratch and the change of user are set up in the child with system calls only.
#include "support/isolation.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <linux/landlock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "support/cgroup.hpp"
#include "support/process.hpp"

namespace support {

namespace {

// The ruleset attribute as of ABI 6; older kernels are told a shorter size.
struct ruleset_attr {
    // Field order and widths are the kernel's layout, so a shorter size passed with it cuts off
    // the later fields. handled_access_net stays 0: Landlock filters no ports here, the network
    // namespace does that work.
    std::uint64_t handled_access_fs = 0, handled_access_net = 0, scoped = 0;
};

constexpr std::uint64_t fs_execute = 1ull << 0, fs_write_file = 1ull << 1, fs_read_file = 1ull << 2,
                        fs_read_dir = 1ull << 3, fs_make_char = 1ull << 6, fs_make_block = 1ull << 11, fs_refer = 1ull << 13, fs_truncate = 1ull << 14,
                        fs_ioctl_dev = 1ull << 15;
// ABI 9: connecting to a named Unix socket that is not beneath a rule's folder (older headers lack it).
constexpr std::uint64_t fs_resolve_unix = 1ull << 16;
constexpr std::uint64_t scope_abstract_unix_socket = 1ull << 0, scope_signal = 1ull << 1;
constexpr std::uint64_t net_bind_tcp = 1ull << 0, net_connect_tcp = 1ull << 1;

std::uint64_t fs_rights(int abi) {
    std::uint64_t r = (1ull << 13) - 1;  // ABI 1: execute .. make_sym
    if (abi >= 2) r |= fs_refer;
    if (abi >= 3) r |= fs_truncate;
    if (abi >= 5) r |= fs_ioctl_dev;
    if (abi >= 9) r |= fs_resolve_unix;
    return r;
}

// Folders every program needs to start: the loader, shared libraries, locale and time zone
// data, /proc/self (the sanitizers read their maps), CPU counts in /sys.
const char* const system_read[] = {"/usr", "/lib", "/lib64", "/lib32", "/bin", "/sbin", "/etc", "/proc", "/sys"};
// /dev is not among the system folders, so these are the only device files a rule opens by
// default.
const char* const devices[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

}  // namespace

int kernel_landlock_abi() {
    static const int abi = [] {
        const long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        return v < 0 ? 0 : static_cast<int>(v);
    }();
    return abi;
}

int landlock_abi() {
    static const int abi = [] {
        const char* lower = std::getenv(landlock_abi_variable);
        if (!lower || !*lower) return kernel_landlock_abi();
        char* end = nullptr;
        const long v = std::strtol(lower, &end, 10);
        if (*end || v < 0) throw std::invalid_argument(std::string(landlock_abi_variable) + " is not an ABI number: " + lower);
        return std::min(kernel_landlock_abi(), static_cast<int>(v));
    }();
    return abi;
}

namespace {

// Guards switched_on only; the probed result is a constant once built.
std::mutex switches_lock;
isolation_mechanisms switched_on;

bool root() { return geteuid() == 0; }

isolation_mechanisms kernel_offers() {
    isolation_mechanisms m;
    m.landlock = landlock_abi() > 0;
    // Not root: network and mount namespaces come only with a user namespace of its own.
    const int own = root() ? 0 : CLONE_NEWUSER;
    if (!root()) m.user = child_can([] { return unshare(CLONE_NEWUSER) == 0; });
    m.network = (root() || m.user) && child_can([own] { return unshare(own | CLONE_NEWNET) == 0; });
    m.tmpfs = (root() || m.user) && child_can([own] {
                  return unshare(own | CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", "/", "tmpfs", 0, "size=4k") == 0;
              });
    m.ipc = (root() || m.user) && child_can([own] { return unshare(own | CLONE_NEWIPC) == 0; });
    m.pid = (root() || m.user) && pid_namespaces_work(own);
    m.cgroup = memory_cgroups_available();
    m.pids = m.cgroup && pids_cgroups_available();
    return m;
}

}  // namespace

void turn_off_isolation(const std::string& names) {
    std::lock_guard<std::mutex> g(switches_lock);
    std::istringstream in(names);
    for (std::string n; std::getline(in, n, ',');) {
        if (n == "landlock") switched_on.landlock = false;
        else if (n == "user") switched_on.user = false;
        else if (n == "network") switched_on.network = false;
        else if (n == "tmpfs") switched_on.tmpfs = false;
        else if (n == "cgroup") switched_on.cgroup = false;
        else if (n == "ipc") switched_on.ipc = false;
        else if (n == "pids") switched_on.pids = false;
        else if (n == "pid") switched_on.pid = false;
        else if (!n.empty())
            throw std::invalid_argument("unknown isolation mechanism `" + n +
                                        "` (landlock, user, network, tmpfs, cgroup, ipc, pids, pid)");
    }
}

isolation_mechanisms isolation_in_force() {
    static const isolation_mechanisms offered = kernel_offers();
    std::lock_guard<std::mutex> g(switches_lock);
    isolation_mechanisms m = offered;
    m.landlock &= switched_on.landlock;
    m.user &= switched_on.user;
    // Without its own user namespace, one who is not root has no other namespace either.
    m.network &= switched_on.network && (root() || m.user);
    m.tmpfs &= switched_on.tmpfs && (root() || m.user);
    m.ipc &= switched_on.ipc && (root() || m.user);
    m.pid &= switched_on.pid && (root() || m.user);
    m.cgroup &= switched_on.cgroup;
    m.pids &= switched_on.pids && m.cgroup;
    return m;
}

std::string isolation_level() {
    const isolation_mechanisms m = isolation_in_force();
    const int abi = landlock_abi();
    std::string s;
    if (!m.landlock) s = "no Landlock (runs may read and write whatever the suite may)";
    else {
        s = "Landlock ABI " + std::to_string(abi);
        if (abi < kernel_landlock_abi())
            s += " (of the kernel's " + std::to_string(kernel_landlock_abi()) + ", lowered by " + landlock_abi_variable + ")";
        s += " (each run reads only its own files, writes only its scratch folder";
        if (abi >= 6) s += ", signals nothing outside itself";
        if (abi >= 9) s += ", connects to no named Unix socket outside it";
        // What an older ABI cannot enforce; the user, namespaces and filter named below stand in.
        std::string missing;
        if (abi < 2) missing += ", moving files between folders (refer)";
        if (abi < 3) missing += ", truncation";
        if (abi < 4) missing += ", TCP rules";
        if (abi < 5) missing += ", device ioctl";
        if (abi < 6) missing += ", signal and abstract-socket scoping";
        if (abi < 9) missing += ", named-Unix-socket rules";
        s += missing.empty() ? ")" : "; not in force at this ABI:" + missing.substr(1) + ")";
    }
    if (m.user && root())
        s += "; a user of its own (" + std::to_string(sandbox_uid) + " and up, one per run under way) without capabilities";
    else if (m.user) s += "; a user namespace of its own, without capabilities";
    else s += root() ? "; as root, with root's capabilities" : "; as the caller's user";
    s += "; no controlling terminal; a fixed environment";
    s += m.network             ? "; no network (an empty network namespace)"
         : m.landlock && abi >= 4 ? "; no TCP (Landlock), other network as the machine's"
                                  : "; the machine's network";
    s += m.tmpfs ? "; scratch on a private tmpfs" : "; scratch on disk";
    s += m.ipc ? "; System V IPC of its own" : "; the machine's System V IPC";
    s += m.cgroup ? "; memory counted by a " + memory_cgroup_kind() + " memory cgroup (shared memory and files included)"
                  : "; memory counted by resident size only (memfd and System V shared memory refused)";
    s += m.pids             ? "; tasks bounded by a pids cgroup"
         : m.user && root() ? "; tasks bounded per user (RLIMIT_NPROC)"
         : root()           ? "; tasks not bounded (root is not held to RLIMIT_NPROC)"
                            : "; tasks bounded by RLIMIT_NPROC of its user";
    s += m.pid    ? "; a PID namespace of its own (it sees no other process; all it starts ends with it)"
         : m.cgroup ? "; no PID namespace; every process it starts ended with it (its cgroup)"
                    : "; no PID namespace: processes it starts in a session of their own may outlive it";
    s += "; no keyring, io_uring, bpf, perf, namespaces, mounts, tracing or other processes' limits";
    return s;
}

namespace {

// This process's ids: those it holds and which of them are free for its next run.
struct user_pool {
    std::mutex lock;
    std::vector<uid_t> free;
    uid_t next = 0;  // offset of the next id to try to take
    std::vector<int> claims;  // the sockets that hold them, open until the process ends
};
user_pool& pool() {
    static user_pool* p = new user_pool;  // never destroyed: runs may end during exit
    return *p;
}

// An abstract Unix socket named after the id, bound in the suite's own network namespace: the
// name is this process's until it ends, whatever way it ends, so suites side by side never share
// an id. And the id must be no account's and no process's.
bool claim(uid_t id, int& socket_fd) {
    if (getpwuid(id) || getgrgid(id)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string name = "taskprep-run-user-" + std::to_string(id);
    std::memcpy(at.sun_path + 1, name.data(), name.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), len) != 0) {
        close(fd);
        return false;
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        struct stat st {};
        const std::string n = e.path().filename().string();
        if (n.empty() || n[0] < '0' || n[0] > '9' || stat(e.path().c_str(), &st) != 0) continue;
        if (st.st_uid == id) {
            close(fd);
            return false;
        }
    }
    socket_fd = fd;
    return true;
}

}  // namespace

run_user::run_user() {
    user_pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    if (!p.free.empty()) {
        id_ = p.free.back();
        p.free.pop_back();
        return;
    }
    for (int fd = -1; p.next < sandbox_uids;) {
        const uid_t id = sandbox_uid + p.next++;
        if (!claim(id, fd)) continue;
        p.claims.push_back(fd);
        id_ = id;
        return;
    }
    throw std::runtime_error("no free user id left in " + std::to_string(sandbox_uid) + ".." +
                             std::to_string(sandbox_uid + sandbox_uids - 1) + " for another run");
}

run_user::~run_user() {
    user_pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    p.free.push_back(id_);
}

prepared_confinement prepare_confinement(const confinement& c) {
    const isolation_mechanisms m = isolation_in_force();
    prepared_confinement p;
    if (!c.cwd.empty()) p.cwd = std::filesystem::absolute(c.cwd).string();
    else if (!c.write.empty()) p.cwd = std::filesystem::absolute(c.write.front()).string();
    p.uid = getuid(), p.gid = getgid();
    p.change_user = m.user && root();
    p.map_user = m.user && !root();
    if (p.map_user) {
        p.unshare_flags |= CLONE_NEWUSER;
        p.uid_map = std::to_string(p.uid) + " " + std::to_string(p.uid) + " 1\n";
        p.gid_map = std::to_string(p.gid) + " " + std::to_string(p.gid) + " 1\n";
    }
    if (m.network) p.unshare_flags |= CLONE_NEWNET;
    if (m.ipc) p.unshare_flags |= CLONE_NEWIPC;  // its segments, queues and semaphores die with it
    if (m.pid) p.unshare_flags |= CLONE_NEWPID;  // sees no other process; all it starts ends with it
    if (p.change_user) {
        auto user = std::make_shared<const run_user>();
        p.run_uid = user->id();
        p.user = std::move(user);
    }
    if (m.tmpfs && c.private_scratch_bytes && !c.write.empty()) {
        p.scratch = std::filesystem::absolute(c.write.front()).string();
        p.unshare_flags |= CLONE_NEWNS;
        const uid_t owner = p.change_user ? p.run_uid : p.uid;
        const gid_t group = p.change_user ? p.run_uid : p.gid;
        p.scratch_options = "mode=0700,uid=" + std::to_string(owner) + ",gid=" + std::to_string(group) +
                            ",size=" + std::to_string(c.private_scratch_bytes);
    }
    for (const auto& w : c.write) p.owned.push_back(std::filesystem::absolute(w).string());
    // What an earlier run left in its write folders (a feedback folder kept across passes) is
    // given to this run's user too; the folders themselves are given in the child.
    if (p.change_user)
        for (const auto& w : p.owned) {
            std::error_code ec;
            for (auto e = std::filesystem::recursive_directory_iterator(w, ec); !ec && e != std::filesystem::end(e);
                 e.increment(ec))
                if (lchown(e->path().c_str(), p.run_uid, p.run_uid) != 0) break;
        }
    p.abi = m.landlock ? landlock_abi() : 0;
    if (p.abi == 0) return p;
    p.handled = fs_rights(p.abi);
    if (p.abi >= 6) p.scoped = scope_abstract_unix_socket | scope_signal;
    // TCP binds and connections refused with no rule to allow one: no network even where the
    // kernel gives no network namespace.
    if (p.abi >= 4) p.handled_net = net_bind_tcp | net_connect_tcp;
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
    for (const auto& w : c.write) add(w, p.handled & ~(fs_make_char | fs_make_block));
    return p;
}

namespace {

// Returns 0 or an errno value. The text goes out in a single write because the kernel accepts an
// id map only once, whole.
int write_text(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const auto size = static_cast<ssize_t>(std::strlen(text));
    const bool ok = write(fd, text, static_cast<std::size_t>(size)) == size;
    // Taken before close, which may overwrite errno.
    const int e = ok ? 0 : errno;
    close(fd);
    return e;
}

int landlock_restrict(const prepared_confinement& p) {
    ruleset_attr attr;
    attr.handled_access_fs = p.handled;
    attr.scoped = p.scoped;
    attr.handled_access_net = p.handled_net;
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
    return e;
}

}  // namespace

int enter_namespaces(const prepared_confinement& p, const char*& step) {
    step = "enter its namespaces";
    if (p.unshare_flags && unshare(p.unshare_flags) != 0) return errno;
    if (p.map_user) {
        step = "map its user";
        // Plain pointers: nothing may allocate between fork and exec.
        const char* const files[] = {"/proc/self/setgroups", "/proc/self/uid_map", "/proc/self/gid_map"};
        const char* const texts[] = {"deny", p.uid_map.c_str(), p.gid_map.c_str()};
        for (int i = 0; i < 3; ++i)
            if (const int e = write_text(files[i], texts[i])) return e;
    }
    if (!p.scratch_options.empty()) {
        step = "mount its scratch";
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", p.scratch.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, p.scratch_options.c_str()) != 0)
            return errno;
    }
    return 0;
}

int restrict_self(const prepared_confinement& p, const char*& step) {
    if (p.change_user) {
        step = "give its folders to its user";
        for (const auto& w : p.owned)
            if (chown(w.c_str(), p.run_uid, p.run_uid) != 0) return errno;
    }
    // Relative paths of the rules resolve from the caller's folder: change folder after them.
    step = "isolate its files";
    if (p.abi > 0)
        if (const int e = landlock_restrict(p)) return e;
    step = "enter its folder";
    if (!p.cwd.empty() && chdir(p.cwd.c_str()) != 0) return errno;
    if (p.change_user) {
        // From root to another user: every capability goes with it.
        step = "change its user";
        if (setgroups(0, nullptr) != 0 || setresgid(p.run_uid, p.run_uid, p.run_uid) != 0 ||
            setresuid(p.run_uid, p.run_uid, p.run_uid) != 0)
            return errno;
    }
    return 0;
}

}  // namespace support
