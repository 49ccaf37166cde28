// The caller's memory cgroup is found once from /proc/self/mountinfo and /proc/self/cgroup; each
// run's cgroup is a folder below it, named after this process and a counter.
#include "support/cgroup.hpp"
#include "support/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

struct hierarchy {
    std::string dir;  // the caller's own cgroup folder; empty: none usable
    bool v2 = false;
};

bool put(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// The caller's cgroup path in the v1 memory hierarchy ("memory" among the controllers) or v2 ("").
std::string own_path(bool v2) {
    std::istringstream in(read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(in, line);) {
        const auto a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        bool match = v2 ? controllers.empty() : false;
        std::istringstream c(controllers);
        for (std::string one; !v2 && std::getline(c, one, ',');) match = match || one == "memory";
        if (match) return line.substr(b + 1);
    }
    return "";
}

// The mount of the hierarchy: its folder and the cgroup path that is its root.
bool find_mount(bool v2, std::string& mount_dir, std::string& mount_root) {
    std::istringstream in(read_file("/proc/self/mountinfo"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string id, parent, dev, root, point, opts, field;
        f >> id >> parent >> dev >> root >> point >> opts;
        while (f >> field && field != "-") {
        }
        std::string type, source, super;
        f >> type >> source >> super;
        const bool memory = ("," + super + ",").find(",memory,") != std::string::npos;
        if ((v2 && type == "cgroup2") || (!v2 && type == "cgroup" && memory)) {
            mount_dir = point, mount_root = root;
            return true;
        }
    }
    return false;
}

std::string own_dir(bool v2) {
    std::string point, root;
    if (!find_mount(v2, point, root)) return "";
    std::string path = own_path(v2);
    if (path.empty() && !v2) return "";
    if (root != "/" && path.compare(0, root.size(), root) == 0) path = path.substr(root.size());
    const std::string dir = point + (path == "/" ? "" : path);
    // v2 gives a child the memory controller only where the caller's cgroup hands it down.
    if (v2 && read_file(dir + "/cgroup.subtree_control").find("memory") == std::string::npos) return "";
    return dir;
}

const hierarchy& found() {
    static const hierarchy h = [] {
        hierarchy r;
        r.dir = own_dir(false);  // where v1's memory controller is mounted, it holds the memory
        if (r.dir.empty()) r.dir = own_dir(true), r.v2 = !r.dir.empty();
        return r;
    }();
    return h;
}

std::uint64_t field_of(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string k; in >> k;) {
        std::uint64_t v = 0;
        if (!(in >> v)) return 0;
        if (k == key) return v;
    }
    return 0;
}

std::uint64_t number_in(const std::string& path) {
    std::istringstream in(read_file(path));
    std::uint64_t v = 0;
    in >> v;
    return v;
}

}  // namespace

bool memory_cgroups_available() {
    static const bool ok = [] {
        if (found().dir.empty()) return false;
        try {
            memory_cgroup probe(64 << 20);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }();
    return ok;
}

std::string memory_cgroup_kind() { return found().v2 ? "v2" : "v1"; }

memory_cgroup::memory_cgroup(std::uint64_t limit_bytes) {
    static std::atomic<unsigned long> counter{0};
    const hierarchy& h = found();
    if (h.dir.empty()) throw std::runtime_error("no memory cgroup to use");
    dir_ = h.dir + "/taskprep-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) {
        const std::string why = std::strerror(errno);
        dir_.clear();
        throw std::runtime_error("cannot make a memory cgroup: " + why);
    }
    const std::string limit = std::to_string(limit_bytes);
    const bool ok = h.v2 ? put(dir_ + "/memory.max", limit) : put(dir_ + "/memory.limit_in_bytes", limit);
    // No swap beyond the limit, where the kernel has the control for it.
    if (h.v2) put(dir_ + "/memory.swap.max", "0");
    else put(dir_ + "/memory.memsw.limit_in_bytes", limit);
    if (!ok) {
        rmdir(dir_.c_str());
        dir_.clear();
        throw std::runtime_error("cannot limit a memory cgroup");
    }
}

memory_cgroup::~memory_cgroup() {
    if (dir_.empty()) return;
    // A process just reaped may still be leaving the group for a moment.
    for (int i = 0; i < 100 && rmdir(dir_.c_str()) != 0 && errno == EBUSY; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool memory_cgroup::add(pid_t pid) const { return put(dir_ + "/cgroup.procs", std::to_string(pid)); }

std::uint64_t memory_cgroup::peak_bytes() const {
    return number_in(dir_ + (found().v2 ? "/memory.peak" : "/memory.max_usage_in_bytes"));
}

bool memory_cgroup::oom_killed() const {
    return found().v2 ? field_of(read_file(dir_ + "/memory.events"), "oom_kill") > 0
                      : field_of(read_file(dir_ + "/memory.oom_control"), "oom_kill") > 0;
}

}  // namespace support
