// The caller's memory cgroup is found once from /proc/self/mountinfo and /proc/self/cgroup; each
// run's cgroup is a folder below it, named after this process and a counter (a pids cgroup beside
// it where the kernel has one).
#include "support/cgroup.hpp"
#include "support/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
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

// The caller's cgroup path in the v1 hierarchy of `controller` or in v2 ("").
std::string own_path(bool v2, const std::string& controller) {
    std::istringstream in(read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(in, line);) {
        const auto a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        bool match = v2 ? controllers.empty() : false;
        std::istringstream c(controllers);
        for (std::string one; !v2 && std::getline(c, one, ',');) match = match || one == controller;
        if (match) return line.substr(b + 1);
    }
    return "";
}

// The mount of the hierarchy: its folder and the cgroup path that is its root.
bool find_mount(bool v2, const std::string& controller, std::string& mount_dir, std::string& mount_root) {
    std::istringstream in(read_file("/proc/self/mountinfo"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string id, parent, dev, root, point, opts, field;
        f >> id >> parent >> dev >> root >> point >> opts;
        while (f >> field && field != "-") {
        }
        std::string type, source, super;
        f >> type >> source >> super;
        const bool has = ("," + super + ",").find("," + controller + ",") != std::string::npos;
        if ((v2 && type == "cgroup2") || (!v2 && type == "cgroup" && has)) {
            mount_dir = point, mount_root = root;
            return true;
        }
    }
    return false;
}

std::string own_dir(bool v2, const std::string& controller = "memory") {
    std::string point, root;
    if (!find_mount(v2, controller, point, root)) return "";
    std::string path = own_path(v2, controller);
    if (path.empty() && !v2) return "";
    if (root != "/" && path.compare(0, root.size(), root) == 0) path = path.substr(root.size());
    const std::string dir = point + (path == "/" ? "" : path);
    // v2 gives a child a controller only where the caller's cgroup hands it down.
    if (v2 && read_file(dir + "/cgroup.subtree_control").find(controller) == std::string::npos) return "";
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

// Where a run's pids cgroup goes: beside the memory one on v2 (the same folder), else v1's own.
const hierarchy& found_pids() {
    static const hierarchy h = [] {
        hierarchy r;
        if (found().v2) r.dir = own_dir(true, "pids"), r.v2 = true;
        else if (!found().dir.empty()) r.dir = own_dir(false, "pids");
        return r;
    }();
    return h;
}

constexpr const char* prefix = "taskprep-";

// Kills every process listed in the cgroup folder until none is left: a process that forks
// while it is killed adds one more, and the pids limit bounds how many. v2's cgroup.kill does
// it at once where the kernel has it.
void end_processes(const std::string& dir) {
    if (dir.empty()) return;
    put(dir + "/cgroup.kill", "1");
    for (int round = 0; round < 1000; ++round) {
        std::istringstream in(read_file(dir + "/cgroup.procs"));
        bool any = false;
        for (long pid; in >> pid;) any = true, kill(static_cast<pid_t>(pid), SIGKILL);
        if (!any) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void remove_cgroup(const std::string& dir) {
    if (dir.empty()) return;
    end_processes(dir);
    // A process just killed may still be leaving the group for a moment.
    for (int i = 0; i < 100 && rmdir(dir.c_str()) != 0 && errno == EBUSY; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

bool pids_cgroups_available() {
    static const bool ok = [] {
        if (!memory_cgroups_available() || found_pids().dir.empty()) return false;
        try {
            memory_cgroup probe(64 << 20, 16);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }();
    return ok;
}

void end_cgroups_of_dead_suites() {
    for (const hierarchy* h : {&found(), &found_pids()}) {
        if (h->dir.empty()) continue;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(h->dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) != 0 || !e.is_directory(ec)) continue;
            const long pid = std::atol(name.c_str() + std::strlen(prefix));
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) remove_cgroup(e.path().string());
        }
    }
}

memory_cgroup::memory_cgroup(std::uint64_t limit_bytes, std::uint64_t max_tasks) {
    static std::atomic<unsigned long> counter{0};
    const hierarchy& h = found();
    if (h.dir.empty()) throw std::runtime_error("no memory cgroup to use");
    const std::string name = prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
    dir_ = h.dir + "/" + name;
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
    if (!max_tasks || found_pids().dir.empty()) return;
    const std::string tasks = std::to_string(max_tasks);
    if (h.v2) {
        if (put(dir_ + "/pids.max", tasks)) return;
    } else {
        pids_dir_ = found_pids().dir + "/" + name;
        if ((mkdir(pids_dir_.c_str(), 0755) == 0 || errno == EEXIST) && put(pids_dir_ + "/pids.max", tasks)) return;
        rmdir(pids_dir_.c_str());
        pids_dir_.clear();
    }
    rmdir(dir_.c_str());
    dir_.clear();
    throw std::runtime_error("cannot limit a pids cgroup");
}

memory_cgroup::~memory_cgroup() {
    remove_cgroup(pids_dir_);
    remove_cgroup(dir_);
}

bool memory_cgroup::add(pid_t pid) const {
    const std::string id = std::to_string(pid);
    return put(dir_ + "/cgroup.procs", id) && (pids_dir_.empty() || put(pids_dir_ + "/cgroup.procs", id));
}

void memory_cgroup::end_all() const {
    end_processes(pids_dir_);
    end_processes(dir_);
}

std::uint64_t memory_cgroup::peak_bytes() const {
    return number_in(dir_ + (found().v2 ? "/memory.peak" : "/memory.max_usage_in_bytes"));
}

bool memory_cgroup::oom_killed() const {
    return found().v2 ? field_of(read_file(dir_ + "/memory.events"), "oom_kill") > 0
                      : field_of(read_file(dir_ + "/memory.oom_control"), "oom_kill") > 0;
}

}  // namespace support
